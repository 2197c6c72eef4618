#pragma once
// mission.json as the engine reads it: tolerantly, since the app owns and writes the file.
#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

struct Sources {
    QStringList reddit;
    std::optional<QString> hn;
    QStringList web;
    bool mine = false;
    QStringList track;

    bool empty() const { return reddit.isEmpty() && !hn && web.isEmpty() && !mine && track.isEmpty(); }
};

struct Satellite {
    QString name = QStringLiteral("agent");
    Sources sources;
    std::optional<QString> model;
    std::optional<QString> effort;
};

struct Mission {
    QString title;
    QString brief;
    QString kind = QStringLiteral("orbit");   // "orbit", "watch", "task", "heartbeat"; exact
    Sources sources;
    QList<Satellite> satellites;
    QString until;                            // the watch condition
    std::optional<QString> model;
    std::optional<QString> effort;
    std::optional<QString> role;
    std::optional<QString> circle;
    std::optional<QString> objective;
    QStringList plugins;

    bool isWatch() const { return kind == QLatin1String("watch"); }
    bool isTask() const { return kind == QLatin1String("task"); }
    bool isHeartbeat() const { return kind == QLatin1String("heartbeat"); }
    bool isTeam() const { return !satellites.isEmpty() && !isHeartbeat(); }

    // None when the file is missing; `*unreadable` is set when it exists but has no title
    // or is not a JSON object.
    static std::optional<Mission> read(const QString& path, bool* unreadable);
};

} // namespace engine

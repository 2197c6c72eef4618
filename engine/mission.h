#pragma once
// mission.json as the engine reads it. The app owns and writes the file, and it hides an
// agent whose file it cannot decode; so the engine decodes it by the same rules (a member of
// the wrong type, here or in a nested record, fails the whole mission) and never runs a
// mission the app cannot show.
#include <QByteArray>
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
    QString kind = QStringLiteral("orbit"); // "orbit", "watch", "task", "heartbeat"; exact
    Sources sources;
    QList<Satellite> satellites;
    QString until; // the watch condition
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

    // The bytes of a mission.json; none, with the first bad member named in `error`
    // ("\"sources\": \"reddit\" is not a list of strings"), when the app would not decode them.
    static std::optional<Mission> decode(const QByteArray& bytes, QString* error);
    // None when the file is missing; `*unreadable` is set (and `error` says why) when it
    // exists but does not decode.
    static std::optional<Mission> read(const QString& path, bool* unreadable, QString* error = nullptr);
};

} // namespace engine

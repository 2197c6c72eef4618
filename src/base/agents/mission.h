#pragma once
// An agent's mission.json as a value: what it reads, who works with it, when it runs and with
// which model. The engine reads the same file, so member names, their optionality and the
// written form are a contract with it.
#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace agents_detail {
// Optionals hash as a presence flag followed by the value.
template <typename T> size_t hashOptional(const std::optional<T>& v, size_t seed)
{
    seed = qHash(v.has_value(), seed);
    return v ? qHash(*v, seed) : seed;
}
} // namespace agents_detail

struct Mission {
    // What one agent reads.
    struct Sources {
        QStringList reddit;
        std::optional<QString> hn;
        QStringList web;
        std::optional<bool> mine;
        std::optional<QStringList> track;

        bool operator==(const Sources&) const = default;
        static std::optional<Sources> fromJson(const QJsonObject& object, QString* error = nullptr);
        QJsonObject toJson() const;
    };

    // One team agent under a lead mission.
    struct Satellite {
        QString name = QStringLiteral("agent");
        Sources sources;
        std::optional<QString> model;
        std::optional<QString> effort;

        bool operator==(const Satellite&) const = default;
        static std::optional<Satellite> fromJson(const QJsonObject& object, QString* error = nullptr);
        QJsonObject toJson() const;
    };

    // When the mission runs by itself.
    struct Schedule {
        std::optional<qint64> everyHours;
        std::optional<QString> dailyAt;
        std::optional<qint64> everyMinutes;
        std::optional<QList<qint64>> weekdays; // 1 = Sunday ... 7 = Saturday
        std::optional<double> startAt;         // seconds since 1970
        std::optional<double> endAt;
        std::optional<double> onceAt;
        std::optional<qint64> everyDays;

        bool operator==(const Schedule&) const = default;
        static std::optional<Schedule> fromJson(const QJsonObject& object, QString* error = nullptr);
        QJsonObject toJson() const;

        // What the label needs of the surroundings: the present moment, the user's locale and
        // clock style.
        struct LabelContext {
            QDateTime now;
            QLocale locale;
            bool uses24 = true;
            // The running app's: the current time, the system locale, the "clock.style" setting.
            static LabelContext current();
        };
        // The one-line schedule text of the sidebar row, the mission page and the fleet views.
        QString label() const;
        QString label(const LabelContext& context) const;

        // A moment as the locale writes an abbreviated month and the day ("Mar 5").
        static QString day(double secondsSince1970);
        static QString day(double secondsSince1970, const QLocale& locale);
    };

    // When a watch mission ends.
    struct Watch {
        QString until;

        bool operator==(const Watch&) const = default;
        static std::optional<Watch> fromJson(const QJsonObject& object, QString* error = nullptr);
        QJsonObject toJson() const;
    };

    QString title;
    QString brief;
    std::optional<QString> icon;
    std::optional<QString> kind; // "orbit" (also when absent), "watch", "task", "heartbeat"
    Sources sources;
    std::optional<QList<Satellite>> satellites;
    std::optional<Schedule> schedule;
    std::optional<Watch> watch;
    std::optional<QString> model;
    std::optional<QString> effort;
    std::optional<QStringList> tags;
    std::optional<QString> role;
    std::optional<QString> circle;
    std::optional<QString> objective;
    std::optional<QStringList> plugins;

    bool operator==(const Mission&) const = default;

    // Strict: a member of the wrong type, here or in any nested record, fails the whole
    // mission; `error` then names the first bad member.
    static std::optional<Mission> fromJson(const QJsonObject& object, QString* error = nullptr);
    // The bytes of a mission.json; none when they are not JSON, not an object or fail above.
    static std::optional<Mission> decode(const QByteArray& bytes, QString* error = nullptr);
    QJsonObject toJson() const;
    // The file's written form: pretty printed, every object's members sorted by name.
    QByteArray encode() const;

    // The kind as chips and lists show it: "Watch", "Heartbeat", "Task", else "Routine".
    QString kindLabel() const;
};

size_t qHash(const Mission::Sources& s, size_t seed = 0);
size_t qHash(const Mission::Satellite& s, size_t seed = 0);
size_t qHash(const Mission::Schedule& s, size_t seed = 0);
size_t qHash(const Mission::Watch& w, size_t seed = 0);
size_t qHash(const Mission& m, size_t seed = 0);

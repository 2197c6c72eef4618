#pragma once
// The usage report the engine prints for `usage today|7` and keeps as usage/last-<period>.json:
// token totals by day, source, model and project, the last limits reading with /usage's notes,
// request counts and the saved limit readings. Decoded strictly: a required key missing or null,
// a value of the wrong type anywhere (inside optional members too) or a fraction in an integer
// fails the whole report, with one reason naming where; an optional key missing or null is
// absent; unknown keys are ignored.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

struct UsageReport {
    struct Tokens {
        qint64 input = 0, output = 0, cacheWrite = 0, cacheRead = 0;
        qint64 sum() const { return input + output + cacheWrite + cacheRead; }
        bool operator==(const Tokens&) const = default;
    };
    struct Window {
        QString name;
        qint64 pct = 0;                 // may exceed 100
        QString resets;                 // /usage's own wording; may be empty
        std::optional<double> resetsAt; // seconds since 1970
        bool operator==(const Window&) const = default;
    };
    struct Limits {
        double at = 0; // seconds since 1970
        QList<Window> windows;
        std::optional<QStringList> notes;
        bool operator==(const Limits&) const = default;
    };

    qint64 days = 0;
    QString from;
    Tokens total;
    QMap<QString, Tokens> byDay, bySource, byModel, byProject;
    std::optional<Limits> limits;
    bool tiesOut = false;
    std::optional<qint64> requests24h, requests7d;
    std::optional<QString> period;
    std::optional<qint64> periodRequests;
    std::optional<QList<QMap<QString, double>>> history;

    bool operator==(const UsageReport&) const = default;

    // None when the bytes are not a report, with the reason in `why`.
    static std::optional<UsageReport> decode(const QByteArray& bytes, QString* why = nullptr);

    // The engine period of a chosen period: "today" and "7" stand; every other word is "7".
    static QString enginePeriod(const QString& chosen);
    // The data-home file that keeps the last report of an engine period.
    static QString cacheName(const QString& enginePeriod);
};

#pragma once
// The activity statistics the engine prints for `stats all|30|7`: sessions, messages, tokens,
// active days, the hour sessions start in, the favourite model, a record per day and per model.
// Decoded by the same strict rules as the usage report: one wrong type or missing required key
// fails the whole report, with its reason; optional keys missing or null are absent.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

struct ActivityReport {
    struct Day {
        qint64 messages = 0;
        QMap<QString, qint64> tokens; // model id to the day's tokens
        bool operator==(const Day&) const = default;
    };
    struct Model {
        qint64 input = 0, output = 0, claude = 0;
        bool operator==(const Model&) const = default;
    };

    QString period; // the word the run was given: "all", "30" or "7"
    std::optional<QString> savedUntil;
    qint64 sessions = 0, messages = 0, activeDays = 0;
    std::optional<qint64> checks, checkMessages, peakHour;
    qint64 tokensOnce = 0, tokensClaude = 0, savedTokens = 0;
    std::optional<QString> favorite;
    QMap<QString, Model> models;
    QMap<QString, Day> days; // "yyyy-MM-dd" local days
    bool tiesOut = false;

    bool operator==(const ActivityReport&) const = default;

    static std::optional<ActivityReport> decode(const QByteArray& bytes, QString* why = nullptr);
};

#pragma once
// The per-model block of the activity section for one report and pin: the models shown (the
// newest of each family first, then by version, then by tokens), the two series of the daily
// chart (current and previous models, or the pinned model and everything else) with their
// totals, and the table's rows with their shares of all tokens, saved statistics included.
#include "base/usage/activity_report.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

struct ModelActivity {
    struct Bar {
        QString day;
        qint64 first = 0, second = 0;
    };
    struct Row {
        QString id; // empty for "All models" and the saved-stats row
        QString name;
        std::optional<qint64> input, output;
        QString share;
        qint64 claude = 0;
        bool selected = false;
        bool saved = false;
    };

    QString title;                   // "By day and model", or "<model> usage"
    QString firstLabel, secondLabel; // the two series
    qint64 firstTotal = 0, secondTotal = 0;
    QList<Bar> bars; // one per day, oldest first
    QList<Row> rows; // "All models", the models, the saved-stats row
    bool pinned = false;

    static ModelActivity of(const ActivityReport& report, const std::optional<QString>& pin);
    // The ids of the report that are the newest version of their family.
    static QSet<QString> current(const ActivityReport& report);
};

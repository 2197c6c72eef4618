#pragma once
// One ranked breakdown of the token section (where from, projects, models): its rows by total,
// largest first, up to a limit, and the rows beyond it folded into one "<n> more".
#include "base/usage/usage_report.h"

#include <QList>
#include <QString>
#include <functional>

struct TokenBreakdown {
    struct Row {
        QString key, name;
        qint64 total = 0;
    };
    QList<Row> rows;
    qint64 rest = 0;    // the total of the rows beyond the limit
    qsizetype more = 0; // how many rows those are

    // `nonZero`: rows with no tokens are left out (the models' breakdown).
    static TokenBreakdown of(const QMap<QString, UsageReport::Tokens>& map, qsizetype limit,
                             const std::function<QString(const QString&)>& name, bool nonZero = false);
    // "5 more", or empty when nothing is folded.
    QString restLabel() const;
};

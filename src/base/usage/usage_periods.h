#pragma once
// The periods the usage window offers and the words that go with them: the token section's
// picker (today, 7 days, 30 days, this year, all time), the activity section's (all, 30 days,
// 7 days), the note on where the token figures come from, and the token title.
#include "base/usage/usage_report.h"

#include <QList>
#include <QString>

namespace UsagePeriods {

struct Period {
    QString tag;
    QString label;
};

const QList<Period>& tokens();
const QList<Period>& activity();

struct Note {
    QString title, text, symbol;
};
// Where the tokens of a period come from: counted from transcripts for "today" and "7", not
// counted for the others.
Note note(const QString& period);
// "Tokens, today", "Tokens, 7 days"; "Tokens, last <days> days" for a report of no known period.
QString tokensTitle(const UsageReport& report);
// Whether the engine counts the tokens of a chosen period.
bool counted(const QString& period);

} // namespace UsagePeriods

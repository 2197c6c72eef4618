#pragma once
// The lines of the Snippets menu check: whether the menu's snippet rows are styled, and
// whether it holds nothing but them, a separator and "Edit snippets…". Each expectation is
// one line beginning "PASS " or "FAIL "; the last line sums them up.
#include <QString>
#include <QStringList>

namespace SnippetsMenuCheck {

struct Line {
    bool passed = false;
    QString text;
};

// "PASS at launch: 3 of 3 styled", or with raw rows "FAIL …: 4 of 5 styled (raw: "a", …)",
// at most three quoted. No snippet rows at all fails too.
Line styling(const QString& label, qsizetype total, const QStringList& rawTitles);
// A plain expectation: "PASS <what>" or "FAIL <what>".
Line expect(bool held, const QString& what);
// The rows that are neither snippets nor separators must be "Edit snippets…" alone.
Line onlyEditRow(const QStringList& plainTitles);
// "all passed", or "<n> failed".
QString summary(int failures);

} // namespace SnippetsMenuCheck

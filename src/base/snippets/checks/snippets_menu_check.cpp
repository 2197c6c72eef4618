/*
 * Turns what was observed of a menu into PASS or FAIL lines; the functions only judge and format
 * the values passed in, and the caller collects the rows and counts the failures.
 */
#include "base/snippets/checks/snippets_menu_check.h"

#include "base/snippets/checks/lens_checks.h"
#include "base/snippets/snippets_menu.h"

namespace SnippetsMenuCheck {

Line styling(const QString& label, qsizetype total, const QStringList& rawTitles)
{
    // A total of 0 would otherwise pass with nothing examined.
    const bool passed = total > 0 && rawTitles.isEmpty();
    QString text = QStringLiteral("%1 %2: %3 of %4 styled")
                       .arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), label)
                       .arg(total - rawTitles.size())
                       .arg(total);
    if (!rawTitles.isEmpty()) {
        QStringList quoted;
        // Only the quoted titles are capped at three; the count in the text above still covers all
        // of rawTitles.
        for (const QString& t : rawTitles.mid(0, 3))
            quoted << LensChecks::quoted(t);
        text += QStringLiteral(" (raw: ") + quoted.join(QStringLiteral(", ")) + u')';
    }
    return {passed, text};
}

Line expect(bool held, const QString& what)
{
    return {held, (held ? QStringLiteral("PASS ") : QStringLiteral("FAIL ")) + what};
}

Line onlyEditRow(const QStringList& plainTitles)
{
    QStringList quoted;
    for (const QString& t : plainTitles)
        quoted << LensChecks::quoted(t);
    // The lists must be equal, so a missing edit row, a second one or a stray title each fails,
    // and the quoted titles show which it was.
    return expect(plainTitles == QStringList{SnippetsMenu::editTitle},
                  QStringLiteral("the menu is the snippets and Edit snippets… only: [")
                      + quoted.join(QStringLiteral(", ")) + u']');
}

QString summary(int failures)
{
    return failures == 0 ? QStringLiteral("all passed") : QStringLiteral("%1 failed").arg(failures);
}

} // namespace SnippetsMenuCheck

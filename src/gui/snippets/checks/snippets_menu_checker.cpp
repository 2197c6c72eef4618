/*
 * Runs the Snippets menu through a full cycle in the live application: read the rows, save a
 * temporary snippet, announce it and read again, then trash its file and read once more. The
 * snippet rows are read through one helper that plays an opening of the menu, and each expectation
 * passes through one counter whose total is returned. The callbacks for printing and for turning
 * the event loop must be set; those for announcing and trashing may be empty.
 */
#include "gui/snippets/checks/snippets_menu_checker.h"

#include "base/snippets/checks/snippets_menu_check.h"
#include "base/snippets/snippet_menu_title.h"
#include "gui/shell/menu_view.h"
#include "gui/snippets/snippet_menu_style.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace gui {

namespace {
const QString checkName = QStringLiteral("zzcheck");
}

// Returns the title of every candidate row; `raw`, when given, receives just those that lack the
// styling. No menu gives an empty list and leaves `raw` untouched.
QStringList SnippetsMenuChecker::snippetRows(const QMenuBar* bar, QStringList* raw)
{
    QMenu* menu = SnippetMenuStyle::snippetsMenu(bar);
    if (!menu)
        return {};
    // As an opening does: the rows are built afresh and styled before anything is read.
    emit menu->aboutToShow();
    QStringList rows;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator() || !SnippetMenuTitle::candidate(a->text()))
            continue;
        const QString title = shownText(a->text());
        rows << title;
        if (raw && !SnippetMenuStyle::styled(a))
            raw->append(title);
    }
    emit menu->aboutToHide();
    return rows;
}

int SnippetsMenuChecker::run() const
{
    int failures = 0;
    auto say = [&](const SnippetsMenuCheck::Line& line) {
        print(line.text);
        if (!line.passed)
            ++failures;
    };
    auto checkStyling = [&](const QString& label) {
        QStringList raw;
        const QStringList rows = snippetRows(bar, &raw);
        say(SnippetsMenuCheck::styling(label, rows.size(), raw));
    };
    auto hasCheckRow = [&] {
        for (const QString& row : snippetRows(bar))
            if (row.startsWith(checkName))
                return true;
        return false;
    };

    checkStyling(QStringLiteral("at launch"));
    const LensSaved saved = store.save(checkName, QStringLiteral("a check, trashed after"), QStringLiteral("check"),
                                       LensStore::mine, std::nullopt);
    // A failed save is a note, not a counted failure in itself; the expectation below tells
    // whether the row is there.
    if (!saved.ok())
        print(QStringLiteral("note: the check snippet was not saved (%1)").arg(saved.problem));
    if (announce)
        announce();
    // Work that the announcement leaves queued needs the event loop to turn before the menu is
    // read.
    spin(600);
    say(SnippetsMenuCheck::expect(hasCheckRow(), QStringLiteral("a snippet added: the menu rebuilt with it")));
    checkStyling(QStringLiteral("rebuilt after the edit"));

    // Only the file this check wrote goes; a snippet of that name the user had is left alone.
    if (saved.ok() && trash && !trash(saved.lens->url))
        print(QStringLiteral("note: the check snippet could not be moved to the Trash"));
    if (announce)
        announce();
    spin(600);
    say(SnippetsMenuCheck::expect(!hasCheckRow(), QStringLiteral("the check snippet is gone again")));
    checkStyling(QStringLiteral("rebuilt after it's gone"));

    // Read without another opening: the styling check just above has already had the rows rebuilt.
    QStringList plain;
    if (const QMenu* menu = SnippetMenuStyle::snippetsMenu(bar))
        for (const QAction* a : menu->actions())
            if (!a->isSeparator() && !SnippetMenuTitle::candidate(a->text()))
                plain << shownText(a->text());
    say(SnippetsMenuCheck::onlyEditRow(plain));
    print(SnippetsMenuCheck::summary(failures));
    return failures;
}

} // namespace gui

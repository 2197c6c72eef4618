#pragma once
// The Snippets menu check, inside the running application: the menu's snippet rows are
// styled at launch, a snippet saved into the library shows at the next opening after the
// expander announces the change, it is gone again once its file went to the Trash, and the
// menu holds nothing but snippet rows, separators and "Edit snippets…". One line per
// expectation and a summary; the answer is the number of expectations that failed.
#include "base/snippets/lens_store.h"

#include <QString>
#include <functional>

class QMenuBar;

namespace gui {

struct SnippetsMenuChecker {
    const QMenuBar* bar = nullptr; // the main menu
    LensStore store;
    std::function<void(const QString&)> print{};
    std::function<void(qint64 ms)> spin{}; // turns the event loop
    std::function<void()> announce{};      // the expander's change signal
    std::function<bool(const QString&)> trash{};

    int run() const;

    // The titles of the menu's snippet rows, read as at an opening (the menu is prepared
    // first and told it closed after).
    static QStringList snippetRows(const QMenuBar* bar, QStringList* raw = nullptr);
};

} // namespace gui

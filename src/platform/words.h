#pragma once
// The desktop's own nouns and keys, applied where a text is shown: the app's texts speak of
// "this Mac", Finder, Terminal, the Dock and ⌘ ⌥ ⌃ ⇧, and on Linux the user reads this
// computer, the file manager, a terminal, the panel and Ctrl, Alt, Super, Shift. Only shown
// text goes through here: log lines, stored files, protocol words and menu dumps keep theirs.
#include <QString>

namespace platform {

namespace Words {

// The text as this desktop's user should read it.
QString shown(const QString& text);

// One row of the table, for the documentation and its test.
struct Row {
    const char* mac;
    const char* here;
};
// The phrase rows, longest first so "Show in Finder" wins over "Finder". Key glyphs are
// translated apart: each run of ⌃⌥⇧⌘ before a key becomes "Ctrl+Alt+Shift+Super+<key>".
const Row* table(int* count);

} // namespace Words

} // namespace platform

// The desktop's nouns and keys as a Linux user reads them.
#include "platform/words.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using platform::Words::shown;

// The whole returned text is compared, so a row fails on a stray change elsewhere in the sentence
// as well as on a missed word.
TEST(Words, ShownTextSpeaksOfThisDesktop)
{
    // Glyphs and spelled-out keys follow different order rules. Both turn Command into Ctrl,
    // Option into Alt and Control into Super, but a glyph run is put in a fixed order (⇧⌘F gives
    // Ctrl+Shift+F, ⌃⌥ gives Alt+Super), while names joined by plus signs keep theirs (Control +
    // Option gives Super + Alt). A comma that ends the text right after the glyphs is the key
    // itself, as in Ctrl+Alt+,.
    const struct {
        const char* mac;
        const char* here;
    } cases[] = {
        {"Zephle needs one thing on this Mac", "Zephle needs one thing on this computer"},
        {"On this Mac", "On this computer"},
        {"Mac", "This computer"},
        {"Show in Finder", "Show in File Manager"},
        {"Settings › General › Show log in Finder has the details.",
         "Settings › General › Show log in the file manager has the details."},
        {"Run the commands in Terminal, then reopen Zephle.", "Run the commands in a terminal, then reopen Zephle."},
        {"Keep it in the Dock", "Keep it in the panel"},
        {"Match the Mac", "Match the system"},
        {"to talk through by voice on your iPhone", "to talk through by voice on your phone"},
        {"Your voice stays on the Mac.", "Your voice stays on this computer."},
        // The assistant's footer: where the Claude login stays and who polls Telegram.
        {"nothing is hosted, and your Claude login never leaves the Mac.",
         "nothing is hosted, and your Claude login never leaves this computer."},
        {"Turns show in Chats. Your Mac polls Telegram; nothing is exposed.",
         "Turns show in Chats. Your computer polls Telegram; nothing is exposed."},
        {"Show or hide the fleet chart (⇧⌘F)", "Show or hide the fleet chart (Ctrl+Shift+F)"},
        {"Quit ⌘Q", "Quit Ctrl+Q"},
        {"Hold ⌃⌥ and drag", "Hold Alt+Super and drag"},
        {"⌥⌘,", "Ctrl+Alt+,"},
        // Punctuation after the glyphs, with words going on after it, is the sentence's.
        {"What you draw with ⌃⌥, on the screen", "What you draw with Alt+Super, on the screen"},
        {"Hold ⌃⌥. Then drag; or ⌘: here", "Hold Alt+Super. Then drag; or Ctrl: here"},
        {"select area (or hold ⌃⌥). Change the mode", "select area (or hold Alt+Super). Change the mode"},
        {"“⌘K” opens it", "“Ctrl+K” opens it"},
        // The hold-to-talk keys, alone and inside the tile's hint.
        {"Hold here, or Fn + Control", "Hold here, or Menu + Super"},
        {"Hold to talk, let go to send. Or hold Fn + Option anywhere",
         "Hold to talk, let go to send. Or hold Menu + Alt anywhere"},
        {"Fn (Globe) alone", "Menu alone"},
        {"Right Command (⌘) alone", "Right Ctrl alone"},
        {"Control + Option + Command", "Super + Alt + Ctrl"},
        // Whole words only, and texts without such words pass unchanged.
        {"Macintosh and Finderella", "Macintosh and Finderella"},
        {"Mackerel", "Mackerel"},
        {"Morning news", "Morning news"},
        {"", ""},
    };
    // Both sides are compared as UTF-8 bytes, since the literals hold characters such as › and
    // curly quotes.
    for (const auto& c : cases)
        EXPECT_EQ(shown(QString::fromUtf8(c.mac)).toStdString(), std::string(c.here)) << c.mac;
}

// Each row's source text goes through the full translation, not just its own row, so a row that
// another one rewrites first or alters afterwards shows up here.
TEST(Words, EveryRowTranslatesItselfAndNoRowLeavesAMacWordBehind)
{
    int count = 0;
    const platform::Words::Row* rows = platform::Words::table(&count);
    // An empty table would let the loop below pass without checking anything.
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        const QString out = shown(QString::fromUtf8(rows[i].mac));
        EXPECT_EQ(out, QString::fromUtf8(rows[i].here)) << rows[i].mac;
        // The match is case-sensitive and on whole words: "a terminal" passes where "Terminal"
        // fails, and "Macintosh" does not count as "Mac".
        for (const char* word : {"Mac", "Finder", "Terminal", "Dock", "Fn", "Command", "Option", "iPhone"})
            EXPECT_FALSE(out.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)))))
                << rows[i].mac;
    }
}

// The highlighter's options menu by permissions, settings and place, and what its rows do.
#include "base/highlight/highlight_menu.h"
#include "base/foundation/clock.h"
#include "platform/defaults.h"
#include "platform/privacy.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Turns each row into one string, with "-" for a separator and a leading tick for a checked row,
// so the expected lists show order, wording and state together. Whether a row is enabled does not
// appear in it.
QStringList titles(const QList<MenuItem>& rows)
{
    QStringList out;
    for (const MenuItem& r : rows)
        out << (r.isSeparator() ? QStringLiteral("-") : (r.checked ? QStringLiteral("✓ ") : QString()) + r.title);
    return out;
}
} // namespace

TEST(HighlightMenu, RowsFollowThePermissionsTheSettingsAndThePlace)
{
    // Only these two fields are set, the rest stay at their defaults. The first case shows what
    // those amount to: keys on, area mode, both permissions given and 1 as the next picture
    // number.
    HighlightMenuState all;
    all.canCapture = true;
    all.keysLabel = QStringLiteral("⌃⌥");
    // Changes a copy, so no case affects another. The parameter is auto because every lambda
    // passed in has a type of its own.
    const auto with = [&](auto change) {
        HighlightMenuState s = all;
        change(s);
        return s;
    };
    const struct {
        const char* name;
        HighlightMenuState state;
        QStringList rows;
    } cases[] = {
        {"menu-bar menu, both permissions",
         all,
         {"✓ Highlight with ⌃⌥", "✓ Select area", "Draw to highlight", "Reset picture numbering (🖼 1 next)"}},
        {"main menu adds the start row",
         with([](auto& s) { s.inBar = true; }),
         {"Highlight", "-", "✓ Highlight with ⌃⌥", "✓ Select area", "Draw to highlight",
          "Reset picture numbering (🖼 1 next)"}},
        {"main menu with the feature switched off has no start row",
         with([](auto& s) {
             // In the menu bar this would add "Highlight" and a separator. With the feature off
             // both go, while the rows for the keys and the modes stay.
             s.inBar = true;
             s.captureOn = false;
         }),
         {"✓ Highlight with ⌃⌥", "✓ Select area", "Draw to highlight", "Reset picture numbering (🖼 1 next)"}},
        {"keys off, draw mode, another chord",
         with([](auto& s) {
             // Turning the keys off clears only the tick on their own row; the chosen mode keeps
             // its tick. The chord in the title comes from the state and is not fixed.
             s.enabled = false;
             s.mode = HighlightMode::draw;
             s.keysLabel = QStringLiteral("⌥⌘");
         }),
         {"Highlight with ⌥⌘", "Select area", "✓ Draw to highlight", "Reset picture numbering (🖼 1 next)"}},
        {"without screen recording",
         with([](auto& s) {
             // Being able to capture and having the screen permission are separate fields, so a
             // case without the permission sets both. The rows for keys and modes give way to a
             // single row that asks for it, and even in the menu bar there is no start row.
             s.inBar = true;
             s.canCapture = false;
             s.screen = false;
         }),
         {"Highlight needs Screen Recording: allow…", "Reset picture numbering (🖼 1 next)", "Permissions…"}},
        {"a desktop without settings panes and without X11: the session is what is missing",
         with([](auto& s) {
             // Capture and accessibility are both missing here, but only the row about capture
             // appears, since pasting does not matter until there is a picture. Without settings
             // panes the row names the X11 session instead of offering to allow something.
             s.inBar = true;
             s.canCapture = false;
             s.screen = false;
             s.accessibility = false;
             s.settingsPanes = false;
         }),
         {"Highlight needs an X11 session…", "Reset picture numbering (🖼 1 next)", "Permissions…"}},
        {"an X11 session without the desktop's accessibility: the Welcome window says how",
         with([](auto& s) {
             // Capturing still works, so the highlight rows stay and only the paste row is added.
             // Switching off picture numbers takes the reset row away.
             s.accessibility = false;
             s.numberPictures = false;
             s.settingsPanes = false;
         }),
         {"✓ Highlight with ⌃⌥", "✓ Select area", "Draw to highlight",
          "Pasting into Claude needs the desktop's accessibility…", "Permissions…"}},
        {"without accessibility",
         with([](auto& s) {
             // The same state as in the case before, but with settings panes, so the row offers to
             // allow the permission.
             s.accessibility = false;
             s.numberPictures = false;
         }),
         {"✓ Highlight with ⌃⌥", "✓ Select area", "Draw to highlight", "Highlight and paste need Accessibility: allow…",
          "Permissions…"}},
        {"without accessibility on a newer system",
         with([](auto& s) {
             // The row takes the permission's name from the state, so a system that calls it
             // something else gets its own name in the menu.
             s.accessibility = false;
             s.numberPictures = false;
             s.permissionName = QStringLiteral("Device Control and Data Access");
         }),
         {"✓ Highlight with ⌃⌥", "✓ Select area", "Draw to highlight",
          "Highlight and paste need Device Control and Data Access: allow…", "Permissions…"}},
        {"circle + ask with the labs switch and the ask panel",
         with([](auto& s) {
             // Circle + ask has its own tick beside that of the mode: both it and "Select area"
             // are checked. The next case sets the labs switch alone, and the row is gone.
             s.circleAsk = true;
             s.askPanel = true;
             s.askAfterCapture = true;
         }),
         {"✓ Highlight with ⌃⌥", "✓ Circle + ask", "✓ Select area", "Draw to highlight",
          "Reset picture numbering (🖼 1 next)"}},
        {"circle + ask hidden while the ask panel is absent",
         with([](auto& s) { s.circleAsk = true; }),
         {"✓ Highlight with ⌃⌥", "✓ Select area", "Draw to highlight", "Reset picture numbering (🖼 1 next)"}},
    };
    // The rows are built with empty actions, so building a menu must not call any of them. Both
    // sides are joined into one string, which prints readably when a case fails.
    for (const auto& c : cases)
        EXPECT_EQ(titles(HighlightMenu::rows(c.state, {})).join(u'|').toStdString(), c.rows.join(u'|').toStdString())
            << c.name;
}

TEST(HighlightMenu, RowsCallTheirActions)
{
    HighlightMenuState s;
    // The start row exists only in the menu bar and only when capture is possible, so both fields
    // are needed for the ids looked up below.
    s.inBar = true;
    s.canCapture = true;
    s.keysLabel = QStringLiteral("⌃⌥");
    QStringList calls;
    HighlightMenuActions a;
    a.highlight = [&] { calls << "highlight"; };
    a.setEnabled = [&](bool on) { calls << QStringLiteral("enabled %1").arg(on); };
    a.setMode = [&](HighlightMode m) { calls << "mode " + HighlightModes::rawValue(m); };
    a.resetNumbering = [&] { calls << "reset"; };
    const QList<MenuItem> rows = HighlightMenu::rows(s, a);
    // Rows are found by id, because titles change with the state. The order of this list is also
    // the order expected in the recorded calls.
    for (const char* id : {"highlight.start", "highlight.keys", "highlight.mode.draw", "highlight.mode.area",
                           "highlight.resetNumbering"}) {
        const MenuItem* row = MenuTree::find(rows, QString::fromLatin1(id));
        // Stops the test when an id is missing, before the pointer is used on the next line.
        ASSERT_TRUE(row) << id;
        row->choose();
    }
    // The keys row passes the opposite of the current setting: the keys are on, so choosing it
    // gives "enabled 0". A mode row passes its own mode, so "mode area" is called even though area
    // is already chosen.
    EXPECT_EQ(calls, QStringList({"highlight", "enabled 0", "mode draw", "mode area", "reset"}));
}

TEST(HighlightMenu, TheNumberingResetStartsTheNextRunAtOne)
{
    // The defaults get a file in a folder of their own, so the test neither reads nor changes real
    // settings. The folder is declared first and so outlives them.
    QTemporaryDir dir;
    platform::Defaults d(QStringLiteral("test"), dir.filePath("d.json"));
    // A value other than zero, so that the reset shows. It is far beyond 32 bits, hence the
    // explicit qint64.
    d.set(QStringLiteral("pictures.at"), qint64(1'800'000'000'000));
    QStringList log;
    HighlightMenu::resetNumbering(d, [&](const QString& l) { log << l; });
    // The reset stores a 0 under the key rather than removing it, with the same integer type as
    // before.
    EXPECT_EQ(d.object(QStringLiteral("pictures.at")), QVariant(qint64(0)));
    EXPECT_EQ(log, QStringList{"pictures: numbering starts over"});
}

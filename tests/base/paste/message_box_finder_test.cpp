// Finding the message box: what counts as one, whether it is really on screen, the search of a
// window past the transcript and within its budget, focusing it, the composer's measure and
// the app's own Paste menu item.
#include "base/paste/message_box_finder.h"
#include "support/paste_rig.h"

using platform::AxElement;

namespace {
// One window of an app with a tree of its own; `elements` is the window's element list.
QByteArray treeApp(const QString& elements, const QString& extra = {})
{
    // Both values are filled in by one arg call, so a percent sign with a digit inside the
    // elements is not replaced a second time. The extra text lands inside the app object right
    // after the windows array, so a caller that passes any must start it with a comma.
    return QStringLiteral(R"({"apps": [{"bundle": "com.example.chat", "name": "Chat", "pid": 4601, "front": true,
        "windows": [{"title": "Main", "frame": [100, 100, 800, 600], "elements": %1}] %2}]})")
        .arg(elements, extra)
        .toUtf8();
}
// Must equal the pid written in treeApp's JSON, because the finder is asked about an app by this
// number.
constexpr qint64 treePid = 4601;
} // namespace

// The rows vary one thing at a time: the word may stand in the placeholder, the description or the
// title, in any case, but the role must be AXTextArea. A text field with the very same placeholder
// is refused.
TEST(MessageBoxFinder, OnlyATextAreaThatSpeaksOfAPromptIsAMessageBox)
{
    const struct {
        const char* element;
        bool prompt;
    } cases[] = {
        {R"({"role": "AXTextArea", "placeholder": "Write your PROMPT to Claude", "focused": true})", true},
        {R"({"role": "AXTextArea", "description": "Prompt", "focused": true})", true},
        {R"({"role": "AXTextArea", "title": "the prompt box", "focused": true})", true},
        {R"({"role": "AXTextArea", "placeholder": "Write a message", "description": "Message", "focused": true})",
         false},
        {R"({"role": "AXTextField", "placeholder": "prompt", "focused": true})", false},
        {R"({"role": "AXStaticText", "description": "prompt", "focused": true})", false},
    };
    // Every row marks its only element as focused, so focusedElement hands it over directly and no
    // search takes part in the verdict.
    for (const auto& c : cases) {
        PasteRig rig(treeApp(QStringLiteral("[%1]").arg(QLatin1String(c.element))));
        MessageBoxFinder finder(rig.desktop->accessibility());
        const std::optional<AxElement> e = finder.focusedElement(treePid);
        // The assertion guards the dereference below it; a row without a focused element ends the
        // whole test here.
        ASSERT_TRUE(e) << c.element;
        EXPECT_EQ(finder.isPrompt(*e), c.prompt) << c.element;
    }
}

TEST(MessageBoxFinder, ABoxShowsWhenLargeEnoughInTheFocusedWindowAndUncovered)
{
    // The window covers x 100 to 900 and y 100 to 700, so a box at (1000, 800) lies wholly outside
    // it. The box at (200, 400) sized 400 by 100 has its centre at (400, 450). The sheet spans x
    // 300 to 500 and y 380 to 520 and so covers that point. The text run covers it as well, but it
    // is a child of the box and does not count as a cover.
    const struct {
        const char* name;
        const char* elements;
        const char* box; // the id of the element asked about
        bool showing;
    } cases[] = {
        {"20 points wide is too narrow",
         R"([{"id": "b", "role": "AXTextArea", "placeholder": "prompt", "frame": [200, 200, 20, 40], "focused": true}])",
         "b", false},
        {"21 by 11 is enough",
         R"([{"id": "b", "role": "AXTextArea", "placeholder": "prompt", "frame": [200, 200, 21, 11], "focused": true}])",
         "b", true},
        {"outside the focused window",
         R"([{"id": "b", "role": "AXTextArea", "placeholder": "prompt", "frame": [1000, 800, 200, 60], "focused": true}])",
         "b", false},
        {"a sheet over its centre",
         R"([{"id": "b", "role": "AXTextArea", "placeholder": "prompt", "frame": [200, 400, 400, 100], "focused": true},
             {"id": "s", "role": "AXSheet", "frame": [300, 380, 200, 140]}])",
         "b", false},
        {"a text run inside it at its centre",
         R"([{"id": "b", "role": "AXTextArea", "placeholder": "prompt", "frame": [200, 400, 400, 100], "focused": true,
              "children": [{"role": "AXStaticText", "frame": [210, 410, 380, 80]}]}])",
         "b", true},
    };
    for (const auto& c : cases) {
        PasteRig rig(treeApp(QLatin1String(c.elements)));
        MessageBoxFinder finder(rig.desktop->accessibility());
        // Taking the focused element keeps the size and cover checks apart from the search, which
        // could turn the box down for reasons of its own.
        const AxElement box = *finder.focusedElement(treePid);
        EXPECT_EQ(finder.showing(box, treePid), c.showing) << c.name;
    }
}

TEST(MessageBoxFinder, TheSearchPassesOverTheTranscriptAndStopsAtItsBudget)
{
    // The same box serves both halves of the test. Its frame fits inside the window and is large
    // enough, so only its place in the tree can keep it from being found.
    const QString box
        = QStringLiteral(R"({"role": "AXTextArea", "placeholder": "prompt", "frame": [200, 500, 400, 100]})");
    // Under the transcript only: not found.
    {
        // The focus sits on a button, so focusPrompt cannot settle for the focused element and has
        // to search. The only box is a child of the group described as "Chat messages".
        PasteRig rig(treeApp(
            QStringLiteral(R"([{"role": "AXButton", "description": "New", "frame": [110, 110, 40, 20], "focused": true},
                               {"role": "AXGroup", "description": "Chat messages", "frame": [110, 140, 700, 500],
                                "children": [%1]}])")
                .arg(box)));
        MessageBoxFinder finder(rig.desktop->accessibility());
        EXPECT_FALSE(finder.findPrompt(*finder.focusedWindow(treePid), treePid));
        EXPECT_EQ(finder.focusPrompt(treePid), "not found");
    }
    // Behind more than 5000 other elements in breadth-first order: not found; behind fewer: found.
    for (const auto& [filler, found] : {std::pair{5000, false}, std::pair{4990, true}}) {
        QStringList many;
        // The fillers are children of the first group and the box is the child of the second.
        // Breadth first, both groups come before the fillers and the box comes last: 4990 fillers
        // put 4992 elements ahead of it, within the budget, while 5000 put 5002 ahead of it.
        for (int i = 0; i < filler; ++i)
            many << QStringLiteral(R"({"role": "AXStaticText"})");
        PasteRig rig(treeApp(QStringLiteral(R"([{"role": "AXGroup", "frame": [100, 100, 800, 600], "focused": true,
                                                  "children": [%1]},
                                                 {"role": "AXGroup", "frame": [100, 100, 800, 600], "children": [%2]}])")
                                 .arg(many.join(u','), box)));
        MessageBoxFinder finder(rig.desktop->accessibility());
        EXPECT_EQ(finder.findPrompt(*finder.focusedWindow(treePid), treePid).has_value(), found) << filler;
    }
}

TEST(MessageBoxFinder, FocusingTheBoxSaysHowAndLeavesAFocusedBoxAlone)
{
    const struct {
        const char* name;
        QByteArray scene;
        const char* result;
        // Counts the "set" effects the rig recorded. A box that already has the focus must cost
        // none, and moving the focus must cost exactly one.
        int focusWrites;
    } cases[] = {
        {"already in the box", R"({"apps": [{"template": "claude", "pid": 4101, "front": true}]})", "already focused",
         0},
        {"in the search field", R"({"apps": [{"template": "claude", "pid": 4101, "front": true}]})",
         "found and focused", 1},
        {"no window", R"({"apps": [{"bundle": "com.example.chat", "name": "Chat", "pid": 4101, "front": true}]})",
         "no window", 0},
    };
    for (const auto& c : cases) {
        PasteRig rig(c.scene);
        MessageBoxFinder finder(rig.desktop->accessibility());
        // The first two rows share one scene and differ only by this click, which is chosen by the
        // row's name; renaming the row without changing this line would drop the click and leave
        // the focus in the box.
        if (QByteArray(c.name) == "in the search field")
            rig.sim->click({290, 134}); // the search field of the template's window
        EXPECT_EQ(finder.focusPrompt(4101), c.result) << c.name;
        EXPECT_EQ(rig.count(QStringLiteral("set")), c.focusWrites) << c.name;
        // The finder remembers the box even when it had nothing to change, so only the row without
        // a window leaves lastPrompt empty.
        EXPECT_EQ(finder.lastPrompt().has_value(), QByteArray(c.result) != "no window") << c.name;
    }
}

TEST(MessageBoxFinder, TheComposerGrowsWhenAPictureLands)
{
    // The picture lands 0.1 s after the paste, and the test advances the clock by the same amount
    // before it measures again.
    PasteRig rig(
        R"({"apps": [{"template": "claude", "pid": 4101, "front": true, "options": {"pictureLanding": 0.1}}]})");
    MessageBoxFinder finder(rig.desktop->accessibility());
    // This has to come before the first measure: it shows that the box is there and focused, so
    // both sizes are taken of the same composer.
    ASSERT_EQ(finder.focusPrompt(4101), "already focused");
    const std::optional<int> before = finder.composerSize(4101);
    ASSERT_TRUE(before);
    rig.pasteboard().clearContents();
    rig.pasteboard().setData("PNG", platform::PasteboardType::png);
    ASSERT_TRUE(finder.pressMenuPaste(4101));
    rig.advance(0.1);
    EXPECT_EQ(finder.composerSize(4101), *before + 2); // the picture and its Remove button
    // The optional must hold a value and that value must be empty text: a picture adds no words,
    // yet the box can still be read. With no box at all, as below, the optional itself is empty.
    EXPECT_EQ(finder.promptText(4101), QString());

    // Nothing focused and no box found: nothing to measure.
    PasteRig bare(treeApp(QStringLiteral(R"([{"role": "AXGroup", "frame": [100, 100, 50, 50]}])")));
    MessageBoxFinder none(bare.desktop->accessibility());
    EXPECT_FALSE(none.composerSize(treePid));
    EXPECT_FALSE(none.promptText(treePid));
    EXPECT_EQ(none.describe(none.focusedElement(treePid)), "nothing");
}

// The item must carry the V key with modifiers 0. The first scene has such an item; the second
// offers one that misses on the modifiers and one that misses on the key.
TEST(MessageBoxFinder, OnlyAPlainCommandVMenuItemIsPressed)
{
    PasteRig claude(R"({"apps": [{"template": "claude", "pid": 4101, "front": true}]})");
    MessageBoxFinder finder(claude.desktop->accessibility());
    EXPECT_TRUE(finder.pressMenuPaste(4101));
    // The return value alone would not show which item was hit, so the recorded press is checked
    // for its title as well.
    const QList<QJsonObject> presses = claude.effects(QStringLiteral("press"));
    ASSERT_EQ(presses.size(), 1);
    EXPECT_EQ(presses[0].value(QStringLiteral("title")).toString(), "Paste");

    // "Paste and Match Style" has the V key but modifiers 1, and "Copy" has modifiers 0 but the C
    // key, so a check of either property alone would press the wrong item.
    PasteRig shifted(treeApp(
        QStringLiteral("[]"),
        QStringLiteral(R"(, "menus": [{"title": "Edit", "items": [{"title": "Paste and Match Style", "char": "V",
                                        "modifiers": 1}, {"title": "Copy", "char": "C", "modifiers": 0}]}])")));
    MessageBoxFinder other(shifted.desktop->accessibility());
    EXPECT_FALSE(other.pressMenuPaste(treePid));
    // False has to mean that nothing was pressed, not that a press was made and failed.
    EXPECT_EQ(shifted.count(QStringLiteral("press")), 0);
}

TEST(MessageBoxFinder, AHungAppCostsTheRoutesTimeoutPerRequest)
{
    PasteRig rig(R"({"apps": [{"template": "claude", "pid": 4101, "front": true, "hung": true}]})");
    MessageBoxFinder finder(rig.desktop->accessibility());
    const double before = rig.elapsed();
    // A window request that gets no answer ends the same way as an app without a window, so the
    // caller gets a result and not an endless wait.
    EXPECT_EQ(finder.focusPrompt(4101), "no window");
    // Two requests (the focused element, the focused window), each given up after 1 s.
    EXPECT_NEAR(rig.elapsed() - before, 2 * MessageBoxFinder::timeoutSeconds, 1e-9);
}

// The log's description of an element keeps 40 characters as a person counts them: an emoji or
// a letter with its accent is one, never cut in half.
TEST(MessageBoxFinder, ADescriptionKeepsFortyCharacters)
{
    // With 39 plain letters in front, the next character a person sees is the fortieth. The thumb
    // with its skin tone takes four UTF-16 units and the accented e takes two, so a cut at 40
    // units would split the first and strip the accent from the second. Forty of the round emoji
    // are 80 units.
    const QString a39(39, u'a');
    const struct {
        const char* what;
        QString description, shown;
    } cases[] = {
        {"an emoji with its skin tone at the cut", a39 + "👍🏽 and more", a39 + "👍🏽"},
        {"a letter and its combining accent at the cut", a39 + "e\u0301tc", a39 + "e\u0301"},
        {"forty emoji", QString("🙂").repeated(45), QString("🙂").repeated(40)},
        {"a short one whole", "Prompt", "Prompt"},
    };
    for (const auto& c : cases) {
        // Building the element as a JSON object leaves the escaping of the description to Qt.
        const QJsonObject element{{"role", "AXTextArea"}, {"description", c.description}, {"focused", true}};
        const QString elements = QString::fromUtf8(QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact));
        PasteRig rig(treeApp(elements));
        MessageBoxFinder finder(rig.desktop->accessibility());
        EXPECT_EQ(finder.describe(finder.focusedElement(treePid)), "AXTextArea / " + c.shown) << c.what;
    }
}

TEST(MessageBoxFinder, AnAppTheUserNamedHasItsEditableTextForTheBox)
{
    // The window is 800 × 600 at (100, 100); "f" marks the focused element.
    const QString area = QStringLiteral(R"({"id": "%1", "role": "AXTextArea", "title": "%2", "frame": [%3]%4})");
    // The places are id, title, frame and a tail that is either empty or the focus mark. The role
    // is the only difference from the text area above, and it decides between a single-line and a
    // multi-line box.
    const QString field = QStringLiteral(R"({"id": "%1", "role": "AXTextField", "title": "%2", "frame": [%3]%4})");
    // Starts with a comma because it is spliced in directly after the frame.
    const QString focused = QStringLiteral(R"(, "focused": true)");
    // Focus carries weight for single-line fields: a focused one is kept, unless its title marks
    // it as search, find or subject as in the rows here, while an unfocused one is not taken even
    // when it is alone. Among unfocused text areas size decides: 600 by 200 is 120000 square
    // points against 12000 for 200 by 60.
    const struct {
        const char* name;
        QStringList elements;
        bool named;
        const char* result;
        const char* box; // the frame of the box the finder settles on, "" for none
    } cases[] = {
        {"a focused message text area",
         {area.arg("m", "Message", "200, 500, 600, 80", focused), field.arg("s", "Nick", "200, 150, 100, 20", "")},
         true,
         "already focused",
         "200, 500, 600, 80"},
        {"the same in an app the user did not name",
         {area.arg("m", "Message", "200, 500, 600, 80", focused)},
         false,
         "not found",
         ""},
        {"a focused search field is passed over for the box",
         {field.arg("s", "Search messages", "200, 150, 300, 24", focused), area.arg("m", "", "200, 500, 600, 80", "")},
         true,
         "found and focused",
         "200, 500, 600, 80"},
        {"a focused find bar is passed over too",
         {field.arg("s", "Find", "200, 150, 300, 24", focused), area.arg("m", "", "200, 500, 600, 80", "")},
         true,
         "found and focused",
         "200, 500, 600, 80"},
        {"a focused subject line gives way to the body",
         {field.arg("s", "Subject", "200, 150, 300, 24", focused), area.arg("m", "", "200, 500, 600, 80", "")},
         true,
         "found and focused",
         "200, 500, 600, 80"},
        {"an IRC client's input line is the only single-line box",
         {field.arg("i", "", "200, 640, 600, 24", focused)},
         true,
         "already focused",
         "200, 640, 600, 24"},
        {"unfocused: the largest multi-line box",
         {area.arg("small", "", "200, 150, 200, 60", ""), area.arg("big", "", "200, 400, 600, 200", "")},
         true,
         "found and focused",
         "200, 400, 600, 200"},
        {"a focused input line beside a topic line (an IRC channel)",
         {field.arg("t", "", "200, 150, 600, 24", ""), field.arg("i", "", "200, 640, 600, 24", focused)},
         true,
         "already focused",
         "200, 640, 600, 24"},
        {"a focused topic line, where the user is",
         {field.arg("t", "", "200, 150, 600, 24", focused), field.arg("i", "", "200, 640, 600, 24", "")},
         true,
         "already focused",
         "200, 150, 600, 24"},
        {"unfocused: a lone single-line field is not the box (a connect page's nickname)",
         {field.arg("i", "", "200, 640, 600, 24", "")},
         true,
         "not found",
         ""},
        {"unfocused: two single-line boxes are not a guess",
         {field.arg("a", "", "200, 600, 600, 24", ""), field.arg("b", "", "200, 640, 600, 24", "")},
         true,
         "not found",
         ""},
        {"a box outside the window is not showing",
         {area.arg("m", "", "1000, 800, 300, 80", "")},
         true,
         "not found",
         ""},
    };
    for (const auto& c : cases) {
        PasteRig rig(treeApp(QLatin1Char('[') + c.elements.join(u',') + QLatin1Char(']')));
        MessageBoxFinder finder(rig.desktop->accessibility());
        // The finder asks this callback whether the user named the app. Comparing the pid too
        // makes a question about the wrong process fail the row. The lambda holds the row by
        // reference, which works because the finder lives no longer than the loop pass.
        finder.setNamedByUser([&](qint64 pid) { return c.named && pid == treePid; });
        EXPECT_EQ(finder.focusPrompt(treePid), c.result) << c.name;
        QString box;
        // Without a remembered box or a frame the string stays empty, which is what the "not
        // found" rows expect. Whole numbers print without a decimal point, so the text matches the
        // frame as written in the row.
        if (const std::optional<platform::AxRect> f
            = finder.lastPrompt() ? finder.frame(*finder.lastPrompt()) : std::nullopt)
            box = QStringLiteral("%1, %2, %3, %4").arg(f->x).arg(f->y).arg(f->width).arg(f->height);
        EXPECT_EQ(box, QLatin1String(c.box)) << c.name;
        // Asked after focusPrompt, so it also holds for rows where the focus was first moved out
        // of a search field: the box just focused must be recognised as the place where the user
        // types.
        EXPECT_EQ(finder.focusInBox(treePid), QByteArray(c.result) != "not found" && c.named) << c.name;
    }
}

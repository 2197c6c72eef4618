// Reading one window of a simulated app: the count limit and its text inputs, the menu bar
// first, tables cut to their first rows, where labels come from, sizes, and controls that a
// sheet or a large container of the app covers.
#include "base/guide/control_reader.h"
#include "guide_scenes.h"

using namespace guidetest;
using platform::AxRect;

namespace {

// 30 text fields among 300 buttons, a field after every tenth button, in a grid.
QJsonArray formGrid()
{
    QJsonArray out;
    int field = 0, button = 0;
    for (int i = 0; i < 330; ++i) {
        const double x = 110 + (i % 30) * 32, y = 140 + (i / 30) * 24;
        if (i % 11 == 10)
            out << el("AXTextField", frame(x, y, 30, 20), {{"description", QStringLiteral("Field %1").arg(++field)}});
        else
            out << el("AXButton", frame(x, y, 30, 20), {{"title", QStringLiteral("B%1").arg(++button)}});
    }
    return out;
}

QJsonArray menus()
{
    return QJsonArray{QJsonObject{{"title", "Apple"}, {"items", QJsonArray{"About This Mac"}}},
                      QJsonObject{{"title", "Forms"}, {"items", QJsonArray{"Quit Forms"}}},
                      QJsonObject{{"title", "Edit"}, {"items", QJsonArray{"Copy"}}}};
}

Guide::WindowReading readIn(const Scene& s, const QString& bundle, std::optional<AxRect> pick, int limit,
                            const QList<AxRect>& under = {})
{
    Guide::ReadBudget budget = s.budget();
    Guide::BoundedAx ax(s.desktop->accessibility(), budget);
    return Guide::read(ax, s.pid(bundle), under, false, pick, limit);
}

} // namespace

TEST(GuideRead, TheLimitKeepsEveryTextInputAndTheFirstOtherControlsInWalkOrder)
{
    const AxRect win{100, 100, 1000, 700};
    Scene s({app("com.example.forms", "Forms", {window("Form", frame(100, 100, 1000, 700), formGrid())},
                 {{"menus", menus()}, {"front", true}})});
    ASSERT_TRUE(s.sim);

    struct Case {
        std::optional<AxRect> pick;
        int limit;
        int fields, buttons, menuItems;
    };
    for (const Case& c : {Case{win, 100, 30, 70, 0}, Case{std::nullopt, 100, 30, 68, 2}, Case{win, 20, 30, 0, 0},
                          Case{std::nullopt, 400, 30, 300, 2}}) {
        const Guide::WindowReading r = readIn(s, "com.example.forms", c.pick, c.limit);
        ASSERT_TRUE(r.window);
        EXPECT_EQ(*r.window, win);
        int fields = 0, buttons = 0, items = 0, lastButton = 0;
        for (qsizetype i = 0; i < r.controls.size(); ++i) {
            const GuideControl& ctl = r.controls[i];
            EXPECT_EQ(ctl.n, i + 1);
            EXPECT_FALSE(ctl.window);
            ASSERT_TRUE(ctl.element);
            if (ctl.role == "textfield")
                ++fields;
            if (ctl.role == "menubaritem") {
                ++items;
                EXPECT_EQ(i, items - 1) << "the menu bar comes first";
            }
            if (ctl.role == "button") {
                ++buttons;
                // Buttons keep their walk order: B1, B2, … with none skipped.
                EXPECT_EQ(ctl.label, QStringLiteral("B%1").arg(++lastButton));
            }
        }
        EXPECT_EQ(fields, c.fields) << "limit " << c.limit;
        EXPECT_EQ(buttons, c.buttons) << "limit " << c.limit;
        EXPECT_EQ(items, c.menuItems) << "limit " << c.limit;
    }
    // The system menu at the left end is never listed; the app's own menu is number 1.
    const Guide::WindowReading r = readIn(s, "com.example.forms", std::nullopt, 40);
    EXPECT_EQ(table(r.controls).mid(0, 2), (QStringList{"1 menubaritem Forms", "2 menubaritem Edit"}));
}

TEST(GuideRead, ATableIsWalkedForItsFirstTwelveRowsAndAllItsOtherChildren)
{
    QJsonArray children{el("AXGroup", frame(110, 110, 600, 20),
                           {{"children", QJsonArray{el("AXButton", frame(110, 110, 80, 20), {{"title", "Name"}})}}})};
    for (int i = 1; i <= 50; ++i)
        children << el(
            "AXRow", frame(110, 130 + i * 10, 600, 10),
            {{"title", QStringLiteral("Row %1").arg(i)},
             {"children",
              QJsonArray{el("AXCell", frame(110, 130 + i * 10, 100, 10),
                            {{"children", QJsonArray{el("AXStaticText", frame(110, 130 + i * 10, 100, 10),
                                                        {{"title", QStringLiteral("Cell %1").arg(i)}})}}})}}});
    Scene s({app("com.example.list", "List",
                 {window("Files", frame(100, 100, 800, 700),
                         {el("AXTable", frame(110, 110, 600, 660), {{"children", children}})})},
                 {{"front", true}})});
    ASSERT_TRUE(s.sim);
    const Guide::WindowReading r = readIn(s, "com.example.list", AxRect{100, 100, 800, 700}, 400);
    QStringList want;
    for (int i = 1; i <= 12; ++i)
        want << QStringLiteral("%1 row Row %2").arg(i).arg(i);
    want << "13 button Name";
    for (int i = 1; i <= 12; ++i)
        want << QStringLiteral("%1 cell Cell %2").arg(13 + i).arg(i);
    EXPECT_EQ(table(r.controls), want);
}

TEST(GuideRead, LabelsComeFromTitleDescriptionValuePlaceholderHelpOrAStaticTextBelow)
{
    const QString eighty = QStringLiteral(" ") + QString(79, u'x');
    auto nest = [](int levels, const QString& text, double x) {
        QJsonObject inner = el("AXStaticText", frame(x, 400, 50, 20), {{"title", text}});
        for (int i = 0; i < levels - 1; ++i)
            inner = el("AXGroup", frame(x, 400, 50, 20), {{"children", QJsonArray{inner}}});
        return QJsonArray{inner};
    };
    Scene s({app("com.example.labels", "Labels",
                 {window("Labels", frame(0, 0, 1000, 800),
                         {
                             el("AXButton", frame(10, 40, 50, 20), {{"title", "   "}, {"description", "Close"}}),
                             el("AXSlider", frame(70, 40, 50, 20), {{"value", "42%"}}),
                             el("AXTextField", frame(130, 40, 50, 20), {{"placeholder", "Search mail"}}),
                             el("AXCheckBox", frame(190, 40, 50, 20), {{"help", "Remember me"}}),
                             el("AXButton", frame(250, 40, 50, 20), {{"title", "\nLine"}}),
                             el("AXButton", frame(310, 40, 50, 20)),
                             el("AXButton", frame(400, 400, 50, 20), {{"children", nest(2, "Two below", 400)}}),
                             el("AXButton", frame(460, 400, 50, 20), {{"children", nest(3, "Three below", 460)}}),
                             el("AXButton", frame(520, 400, 50, 20), {{"children", nest(4, "Four below", 520)}}),
                             el("AXLink", frame(10, 100, 300, 20), {{"title", eighty}}),
                             el("AXButton", frame(10, 130, 2, 20), {{"title", "Two wide"}}),
                             el("AXButton", frame(20, 130, 2.5, 20), {{"title", "Wider"}}),
                             el("AXGroup", frame(10, 160, 50, 20), {{"title", "Not a control"}}),
                         })},
                 {{"front", true}})});
    ASSERT_TRUE(s.sim);
    const Guide::WindowReading r = readIn(s, "com.example.labels", AxRect{0, 0, 1000, 800}, 200);
    EXPECT_EQ(table(r.controls), (QStringList{
                                     "1 button Close",
                                     "2 slider 42%",
                                     "3 textfield Search mail",
                                     "4 checkbox Remember me",
                                     "5 button \nLine",
                                     "6 button Two below",
                                     "7 button Three below",
                                     "8 link " + eighty.left(60),
                                     "9 button Wider",
                                 }));
}

// An empty editable text with no label is the box a person types into, named by its role; a
// control with its place off every screen (GTK's unrealised widgets sit at the smallest integer)
// or far below the window shows nowhere, whether the screens are known or not.
TEST(GuideRead, AnEmptyUnlabeledTextIsNamedByItsRoleAndAControlOffEveryScreenIsNone)
{
    const double lowest = -2147483648.0;
    Scene s({app("com.example.chat", "Chat",
                 {window("Chat", frame(0, 0, 1000, 800),
                         {
                             el("AXButton", frame(lowest, lowest, 30, 20), {{"title", "Hidden row"}}),
                             el("AXTextArea", frame(10, 600, 600, 80)),
                             el("AXButton", frame(10, 3000, 80, 20), {{"title", "Far below"}}),
                             el("AXTextField", frame(10, 40, 200, 24)),
                             el("AXButton", frame(620, 600, 80, 30), {{"title", "Send"}}),
                         })},
                 {{"front", true}})});
    ASSERT_TRUE(s.sim);
    const QStringList expected{"1 textarea message box", "2 textfield text field", "3 button Send"};
    for (const Guide::ReadArea& area : {Guide::ReadArea{AxRect{0, 0, 1280, 800}, {}}, Guide::ReadArea{}}) {
        Guide::ReadBudget budget = s.budget();
        Guide::BoundedAx ax(s.desktop->accessibility(), budget);
        const Guide::WindowReading r
            = Guide::read(ax, s.pid("com.example.chat"), {}, false, AxRect{0, 0, 1000, 800}, 200, area);
        EXPECT_EQ(table(r.controls), expected) << (area.shown ? "with the screens" : "without them");
    }
}

namespace {
// The Claude app with its update sheet over the message box.
Scene claudeWithSheet(bool sheet)
{
    return Scene({QJsonObject{{"template", "claude"}, {"front", true}, {"options", QJsonObject{{"sheet", sheet}}}}});
}
const QString claude = QStringLiteral("com.anthropic.claudefordesktop");
} // namespace

TEST(GuideRead, ASheetHidesTheControlsUnderItUnlessOurOwnWindowsCoverTheProbe)
{
    const QStringList menuBar{"1 menubaritem Claude", "2 menubaritem File", "3 menubaritem Edit", "4 menubaritem View"};
    {
        Scene s = claudeWithSheet(false);
        ASSERT_TRUE(s.sim);
        EXPECT_EQ(table(readIn(s, claude, std::nullopt, 200).controls),
                  menuBar
                      + QStringList(
                          {"5 textfield Search", "6 button Send message", "7 textarea Write your prompt to Claude"}));
    }
    Scene s = claudeWithSheet(true);
    ASSERT_TRUE(s.sim);
    // The sheet lies over the box's centre: the box is left out, the sheet's button is in.
    EXPECT_EQ(table(readIn(s, claude, std::nullopt, 200).controls),
              menuBar + QStringList({"5 textfield Search", "6 button Not Now", "7 button Send message"}));

    const platform::sim::SimElement box
        = *s.sim->element(s.sim->find(s.pid(claude), "AXTextArea", "Write your prompt to Claude"));
    const AxRect b = box.frame;
    // Our window over the box's centre moves the probe to the next point, left of the sheet.
    const AxRect overCentre{b.midX() - 5, b.midY() - 5, 10, 10};
    EXPECT_TRUE(table(readIn(s, claude, std::nullopt, 200, {overCentre}).controls)
                    .contains("8 textarea Write your prompt to Claude"));
    // Over the whole middle band, the next probe (half way across, a fifth down) is on the sheet.
    const AxRect band{b.x, b.midY() - 5, b.width, 10};
    EXPECT_FALSE(table(readIn(s, claude, std::nullopt, 200, {band}).controls).join('\n').contains("textarea"));
    // All nine probes under our windows: the control counts as visible.
    EXPECT_TRUE(
        table(readIn(s, claude, std::nullopt, 200, {AxRect{b.x - 1, b.y - 1, b.width + 2, b.height + 2}}).controls)
            .contains("8 textarea Write your prompt to Claude"));
}

TEST(GuideRead, AHitOnALargeContainerHidesTheControlAndOnASmallOneDoesNot)
{
    // The hit lands on the group two levels up (the one between holds no point of the button):
    // a small group counts as the control's own, one over a twelfth of the window does not.
    auto group = [](QJsonArray f, const QString& label) {
        const QJsonObject button
            = el("AXButton", frame(f[0].toDouble() + 10, f[1].toDouble() + 10, 60, 30), {{"title", label}});
        const QJsonObject between = el("AXGroup", frame(0, 0, 1, 1), {{"children", QJsonArray{button}}});
        return el("AXGroup", f, {{"children", QJsonArray{between}}});
    };
    // The window is 1200 × 600: a twelfth is 60000 square points.
    Scene s({app("com.example.groups", "Groups",
                 {window("Groups", frame(0, 0, 1200, 600),
                         {group(frame(20, 20, 300, 200), "Small"), group(frame(400, 20, 300, 200.5), "Large"),
                          group(frame(20, 300, 300, 199), "Smaller")})},
                 {{"front", true}})});
    ASSERT_TRUE(s.sim);
    EXPECT_EQ(table(readIn(s, "com.example.groups", AxRect{0, 0, 1200, 600}, 200).controls),
              (QStringList{"1 button Small", "2 button Smaller"}));
}

TEST(GuideRead, AmongMoreControlsThanAreHitTestedThoseAPanelOrAnotherWindowLiesOverStayOut)
{
    // A hundred buttons, more than a reading hit-tests each: a panel drawn over the first three
    // of the first two rows, with a button of its own, and a window of the app in front of the
    // last three of the last row. Only the buttons nothing lies over are listed.
    QJsonArray board;
    for (int i = 0; i < 100; ++i)
        board << el("AXButton", frame(20 + (i % 10) * 100, 40 + (i / 10) * 50, 80, 30),
                    {{"title", QStringLiteral("B%1").arg(i + 1)}});
    board << el("AXGroup", frame(10, 30, 300, 100),
                {{"children", QJsonArray{el("AXButton", frame(120, 135 - 30, 60, 20), {{"title", "Close"}})}}});
    const QJsonObject popup{{"title", "Popup"},
                            {"frame", frame(700, 480, 400, 100)},
                            {"layer", 3},
                            {"elements", QJsonArray{el("AXStaticText", frame(710, 490, 100, 20), {{"title", "Tip"}})}}};
    Scene s({app("com.example.board", "Board", {window("Board", frame(0, 0, 1200, 800), board), popup},
                 {{"front", true}})});
    ASSERT_TRUE(s.sim);
    const QStringList got = table(readIn(s, "com.example.board", AxRect{0, 0, 1200, 800}, 200).controls);
    QStringList labels;
    for (const QString& row : got)
        labels << row.section(' ', 2);
    QStringList want;
    for (int i = 1; i <= 100; ++i)
        if (!QList<int>{1, 2, 3, 11, 12, 13, 98, 99, 100}.contains(i))
            want << QStringLiteral("B%1").arg(i);
    want << "Close";
    EXPECT_EQ(labels, want) << qPrintable(got.join('\n'));
}

TEST(GuideRead, APickedWindowMatchesWithinEightPointsAndWindowOnlyGivesItsRectangle)
{
    Scene s(
        {app("com.example.one", "One",
             {window("One", frame(100, 100, 500, 400), {el("AXButton", frame(120, 120, 60, 30), {{"title", "OK"}})})},
             {{"front", true}})});
    ASSERT_TRUE(s.sim);
    EXPECT_EQ(readIn(s, "com.example.one", AxRect{103, 104, 500, 400}, 100).controls.size(), 1);
    const Guide::WindowReading off = readIn(s, "com.example.one", AxRect{104, 104, 500, 400}, 100);
    EXPECT_FALSE(off.window);
    EXPECT_TRUE(off.controls.isEmpty());

    Guide::ReadBudget budget = s.budget();
    Guide::BoundedAx ax(s.desktop->accessibility(), budget);
    const Guide::WindowReading only = Guide::read(ax, s.pid("com.example.one"), {}, true, std::nullopt, 200);
    ASSERT_TRUE(only.window);
    EXPECT_EQ(*only.window, (AxRect{100, 100, 500, 400}));
    EXPECT_TRUE(only.controls.isEmpty());
}

TEST(GuideRead, WithoutAccessibilityNothingIsRead)
{
    Scene s(
        {app("com.example.one", "One",
             {window("One", frame(100, 100, 500, 400), {el("AXButton", frame(120, 120, 60, 30), {{"title", "OK"}})})},
             {{"front", true}})},
        {{"permissions", QJsonObject{{"accessibility", false}}}});
    ASSERT_TRUE(s.sim);
    const Guide::WindowReading r = readIn(s, "com.example.one", std::nullopt, 200);
    EXPECT_FALSE(r.window);
    EXPECT_TRUE(r.controls.isEmpty());
}

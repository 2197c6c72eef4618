// The Enhance window's rules: what may be pressed in each state and what Send says, the line
// over the result box, the pictures' labels, the pill's count, its drag and click, and its kept
// place read back.
#include "base/enhance/enhance_page.h"
#include "enhance_history_home.h"

#include <gtest/gtest.h>

using EnhancePage::Controls;
using EnhancePage::Overlay;

// Each case fills a fresh model through its setters and compares the whole Controls value, so one
// wrong flag, label or hint fails the row and prints its name.
TEST(EnhancePage, WhatMayBePressedInEachState)
{
    const QString asIs = QStringLiteral("Sends your ask as you wrote it, with the pictures");
    const QString enhanced = QStringLiteral("Sends the enhanced prompt, with the pictures");
    struct Case {
        const char* name;
        QString draft;
        QString result;
        int pictures;
        PasteTarget target;
        Controls want;
    };
    // The first flag needs a draft with more than blanks. The second needs a result that isn't
    // empty, and blanks are enough for it. The third comes on with either of those or with a
    // picture. So " \n " as a draft leaves all three off, while two blanks as a result turn on the
    // second and third and switch the hint to the enhanced wording. Among these rows grok alone
    // changes the label; claude, front, clipboard and chat share one.
    const Case cases[] = {
        {"empty", "", "", 0, PasteTarget::claude, {false, false, false, "Send to Claude", asIs}},
        {"typing", "fix it", "", 0, PasteTarget::front, {true, false, true, "Send to Claude", asIs}},
        {"an ask of blanks", " \n ", "", 0, PasteTarget::clipboard, {false, false, false, "Send to Claude", asIs}},
        {"pictures without words", "", "", 2, PasteTarget::claude, {false, false, true, "Send to Claude", asIs}},
        {"a rewrite of blanks counts",
         "",
         "  ",
         0,
         PasteTarget::grok,
         {false, true, true, "Send to Grok Bot", enhanced}},
        {"rewritten", "fix it", "The prompt", 0, PasteTarget::chat, {true, true, true, "Send to Claude", enhanced}},
    };
    for (const Case& c : cases) {
        enhancetest::QuietModel q;
        q.model.setDraft(c.draft);
        q.model.setResult(c.result);
        for (int i = 0; i < c.pictures; ++i)
            q.model.attach(support::colourPng(2, 2, Qt::red));
        EXPECT_EQ(EnhancePage::controls(q.model, c.target), c.want) << c.name;
    }
}

TEST(EnhancePage, TheLineOverTheResult)
{
    // A fixed start keeps the test off the real clock. Seconds are cut, not rounded, so 59,900 ms
    // reads 59s, and a now that lies before the start counts as 0s instead of going negative.
    const QDateTime since = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000);
    EXPECT_EQ(EnhancePage::waiting(since, since.addMSecs(59'900)), QString::fromUtf8("59s \xC2\xB7 Thinking"));
    EXPECT_EQ(EnhancePage::waiting(since, since.addSecs(-5)), QString::fromUtf8("0s \xC2\xB7 Thinking"));

    // The steps below share one model and build on each other: the hint needs it untouched, and
    // the last check needs the problem set before the result.
    enhancetest::QuietModel q;
    EXPECT_EQ(EnhancePage::overlay(q.model, since), (Overlay{Overlay::Kind::hint, EnhancePage::resultHint}));
    q.model.setProblem(QStringLiteral("Couldn't start your Claude."));
    EXPECT_EQ(EnhancePage::overlay(q.model, since), (Overlay{Overlay::Kind::problem, "Couldn't start your Claude."}));
    q.model.setResult("an earlier rewrite");
    EXPECT_EQ(EnhancePage::overlay(q.model, since), Overlay{}) << "a rewrite hides the problem";
}

TEST(EnhancePage, PictureLabelsAndThePillsCount)
{
    const QString mark = QString::fromUtf8("\xF0\x9F\x96\xBC");
    EXPECT_EQ(
        EnhancePage::stripHint(QString::fromUtf8("\xE2\x8C\x83\xE2\x8C\xA5")),
        QString::fromUtf8("Hold \xE2\x8C\x83\xE2\x8C\xA5 and draw while this is open: each picture lands here as ")
            + mark + " 1, " + mark + " 2, with a box for a note on it.");
    EXPECT_EQ(EnhancePage::showTip(2), "Show " + mark + " 2 big");
    EXPECT_EQ(EnhancePage::removeTip(3), "Remove " + mark + " 3");
    EXPECT_EQ(EnhancePage::notePlaceholder(1), "Note on " + mark + " 1 (optional)");
    // A caption's note is cut at 120 characters with no dots added. Blanks are kept as typed, so a
    // note of two blanks leaves three after the colon, and an empty note drops the colon too.
    EXPECT_EQ(EnhancePage::previewCaption(2, QString(200, u'n')), mark + " 2: " + QString(120, u'n'));
    EXPECT_EQ(EnhancePage::previewCaption(1, "  "), mark + " 1:   ");
    EXPECT_EQ(EnhancePage::previewCaption(4, ""), mark + " 4");
    EXPECT_EQ(EnhancePage::pillCount(0), "no pictures yet");
    EXPECT_EQ(EnhancePage::pillCount(1), "1 picture");
    EXPECT_EQ(EnhancePage::pillCount(2), "2 pictures");
}

TEST(EnhancePage, ThePillIsDraggedWithinTheScreenAndABarePressIsAClick)
{
    // The free area starts at y 30 and ends at 1080, so the pill's top left corner may go from (0,
    // 30) to (1920 - 220, 1080 - 56) = (1700, 1024).
    const QRect screen(0, 30, 1920, 1050); // the panel above
    const QSize pill(220, 56);
    EXPECT_EQ(EnhancePage::onScreen({-500, -500}, pill, screen), QPoint(0, 30));
    EXPECT_EQ(EnhancePage::onScreen({5000, 5000}, pill, screen), QPoint(1700, 1024));
    // When the window can't fit, the right and bottom limits win over the left and top ones, which
    // gives (-1080, -920).
    EXPECT_EQ(EnhancePage::onScreen({10, 40}, QSize(3000, 2000), screen), QPoint(1920 - 3000, 1080 - 2000))
        << "too big: flush with the right and bottom edges";

    struct Case {
        const char* name;
        QPointF release;
        bool click;
    };
    // Each press is at (100, 100). A release less than 3 points away is a click; exactly 3 is
    // already a drag.
    const Case cases[]
        = {{"2.9 points", {102.9, 100}, true}, {"3 points", {103, 100}, false}, {"a long drag", {-100, 300}, false}};
    for (const Case& c : cases) {
        EnhancePage::PillDrag d;
        const QPoint origin(400, 300);
        // The first call to to() after a press records the mouse point and the window's origin.
        // Nothing has moved yet, so it gives the origin back.
        EXPECT_EQ(d.to({100, 100}, origin, pill, screen), origin) << c.name;
        // The origin passed here is 7 points off on purpose. The window moves during a drag, so
        // later calls must go by the recorded origin or the movement would be added twice.
        const QPoint moved = d.to(c.release, origin + QPoint(7, 7), pill, screen);
        // The long drag moves by (-200, 200), from (400, 300) to (200, 500). The 2.9 point release
        // rounds to 3 and shifts the pill to x 403 although it counts as a click.
        EXPECT_EQ(moved, EnhancePage::onScreen(origin + (c.release - QPointF(100, 100)).toPoint(), pill, screen))
            << c.name << ": moves by the mouse from where the press began";
        const auto end = d.end(c.release);
        ASSERT_TRUE(end) << c.name;
        EXPECT_EQ(end->click, c.click) << c.name;
        // The origin comes back with the release, so the caller can tell where the pill stood
        // before the press.
        EXPECT_EQ(end->origin, origin) << c.name;
        EXPECT_FALSE(d.end(c.release)) << "one release per press";
    }

    EXPECT_EQ(EnhancePage::pointText({12, -40}), "{12, -40}");
    EXPECT_EQ(EnhancePage::pointFrom("{12, -40}"), QPoint(12, -40));
    // Fractions are rounded to the nearest whole point. Text that can't be read gives (0, 0),
    // which a caller can't tell from a stored zero point.
    EXPECT_EQ(EnhancePage::pointFrom("{12.6, 3}"), QPoint(13, 3));
    EXPECT_EQ(EnhancePage::pointFrom("garbage"), QPoint(0, 0));
}

TEST(EnhancePage, TheWindowsFirstPlaceFitsTheFreeAreaBesideOurPanels)
{
    const QSize wanted(820, 520), least(560, 406), floor(420, 300);
    // The margins are left, top, right and bottom. They add 4 to the width and 34 to the height,
    // so on the small screen at most 796 x 466 is left for the client.
    const QMargins frame(2, 28, 2, 6);
    const QRect wide(0, 0, 1440, 875), small(0, 0, 800, 500); // small: 1600 x 1000 pixels at scale 2
    // The client rectangle is without the frame, but the framed window is what gets centred: 875 -
    // 554 leaves 321, half of that is 160, and the top margin of 28 makes y 188.
    struct Case {
        const char* what;
        QRect area;
        QList<QRect> panels;
        QRect client;
        // Only the row about a content that can't go narrower sets its own floor. The room beside
        // its dock is 528 - 4 = 524, below 540, so the width goes back up to 560.
        QSize floor = QSize(420, 300); // the least the content lays out at
    } cases[] = {
        {"room for all of it: centred", wide, {}, QRect(309, 188, 820, 520)},
        {"a small screen: as large as it allows, all of it on the screen", small, {}, QRect(2, 28, 796, 466)},
        {"the dock and its icon at the right: left of them, whole",
         wide,
         {QRect(1040, 200, 200, 600), QRect(1250, 400, 64, 64)},
         QRect(109, 188, 820, 520)},
        {"a dock above: below it", wide, {QRect(300, 0, 800, 200)}, QRect(309, 288, 820, 520)},
        // Beside the dock there is less than the least width: as wide as the room there, down
        // to what the content lays out at, so the dock covers none of it.
        {"the dock at scale 2 on 1600 x 1000",
         small,
         {QRect(528, 104, 200, 396), QRect(728, 228, 64, 64)},
         QRect(2, 28, 524, 466)},
        // Not even that beside it: flush with the far edge, as wide as the least width, over
        // the dock by what is missing.
        {"a content that cannot go narrower, at scale 2",
         small,
         {QRect(528, 104, 200, 396), QRect(728, 228, 64, 64)},
         QRect(2, 28, 560, 466),
         QSize(540, 300)},
        {"a narrower dock at the left: right of it", small, {QRect(0, 104, 200, 396)}, QRect(201, 28, 596, 466)},
        {"a panel off this screen changes nothing", wide, {QRect(2000, 0, 200, 400)}, QRect(309, 188, 820, 520)},
        // Clear of the centred window the dock moves nothing: centred on the screen, not in the
        // room beside the dock.
        {"the dock at the right edge, clear of the middle: centred",
         wide,
         {QRect(1200, 200, 200, 600), QRect(1370, 400, 64, 64)},
         QRect(309, 188, 820, 520)},
        {"the dock at the top left, clear of the middle: centred",
         wide,
         {QRect(0, 0, 200, 150)},
         QRect(309, 188, 820, 520)},
    };
    for (const Case& c : cases) {
        const QRect got = EnhancePage::firstPlace(wanted, least, c.floor, frame, c.area, c.panels);
        EXPECT_EQ(got, c.client) << c.what;
        // Holds for every row, even the one where the window covers part of the dock: staying on
        // the screen comes before staying clear of panels.
        EXPECT_TRUE(c.area.contains(got.marginsAdded(frame))) << c.what;
    }
}

// The guide's bubble, its step rows and pill, and the ask card: what they show and what their
// buttons call, and what the bubble draws at device pixel ratios 1 and 2, light and dark.
#include "gui/guide/guide_bubble.h"
#include "base/foundation/clock.h"
#include "base/look/palette.h"
#include "gui/guide/guide_ask_view.h"
#include "gui/guide/step_row.h"
#include "support/shots.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace guide_bubble_test {

using K = GuideStep::Kind;
using P = GuideState::Phase;

// Unless a caller passes a target, the step gets a made-up rectangle, so it counts as having a
// ring. Passing std::nullopt or {} makes a step without one, which is what brings up the "No ring"
// line in the bubble.
GuideStep step(int id, K kind, const QString& say,
               std::optional<platform::AxRect> target = platform::AxRect{1, 2, 3, 4}, bool done = false)
{
    GuideStep s;
    s.id = id;
    s.kind = kind;
    s.say = say;
    s.target = target;
    s.done = done;
    return s;
}

// One tally for each signal that listen() connects. The vectors keep the ids and flags in order,
// so a test sees which step was clicked and how often, not just that something was. The lambdas in
// listen() hold a reference to this object, so declare it before the bubble; it is then destroyed
// after it.
struct Calls {
    std::vector<int> crossed, copied;
    int closed = 0, shown = 0, more = 0, told = 0;
    std::vector<bool> looks;
};

// Counts what the bubble's signals say was clicked.
void listen(GuideBubble& b, Calls& c)
{
    QObject::connect(&b, &GuideBubble::closeClicked, [&c] { ++c.closed; });
    QObject::connect(&b, &GuideBubble::lookAgainClicked, [&c](bool first) { c.looks.push_back(first); });
    QObject::connect(&b, &GuideBubble::crossClicked, [&c](int id) { c.crossed.push_back(id); });
    QObject::connect(&b, &GuideBubble::copyClicked, [&c](int id) { c.copied.push_back(id); });
    QObject::connect(&b, &GuideBubble::questionBoxClicked, [&c] { ++c.more; });
    QObject::connect(&b, &GuideBubble::questionSent, [&c] { ++c.told; });
    // The folded signal comes on folding and on unfolding alike, so one round trip adds 2 to
    // shown.
    QObject::connect(&b, &GuideBubble::folded, [&c] { ++c.shown; });
}

// isVisibleTo(&w) asks whether a label would show if w itself were shown, so a label inside a
// hidden panel is left out even when it is not hidden itself. The lists the tests compare with
// depend on the order in which findChildren walks the children.
QStringList texts(const QWidget& w, const QString& name)
{
    QStringList out;
    for (const QLabel* l : w.findChildren<QLabel*>(name))
        if (l->isVisibleTo(&w))
            out << l->text();
    return out;
}

// Looks at QPushButton only. The close, fold and ask controls are QToolButtons and never appear in
// this list, which is why it can be empty while the bubble still has its corner buttons.
QStringList buttons(const QWidget& w)
{
    QStringList out;
    for (const QPushButton* b : w.findChildren<QPushButton*>())
        if (b->isVisibleTo(&w))
            out << b->text();
    return out;
}

// Like texts(), but finds children by type alone and returns the widgets. For StepDisc the index
// follows the order of the steps, so discs[4] belongs to the fifth one.
template <class T> QList<T*> shown(const QWidget& w)
{
    QList<T*> out;
    for (T* c : w.findChildren<T*>())
        if (c->isVisibleTo(&w))
            out << c;
    return out;
}

template <class T> T* only(const QWidget& w, const QString& name)
{
    QList<T*> all;
    for (T* c : w.findChildren<T*>(name))
        if (c->isVisibleTo(&w))
            all << c;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // one. When nothing matches, value(0) gives a null pointer instead of reading past the end of
    // the list.
    EXPECT_EQ(all.size(), 1) << qPrintable(name);
    return all.value(0);
}

// One step for each way a row can look: a point-out, a click with a note, typing with a quoted
// value, an open click without a ring, and a finished typing step without a ring. The checks count
// on this order and on ids 1 to 5.
QList<GuideStep> mixedSteps()
{
    GuideStep noted = step(2, K::click, "Click Save", platform::AxRect{5, 5, 5, 5});
    noted.note = "It is the floppy disk";
    return {step(1, K::see, "This is the toolbar"), noted, step(3, K::type, "Type: \"hello\" into the search box"),
            step(4, K::click, "Click Print", std::nullopt), step(5, K::type, "Type: done already", std::nullopt, true)};
}

TEST(GuideBubble, TheShowingPanelListsTheStepsWithWhatFollowsThem)
{
    // Time stands still unless a test calls advance(), so what the bubble derives from the clock
    // does not depend on the speed of the machine.
    foundation::ManualClock clock;
    GuideState state(clock.nowMs());
    state.goal = "Print the page";
    state.phase = P::showing;
    state.steps = mixedSteps();
    state.after = "Then, Open the next page";
    Calls calls;
    GuideBubble bubble(state, "Zephle", &clock);
    listen(bubble, calls);
    bubble.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(bubble.width(), GuideBubble::panelWidth);
    // The panel rewords what follows: the leading "Then," becomes "Then:" and the next word loses
    // its capital.
    EXPECT_EQ(texts(bubble, "guideNext"), QStringList{"Then: open the next page"});
    EXPECT_EQ(texts(bubble, "guideLegend"),
              QStringList{"Blue rings point things out; red rings are for you to click."});
    EXPECT_EQ(texts(bubble, "guideFooter"),
              QStringList{"Each one is crossed off as you do it; when they all are, it looks again."});
    EXPECT_EQ(texts(bubble, "guideNote"), QStringList{"It is the floppy disk"});
    // Steps 4 and 5 both lack a target, but step 5 is done, so one line is expected and not two.
    EXPECT_EQ(texts(bubble, "guideNoRing"),
              QStringList{"No ring: Zephle couldn't find this on screen. Click its number when done."})
        << "only the open step without a ring";
    // The typing step: its words around the value, which sits on its own tinted box.
    EXPECT_EQ(texts(bubble, "guideLead"), QStringList{"Type: "});
    EXPECT_EQ(texts(bubble, "guideValue"), QStringList{"hello"});
    EXPECT_EQ(texts(bubble, "guideAfter"), QStringList{"into the search box"});
    // Step 3 is absent because its words are split over guideLead, guideValue and guideAfter, with
    // the quotes dropped. Step 5 also begins with "Type:" but stays whole in a single label.
    EXPECT_EQ(texts(bubble, "guideSay"),
              (QStringList{"This is the toolbar", "Click Save", "Click Print", "Type: done already"}));
    EXPECT_EQ(buttons(bubble), (QStringList{"Look again", "Done"}));

    // The discs: blue for a point-out, red for an action, grey once done, each crossing its step.
    const QPalette& pal = bubble.palette();
    const QList<StepDisc*> discs = shown<StepDisc>(bubble);
    ASSERT_EQ(discs.size(), 5);
    EXPECT_EQ(discs[0]->color(), Palette::blue().in(pal));
    EXPECT_EQ(discs[1]->color(), Palette::red().in(pal));
    EXPECT_EQ(discs[4]->color(), Palette::gray().in(pal));
    // On a finished step the click goes the other way, so the help offers to take the crossing
    // back.
    EXPECT_EQ(discs[4]->toolTip(), "Not done yet");
    EXPECT_EQ(discs[1]->toolTip(), "Done: cross it off");
    QTest::mouseClick(discs[4], Qt::LeftButton);
    QTest::mouseClick(only<QLabel>(bubble, "guideValue"), Qt::LeftButton);
    QTest::mouseClick(only<CopyIcon>(bubble, "guideCopy"), Qt::LeftButton);
    // The signal carries the step's id, not its index: discs[4] reports 5.
    EXPECT_EQ(calls.crossed, std::vector<int>{5});
    // The tinted value and the copy icon both ask for the same copy, so two clicks give step 3
    // twice.
    EXPECT_EQ(calls.copied, (std::vector<int>{3, 3}));

    // Copied: the tick and its help.
    state.publish(&GuideState::copied, std::optional<int>(3));
    EXPECT_TRUE(only<CopyIcon>(bubble, "guideCopy")->copied());
    EXPECT_EQ(only<CopyIcon>(bubble, "guideCopy")->toolTip(), "Copied");

    // A tour alone: no legend, the tour footer; the last steps say so.
    state.steps = {step(1, K::see, "a"), step(2, K::see, "b")};
    state.after.clear();
    // The steps and the following text were assigned directly, which tells the bubble nothing.
    // This publish is what makes it read the state again, so it must come after them.
    state.publish(&GuideState::last, false);
    EXPECT_TRUE(texts(bubble, "guideLegend").isEmpty());
    EXPECT_TRUE(texts(bubble, "guideNext").isEmpty());
    EXPECT_EQ(texts(bubble, "guideFooter"),
              QStringList{"A tour of this page: each ring is one part. Click a number to tick it off."});
    state.steps << step(3, K::click, "c");
    // With a click step in the list the footer is no longer the tour's, and with last set it drops
    // the promise to look again.
    state.publish(&GuideState::last, true);
    EXPECT_EQ(texts(bubble, "guideFooter"), QStringList{"Each one is crossed off as you do it."});
}

TEST(GuideBubble, EachPhaseShowsItsLineAndButtons)
{
    foundation::ManualClock clock;
    GuideState state(clock.nowMs());
    state.phase = P::looking;
    state.say = "Reading the screen";
    Calls calls;
    GuideBubble bubble(state, "Zephle", &clock);
    listen(bubble, calls);
    bubble.show();
    EXPECT_EQ(bubble.waitingLine(), "0s \u00B7 Reading the screen");
    // 2500 ms is shown as "2s": the line counts whole seconds and does not round up.
    clock.advance(2500);
    // The line's own once-a-second redraw, which a loaded machine runs late.
    (void)QTest::qWaitFor([&] { return bubble.waitingLine() == "2s \u00B7 Reading the screen"; }, 10000);
    // The result of the wait is dropped on purpose; this check repeats the condition and prints
    // the actual line if it never came true.
    EXPECT_EQ(bubble.waitingLine(), "2s \u00B7 Reading the screen");
    EXPECT_TRUE(buttons(bubble).isEmpty());

    state.say = "All done.";
    state.publish(&GuideState::phase, P::done);
    EXPECT_EQ(buttons(bubble), QStringList{"Close"});
    EXPECT_TRUE(bubble.findChild<QWidget*>("guideDone")->isVisibleTo(&bubble));
    state.say = "There's no app in front to guide.";
    state.publish(&GuideState::phase, P::failed);
    EXPECT_EQ(buttons(bubble), (QStringList{"Try again", "Close"}));
    QPushButton* again = nullptr;
    for (QPushButton* b : bubble.findChildren<QPushButton*>())
        if (b->isVisibleTo(&bubble) && b->text() == "Try again")
            again = b;
    ASSERT_TRUE(again);
    QTest::mouseClick(again, Qt::LeftButton);
    // The listener only records the click, so it is the bubble itself that moved the phase on. The
    // Done button clicked next belongs to this showing panel.
    EXPECT_EQ(state.phase, P::showing);
    ASSERT_EQ(calls.looks.size(), 1u);
    EXPECT_TRUE(calls.looks[0]) << "no run yet";
    for (QPushButton* b : bubble.findChildren<QPushButton*>())
        if (b->isVisibleTo(&bubble) && b->text() == "Done")
            QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(calls.closed, 1);
    QTest::mouseClick(only<QToolButton>(bubble, "guideClose"), Qt::LeftButton);
    // Done and the corner close button send the same signal, so the count goes on from 1 to 2.
    EXPECT_EQ(calls.closed, 2);
    QTest::mouseClick(only<QToolButton>(bubble, "guideAsk"), Qt::LeftButton);
    EXPECT_EQ(calls.more, 1);

    // Folding: the pill counts what is left and unfolds on a click.
    state.steps = {step(1, K::click, "a", {}, true), step(2, K::click, "b"), step(3, K::click, "c")};
    QTest::mouseClick(only<QToolButton>(bubble, "guideFold"), Qt::LeftButton);
    EXPECT_TRUE(state.minimized);
    EXPECT_EQ(calls.shown, 1);
    // Three steps with the first one done leave 2.
    EXPECT_EQ(texts(bubble, "guidePillText"), QStringList{"Guide \u00B7 2 left"});
    QTest::mouseClick(only<QWidget>(bubble, "guidePill"), Qt::LeftButton);
    EXPECT_FALSE(state.minimized);
    EXPECT_EQ(calls.shown, 2);
}

TEST(GuideBubble, TheQuestionBoxSendsWhatWasTypedAndEscapeClosesIt)
{
    foundation::ManualClock clock;
    GuideState state(clock.nowMs());
    state.phase = P::looking;
    // Set before the phase allows questions: the box needs both moreOpen and a suitable phase, so
    // it stays hidden until the publish below.
    state.moreOpen = true;
    Calls calls;
    GuideBubble bubble(state, "Zephle", &clock);
    listen(bubble, calls);
    bubble.show();
    // The same field lives through all the phase changes in this test, so the pointer is fetched
    // once.
    QLineEdit* field = bubble.questionField();
    EXPECT_FALSE(field->isVisibleTo(&bubble)) << "no questions while looking";
    state.publish(&GuideState::phase, P::showing);
    ASSERT_TRUE(field->isVisibleTo(&bubble));
    EXPECT_EQ(field->placeholderText(), "Ask about a step, or say what you meant");
    auto* send = bubble.findChild<QWidget*>("guideQuestion")->findChild<QToolButton*>();
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClicks(field, "  ");
    // Two spaces count as nothing typed.
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClicks(field, "why this one?");
    // The state keeps the text exactly as typed, leading spaces included; blanks are disregarded
    // only when deciding whether the button is enabled.
    EXPECT_EQ(state.more, "  why this one?");
    EXPECT_TRUE(send->isEnabled());
    state.publish(&GuideState::answering, true);
    EXPECT_FALSE(send->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(calls.told, 1) << "Return still asks";
    state.publish(&GuideState::phase, P::done);
    EXPECT_EQ(field->placeholderText(), "Say what you meant");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(state.moreOpen);
    EXPECT_FALSE(field->isVisibleTo(&bubble));
    EXPECT_EQ(calls.told, 1);
}

// Counts visible guideSay labels, not steps. With mixedSteps() index 3 is step 5, because step 3
// has no such label. An index past the end gives null.
QLabel* shownSay(const QWidget& w, int i)
{
    QList<QLabel*> out;
    for (QLabel* l : w.findChildren<QLabel*>("guideSay"))
        if (l->isVisibleTo(&w))
            out << l;
    return out.value(i);
}

// Compares each channel on its own, limit included, and ignores alpha. With by = 40, a red of 200
// matches 160 but not 159.
bool near(const QColor& a, const QColor& b, int by = 40)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by
           && std::abs(a.blue() - b.blue()) <= by;
}

// The pixels of `img` (in points) whose colour is near `c`.
int count(const QImage& image, const QRect& points, const QColor& c, int by = 40)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const qreal r = image.devicePixelRatio();
    int n = 0;
    // Turns points into device pixels. QRect::bottom() is the last row inside, hence the + 1: a
    // rectangle with top 10 and height 10 has bottom 19, and at ratio 2 rows 20 to 39 are read.
    for (int y = int(points.top() * r); y < int((points.bottom() + 1) * r); ++y)
        for (int x = int(points.left() * r); x < int((points.right() + 1) * r); ++x)
            if (x < img.width() && y < img.height() && near(img.pixelColor(x, y), c, by))
                ++n;
    return n;
}

TEST(GuideBubble, TheDiscsAndWordsAreDrawnInTheirColoursAtBothRatiosLightAndDark)
{
    testshots::rerunAt(2);
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-guide-shots");
    for (const Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        // Set before the bubble is built, so it takes its colours from this scheme from the start.
        QApplication::setPalette(Palette::qpalette(scheme));
        foundation::ManualClock clock;
        GuideState state(clock.nowMs());
        state.goal = "Print the page";
        state.phase = P::showing;
        state.steps = mixedSteps();
        Calls calls;
        GuideBubble bubble(state, "Zephle", &clock);
        listen(bubble, calls);
        bubble.show();
        QCoreApplication::processEvents();
        const QImage shot = bubble.grab().toImage();
        // count() scales points by the image's own ratio, so the pixel checks below only mean
        // something at the ratio this run claims to test.
        EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), testshots::ratio());
        const QString name = QStringLiteral("guide-bubble-%1-x%2.png")
                                 .arg(scheme == Palette::Scheme::dark ? "dark" : "light")
                                 .arg(testshots::ratio());
        EXPECT_TRUE(shot.save(shots + u'/' + name));
        const QPalette pal = bubble.palette();
        const QList<StepDisc*> discs = shown<StepDisc>(bubble);
        ASSERT_EQ(discs.size(), 5);
        // Gives a disc's box in the bubble's coordinates, which are those of the shot, less 4
        // points on each side to keep the rim out. A disc of 20 by 20 points would leave 12 by 12.
        const auto discBox = [&](int i) {
            return QRect(discs[i]->mapTo(&bubble, QPoint(0, 0)), discs[i]->size()).adjusted(4, 4, -4, -4);
        };
        // Most of each disc's middle is its colour; the words in the step's colour beside it.
        EXPECT_GT(count(shot, discBox(0), Palette::blue().in(pal)), 100 * testshots::ratio()) << name.toStdString();
        // The bar doubles at ratio 2 while the number of pixels grows fourfold, so it is looser
        // there.
        EXPECT_GT(count(shot, discBox(1), Palette::red().in(pal)), 100 * testshots::ratio());
        EXPECT_GT(count(shot, discBox(4), Palette::gray().in(pal)), 100 * testshots::ratio());
        EXPECT_EQ(count(shot, discBox(0), Palette::red().in(pal)), 0);
        QLabel* first = texts(bubble, "guideSay").isEmpty() ? nullptr : shownSay(bubble, 0);
        ASSERT_TRUE(first);
        const QRect words(first->mapTo(&bubble, QPoint(0, 0)), first->size());
        EXPECT_GT(count(shot, words, Palette::blue().in(pal)), 10);
        // The struck line of the done typing step is red across its grey words.
        QLabel* done = shownSay(bubble, 3);
        const QRect doneWords(done->mapTo(&bubble, QPoint(0, 0)), done->size());
        // A tolerance of 50 instead of the usual 40 also counts pixels of the thin line that are
        // somewhat further from the full red.
        EXPECT_GT(count(shot, doneWords, Palette::red().in(pal), 50), 20 * testshots::ratio());
    }
    // The palette belongs to the whole application, so later tests in this process would otherwise
    // start out dark.
    QApplication::setPalette(Palette::qpalette(Palette::Scheme::light));
}

TEST(GuideAskView, TheGoalFieldTakesTheKeyboardGrowsAndStartsOrLeaves)
{
    foundation::ManualClock clock;
    GuideState state(clock.nowMs());
    int begun = 0, closed = 0;
    GuideAskView view(state, "Safari", "Zephle");
    QObject::connect(&view, &GuideAskView::begun, [&] { ++begun; });
    QObject::connect(&view, &GuideAskView::cancelled, [&] { ++closed; });
    view.show();
    // A widget has the keyboard focus only while its window is the active one, so the hasFocus()
    // check below needs this.
    QApplication::setActiveWindow(&view);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.width(), GuideAskView::cardWidth);
    EXPECT_TRUE(view.field()->hasFocus()) << "the cursor is in the field without a click";
    EXPECT_EQ(view.field()->placeholderText(), "What do you want to do in Safari?");
    EXPECT_EQ(view.findChild<QLabel*>("guideAskCaption")->text(),
              "Zephle numbers every step on the screen. You do the clicking. Esc to cancel.");
    const int oneLine = view.field()->height();
    QTest::keyClicks(view.field(), "print this page");
    EXPECT_EQ(state.goal, "print this page");
    EXPECT_EQ(view.field()->height(), oneLine);
    // Shift+Return adds a line instead of starting. Twelve of them make 13 lines, more than the
    // field will grow to.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(view.field(), Qt::Key_Return, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    const int most = view.field()->height();
    // Eight lines less the one measured at first leave 7 line spacings.
    EXPECT_EQ(most - oneLine, 7 * QFontMetrics(view.field()->font()).lineSpacing()) << "at most eight lines";
    QTest::keyClick(view.field(), Qt::Key_Return);
    // Exactly 1 also shows that none of the twelve Shift+Returns started the guide.
    EXPECT_EQ(begun, 1);
    QTest::keyClick(view.field(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
}

} // namespace guide_bubble_test

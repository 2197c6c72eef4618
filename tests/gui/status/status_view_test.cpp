// The live status card as a person sees it: its lines for each state of the model, the rows'
// marks, titles and times, the session menu, its look at one and two pixels per point and in a
// dark appearance, the window's timer, and the render mode's picture and line.
#include "gui/status/status_view.h"
#include "base/status/status_reader.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/thinking_dots.h"
#include "gui/status/checks/status_windows.h"
#include "gui/status/status_row_view.h"
#include "gui/status/status_window.h"
#include "support/status_rig.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace lines;
using State = StatusRow::State;

// The card over a model published from `transcript`; `followed` gives it a session.
struct Card {
    // Declared before `view`, which is built on the rig's model: members are destroyed in reverse
    // order, so the view goes first.
    support::StatusRig rig;
    Transcript t;
    std::unique_ptr<StatusView> view;

    explicit Card(const QByteArray& transcript, bool followed = true)
    {
        t.append(transcript);
        if (followed)
            rig.model.setSession(StatusSession{"s", "My session", t.path, ""});
        // The file is read here and published by hand, so the model has its rows without a watch
        // or a timer. The view is built only afterwards, over a model that is already filled.
        StatusReader reader(t.path);
        reader.update();
        rig.model.publish(reader);
        view = std::make_unique<StatusView>(rig.model);
        // Laid out as on screen, without reaching it.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
    }
};

// Asks whether the widget itself is hidden within its parent, whatever the state of the window
// around it.
bool statusShown(const QWidget* w) { return w->isVisibleTo(w->parentWidget()); }

QByteArray todoList(const QList<std::pair<QString, QString>>& items, const QString& stamp)
{
    QJsonArray list;
    for (const auto& [content, status] : items)
        list.append(QJsonObject{{"content", content}, {"status", status}});
    return call("TodoWrite", "t", {{"todos", list}}, stamp);
}

// Each step gets its result at the same stamp as its call, so all n are done after 0 seconds. Step
// i has the id "c" + i and the command "s" + i, at second i.
QByteArray manySteps(int n)
{
    QByteArray out;
    for (int i = 1; i <= n; ++i)
        out += call("Bash", QString("c%1").arg(i), {{"command", QString("s%1").arg(i)}}, at(i))
               + result(QString("c%1").arg(i), false, at(i));
    return out;
}

TEST(StatusView, LinesForEachState)
{
    // Where an optional is empty, the label must be hidden, not merely blank. The last case shows
    // the limit on rows: of 13 steps the newest 12 are rows, and the one left over is counted in
    // the "earlier" line.
    const struct {
        const char* name;
        QByteArray transcript;
        bool followed;
        QString picker;
        std::optional<QString> ask;
        QString column;
        std::optional<QString> earlier;
        std::optional<QString> empty;
        QString footnote;
        int rows;
    } cases[] = {
        {"nothing followed", "", false, "Pick a session", std::nullopt, "Step", std::nullopt,
         "No Claude Code session found.", "No task list in this session: these are its steps this turn, live.", 0},
        {"followed, nothing yet", "", true, "My session", std::nullopt, "Step", std::nullopt, "Nothing yet this turn.",
         "No task list in this session: these are its steps this turn, live.", 0},
        {"a task list", prompt("plan it", at(0)) + todoList({{"a", "pending"}, {"b", "completed"}}, at(1)), true,
         "My session", "plan it", "Task", std::nullopt, std::nullopt, "Its task list, live.", 2},
        {"13 steps", prompt("go", at(0)) + manySteps(13), true, "My session", "go", "Step", "1 earlier steps done",
         std::nullopt, "No task list in this session: these are its steps this turn, live.", 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Card card(c.transcript, c.followed);
        const StatusView& v = *card.view;
        EXPECT_EQ(v.picker()->text(), c.picker);
        EXPECT_EQ(statusShown(v.askLabel()), c.ask.has_value());
        if (c.ask) {
            EXPECT_EQ(v.askLabel()->full(), *c.ask);
        }
        EXPECT_EQ(v.columnLabel()->text(), c.column);
        EXPECT_EQ(statusShown(v.earlierLabel()), c.earlier.has_value());
        if (c.earlier) {
            EXPECT_EQ(v.earlierLabel()->text(), *c.earlier);
        }
        EXPECT_EQ(statusShown(v.emptyLabel()), c.empty.has_value());
        if (c.empty) {
            EXPECT_EQ(v.emptyLabel()->text(), *c.empty);
        }
        EXPECT_EQ(v.footnoteLabel()->text(), c.footnote);
        EXPECT_EQ(v.rowViews().size(), c.rows);
        EXPECT_EQ(v.findChild<QLabel*>("statusColumn")->text(), "Status");
    }
}

// Five calls cover the kinds of row: "w" has no result, "d" ends well after 3 seconds, "f" fails
// at once, "n" has no stamp, and "l" is running with a very long title.
TEST(StatusView, Rows)
{
    const QString longTitle = QString("a title that goes on ").repeated(12);
    Card card(call("Bash", "w", {{"command", "make"}}, at(0)) + call("Bash", "d", {{"command", "test"}}, at(0))
              + result("d", false, at(3)) + call("Bash", "f", {{"command", "lint"}}, at(3)) + result("f", true, at(3))
              + call("Bash", "n", {{"command", "x"}}, "") + call("Bash", "l", {{"description", longTitle}}, at(3)));
    // At second 61, "w", begun at 0, has run 1m 1s and "l", begun at 3, has run 58s. "n" has no
    // start to count from, so its text has no time. The finished rows keep the time between call
    // and result.
    card.rig.clock.set(QDateTime::fromString(at(61), Qt::ISODateWithMs).toMSecsSinceEpoch());
    // Read and published again because the card was first filled before the clock was set; the row
    // views are fetched only after this.
    card.rig.model.publish([&] {
        StatusReader r(card.t.path);
        r.update();
        return r;
    }());
    const auto& rows = card.view->rowViews();
    ASSERT_EQ(rows.size(), 5);
    const QColor ink = StatusView::ink(), dim = StatusView::ink(0.5);
    struct Expect {
        QString state;
        const char* mark; // "dots" or the symbol's name
        bool struck;
        QColor color;
    };
    const Expect expected[] = {
        {"working · 1m 1s", "dots", false, ink},
        {"done · 3s", "symbol:checkmark.circle.fill", true, dim},
        {"failed · 0s", "symbol:xmark.circle.fill", false, ink},
        {"working", "dots", false, ink},
        {"working · 58s", "dots", false, ink},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i]->stateLabel()->text(), expected[i].state);
        // The dots are known by their type, since they are a widget of their own; the other marks
        // are known by the symbol's name, kept as the object name.
        if (QString(expected[i].mark) == "dots")
            EXPECT_NE(dynamic_cast<const ThinkingDots*>(rows[i]->mark()), nullptr);
        else
            EXPECT_EQ(rows[i]->mark()->objectName(), expected[i].mark);
        EXPECT_EQ(rows[i]->title()->font().strikeOut(), expected[i].struck);
        EXPECT_EQ(rows[i]->title()->palette().color(QPalette::WindowText), expected[i].color);
    }
    // A title of many lines keeps to two; the state text stays at the trailing edge.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const FittedLabel* title = rows[4]->title();
    // The 2 extra pixels are slack for rounding; a third line would need a whole line spacing
    // more.
    EXPECT_LE(title->height(), title->fontMetrics().lineSpacing() * 2 + 2);
    // QRect::right() is the last column inside the rectangle, so a label that touches the row's
    // edge ends at width - 1.
    EXPECT_EQ(rows[4]->stateLabel()->geometry().right(), rows[4]->width() - 1);

    // A second with nothing new moves the running rows' time on.
    card.rig.model.watch(StatusSession{"s", "My session", card.t.path, ""});
    // The card was filled by hand up to here, so the model must first watch the file and finish
    // its first read before a second can pass. The clock then goes from 61 to 62.
    card.rig.finishFirstRead();
    card.rig.second();
    EXPECT_EQ(card.view->rowViews()[0]->stateLabel()->text(), "working · 1m 2s");
}

TEST(StatusView, ATaskToDoAndAStoppedOne)
{
    Card card(todoList({{"later", "pending"}, {"now", "in_progress"}}, at(0)));
    // 400 seconds after the last entry the task in progress counts as stopped. Its time reads 0s,
    // not 400s, so the silence since that entry is not counted as work.
    card.rig.clock.set(QDateTime::fromString(at(400), Qt::ISODateWithMs).toMSecsSinceEpoch());
    StatusReader r(card.t.path);
    r.update();
    card.rig.model.publish(r);
    const auto& rows = card.view->rowViews();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->stateLabel()->text(), "to do");
    EXPECT_EQ(rows[0]->mark()->objectName(), "symbol:circle");
    EXPECT_EQ(rows[1]->stateLabel()->text(), "stopped · 0s");
    EXPECT_EQ(rows[1]->mark()->objectName(), "symbol:pause.circle");
}

TEST(StatusView, RowsOfOneIdAreShownByPosition)
{
    // "a" keeps the row it had at position 0 while a new item takes position 0: two rows "0".
    Card card(todoList({{"a", "completed"}}, at(0)) + todoList({{"new", "in_progress"}, {"a", "completed"}}, at(0)));
    ASSERT_EQ(card.rig.model.rows().size(), 2);
    // Makes sure the case is really there: with two different ids, the checks below would pass
    // without testing anything about position.
    ASSERT_EQ(card.rig.model.rows()[0].id, card.rig.model.rows()[1].id);
    const auto& rows = card.view->rowViews();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->title()->full(), "new");
    EXPECT_EQ(rows[0]->stateLabel()->text(), "working · 0s");
    EXPECT_EQ(rows[1]->title()->full(), "a");
    EXPECT_EQ(rows[1]->stateLabel()->text(), "done · 0s");
    EXPECT_LT(rows[0]->y(), rows[1]->y());
}

TEST(StatusView, TheSessionMenu)
{
    Card card("", false);
    EXPECT_TRUE(card.view->menu()->actions().isEmpty()) << "no sessions, an empty menu";
    const QList<StatusSession> sessions{{"a", "First & best", "/t/a.jsonl", ""}, {"b", "Second", "/t/b.jsonl", ""}};
    // The view already exists, so its menu has to follow the change in the model.
    card.rig.model.setSessions(sessions);
    const QList<QAction*> items = card.view->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    // Qt menus take a single "&" for a mnemonic, so the title's own one must be doubled to be
    // shown.
    EXPECT_EQ(items[0]->text(), "First && best");
    EXPECT_EQ(items[1]->text(), "Second");
    items[1]->trigger();
    EXPECT_EQ(card.rig.model.session(), sessions[1]);
    // Choosing a session must hand off exactly one piece of work; a second entry would mean that
    // the session was watched twice.
    EXPECT_EQ(card.rig.offloaded.size(), 1u) << "one watch";
    EXPECT_EQ(card.view->picker()->text(), "Second");
}

// Takes a place in points and scales it to pixels, cutting off the fraction: 0.5 is pixel 0 at a
// ratio of 1 and pixel 1 at a ratio of 2.
QColor pixelAt(const QImage& image, QPointF points)
{
    return QColor(image.pixel(int(points.x() * image.devicePixelRatio()), int(points.y() * image.devicePixelRatio())));
}

// Compares channel by channel, because blending and rounding may move each by a step or two; alpha
// is ignored.
bool near(const QColor& a, const QColor& b, int slack = 2)
{
    return std::abs(a.red() - b.red()) <= slack && std::abs(a.green() - b.green()) <= slack
           && std::abs(a.blue() - b.blue()) <= slack;
}

// The darkest pixel of a widget's area in the picture.
int darkest(const QImage& image, const QRect& area)
{
    // An empty area gives 255. QRect's bottom and right are inclusive, hence the + 1: top 10 and
    // bottom 14 at a ratio of 2 cover the pixel rows 20 to 29. The area must lie inside the
    // picture.
    int low = 255;
    const qreal r = image.devicePixelRatio();
    for (int y = int(area.top() * r); y < int((area.bottom() + 1) * r); ++y)
        for (int x = int(area.left() * r); x < int((area.right() + 1) * r); ++x)
            low = std::min(low, qGray(image.pixel(x, y)));
    return low;
}

TEST(StatusView, ThePictureAtOneAndTwoPixelsPerPoint)
{
    Card card(prompt("go", at(0)) + manySteps(2));
    const QColor paper = StatusView::paper();
    for (const qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const QImage image = StatusWindows::picture(*card.view, dpr);
        EXPECT_EQ(image.width(), int(StatusView::cardWidth * dpr));
        EXPECT_EQ(image.height(), int(card.view->height() * dpr));
        // Paper to every edge.
        EXPECT_TRUE(near(pixelAt(image, {0.5, 0.5}), paper));
        // Half a point in from the far corner is the last pixel at either ratio: for a width W, W
        // - 1 at 1 and 2W - 1 at 2.
        EXPECT_TRUE(near(pixelAt(image, {StatusView::cardWidth - 0.5, card.view->height() - 0.5}), paper));
        // The divider: the ink at 0.2 over the paper, across the card's width inside its padding.
        const QWidget* divider = card.view->findChild<QWidget*>("divider");
        const QPointF mid(StatusView::cardWidth / 2.0, divider->y() + 0.5);
        const QColor hair = pixelAt(image, mid);
        // The expected colour is about 214, 205, 129 in whole channels; the slack of 3 allows for
        // rounding in the blend.
        EXPECT_TRUE(near(hair, QColor::fromRgbF(0.84, 0.802, 0.506), 3)) << hair.name().toStdString();
        EXPECT_TRUE(near(pixelAt(image, {7, divider->y() + 0.5}), paper)) << "the padding stays paper";
        // Text is drawn in ink: the header and the rows' titles hold dark pixels, the paper none.
        EXPECT_LT(darkest(image, card.view->columnLabel()->geometry()), 120);
        // A title's geometry is in its row's coordinates, so the row's position is added to reach
        // the card's.
        const QRect title = card.view->rowViews()[0]->title()->geometry().translated(card.view->rowViews()[0]->pos());
        // The limit is looser than the header's 120 because both steps are done, and a done row's
        // title is drawn in the ink at half strength.
        EXPECT_LT(darkest(image, title), 180);
    }
}

TEST(StatusView, AnAskLongerThanItsTwoLinesEndsInAnEllipsis)
{
    const QString ask = QStringLiteral("Please look at the login page once more, the button still moves when the "
                                       "banner shows, and then check the footer links, the cookie text and the "
                                       "spacing under the logo on small screens");
    Card card(prompt(ask, at(0)) + manySteps(1));
    const FittedLabel* label = card.view->askLabel();
    // The ask is cut to 140 characters before any fitting, so the label's full text is already
    // shorter than the prompt; the ellipsis comes from fitting it into two lines.
    EXPECT_EQ(label->full(), ask.left(140));
    const QStringList shownLines = label->text().split(u'\n');
    ASSERT_EQ(shownLines.size(), 2) << label->text().toStdString();
    EXPECT_TRUE(shownLines.last().endsWith(QStringLiteral("…"))) << label->text().toStdString();
    // Both lines fit the box, whole: nothing of a third line is cut through at its bottom.
    for (const QString& line : shownLines)
        EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width());
    EXPECT_LE(label->heightForWidth(label->width()), label->maximumHeight());
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    for (const qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const QImage image = StatusWindows::picture(*card.view, dpr);
        // No line is cut through by the box's bottom edge.
        const QRect box = label->geometry();
        // Looks at the last line of points in the label's box. Letters cut off there would leave
        // dark pixels, while bare paper stays above 200.
        EXPECT_GT(darkest(image, QRect(box.left(), box.bottom(), box.width(), 1)), 200);
    }
}

TEST(StatusView, ADarkAppearanceKeepsTheLightCard)
{
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow. The inner block destroys the card before that.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    dark.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    dark.setColor(QPalette::Button, QColor(40, 40, 40));
    QApplication::setPalette(dark);
    {
        Card card("", false);
        const QImage image = StatusWindows::picture(*card.view, 1.0);
        EXPECT_TRUE(near(pixelAt(image, {1, 1}), StatusView::paper()));
        EXPECT_EQ(card.view->picker()->palette().color(QPalette::ButtonText), StatusView::ink());
        EXPECT_LT(darkest(image, card.view->emptyLabel()->geometry()), 150) << "dark words on the paper";
    }
    QApplication::setPalette(before);
}

TEST(StatusView, ThinkingDotsPulseInTurn)
{
    // The cases fit 0.65 + 0.35 * sin(4t - 2.1 * dot): the opacity swings between 0.3 and 1.0, and
    // each dot runs 2.1 radians behind the one before. Dot 1 peaks where 4t - 2.1 is a quarter
    // turn, at t = 2.1 / 4 + pi / 8.
    const struct {
        int dot;
        double t;
        double opacity;
    } cases[] = {
        {0, 0.0, 0.65},
        {0, M_PI / 8, 1.0},
        {0, 3 * M_PI / 8, 0.3},
        {1, 2.1 / 4 + M_PI / 8, 1.0},
        {2, 4.2 / 4 + M_PI / 8, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(ThinkingDots::opacity(c.dot, c.t), c.opacity, 1e-9) << c.dot << " at " << c.t;
    ThinkingDots dots;
    EXPECT_EQ(dots.sizeHint(), QSize(26, 6));
    EXPECT_FALSE(dots.animating());
    dots.show();
    EXPECT_TRUE(dots.animating());
    dots.hide();
    EXPECT_FALSE(dots.animating()) << "no redraws off screen";
}

TEST(StatusWindow, ClosingEndsTheTimer)
{
    support::StatusRig rig;
    Transcript t;
    t.append(prompt("go", at(0)) + manySteps(1));
    int asked = 0;
    StatusWindow::Env env;
    env.model = rig.deps();
    env.sessions = [&](QObject*, std::function<void(const QList<StatusSession>&)> done) {
        ++asked;
        // Answers at once, inside the call, so the menu is already filled when show() returns.
        done({{"s", "Session", t.path, ""}});
    };
    StatusWindow window(env);
    window.show();
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(window.view().menu()->actions().size(), 1);
    window.view().menu()->actions()[0]->trigger();
    rig.finishFirstRead();
    EXPECT_TRUE(window.model().following());
    // Following keeps exactly one timer waiting; closing the window must bring this back to 0.
    EXPECT_EQ(rig.scheduler.pending(), 1u);
    EXPECT_EQ(window.model().rows().size(), 1);

    window.close();
    EXPECT_FALSE(window.model().following());
    EXPECT_EQ(rig.scheduler.pending(), 0u);
    // Five seconds pass with the window closed: a timer left running would have raised the tick
    // above 0.
    rig.scheduler.advance(5000);
    EXPECT_EQ(window.model().tick(), 0u);

    // Opened again: the sessions are asked afresh and the session is followed again.
    window.show();
    EXPECT_EQ(asked, 2);
    // Nothing was chosen in the menu this time, so the window must have kept the session from
    // before it was closed.
    EXPECT_TRUE(window.model().following());
    rig.finishFirstRead();
    rig.second();
    EXPECT_EQ(window.model().tick(), 1u);
    window.close();
}

TEST(StatusWindows, RenderWritesTheCardAndSaysWhatItShows)
{
    QTemporaryDir dir;
    const QString transcript = dir.filePath("0123456789abcdef.jsonl");
    {
        Transcript t;
        t.append(prompt("fix the login page", at(0)) + manySteps(30)
                 + call("Bash", "last", {{"command", "still running"}}, at(40)));
        // Copied because the test needs the transcript under a name of its own in `dir`, after `t`
        // has gone out of scope.
        ASSERT_TRUE(QFile::copy(t.path, transcript));
    }
    // Five seconds after the last call, so that the call without a result still counts as running.
    const foundation::ManualClock clock(QDateTime::fromString(at(45), Qt::ISODateWithMs).toMSecsSinceEpoch());
    const QString out = dir.filePath("card.png");
    QFile stale(out);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // These bytes are not a picture, so the image below loads only if render replaced them.
    stale.write("old");
    stale.close();
    const StatusWindows::Rendered r = StatusWindows::render(transcript, out, clock);
    // 30 finished steps and one running make 31; the newest 12 are shown, which are the running
    // one and 11 done.
    EXPECT_EQ(r.summary, "steps this turn: 12 rows, 11 done; ask: fix the login page");
    EXPECT_TRUE(r.written);
    const QImage image(out);
    ASSERT_FALSE(image.isNull()) << "the old file was replaced by the picture";
    EXPECT_EQ(image.width(), StatusView::cardWidth);
    EXPECT_TRUE(near(QColor(image.pixel(1, 1)), StatusView::paper()));

    // A missing transcript draws the empty card.
    const StatusWindows::Rendered missing = StatusWindows::render(dir.filePath("none.jsonl"), out, clock);
    EXPECT_EQ(missing.summary, "steps this turn: 0 rows, 0 done; ask: ");
    EXPECT_TRUE(missing.written);

    // A place that cannot be written: said, and nothing is there.
    const QString nowhere = dir.filePath("no/such/folder/card.png");
    const StatusWindows::Rendered failed = StatusWindows::render(transcript, nowhere, clock);
    EXPECT_FALSE(failed.written);
    // The summary tells what the card shows, so it is the same whether or not the file could be
    // written; only `written` reports the failure.
    EXPECT_EQ(failed.summary, r.summary);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

} // namespace

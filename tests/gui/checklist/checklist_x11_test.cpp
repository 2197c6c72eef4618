// The board on a real X display with a window manager: cards dragged between columns by real
// pointer input (a press, moves, a release through XTest) move their rows in the engine's store
// by the board's rules, and the board shows the engine's next answer. CTest's checklist_x11
// runs it under xvfb-run with openbox; elsewhere it skips.
#include "checklist_window_rig.h"
#include "gui/checklist/checklist_board.h"
#include "gui/checklist/checklist_column.h"
#include "support/x11_app.h"
#include "support/x11_session.h"

#include <QWindow>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace checklistwindowtest;

namespace {
class ChecklistX11 : public x11test::Test {};

// A real press at `from`, a move to `to` in steps, and the release, on the root's coordinates.
// The pointer is driven from a thread of its own while this one runs the event loop: once the
// drag has begun, the toolkit holds the GUI thread in its drag loop until the release.
void checklistDrag(QPoint from, QPoint to)
{
    std::atomic<bool> done = false;
    std::thread hand([from, to, &done] {
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        xcb_connection_t* c = x->xcb();
        auto motion = [&](QPoint p) {
            xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x->root(), qint16(p.x()), qint16(p.y()), 0);
            xcb_flush(c);
        };
        auto button = [&](uint8_t type) {
            xcb_test_fake_input(c, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(c);
        };
        motion(from);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        button(XCB_BUTTON_PRESS);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (int i = 1; i <= 20; ++i) {
            motion(from + (to - from) * i / 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        button(XCB_BUTTON_RELEASE);
        done = true;
    });
    x11test::waitFor([&] { return done.load(); }, 10000);
    hand.join();
    x11test::pause(200);
}

// The centre of a row's card on the root.
QPoint checklistCard(ChecklistBoard* board, const QString& list, qint64 id)
{
    ChecklistColumn* c = board->column(list);
    const QRect r = c ? c->cardRect(id) : QRect();
    EXPECT_FALSE(r.isEmpty()) << "#" << id << " in " << list.toStdString();
    return c->cards()->viewport()->mapToGlobal(r.center());
}

// A point low in a column, below its cards.
QPoint checklistColumnFoot(ChecklistBoard* board, const QString& list)
{
    ChecklistColumn* c = board->column(list);
    return c->mapToGlobal(QPoint(c->width() / 2, c->height() - 40));
}

} // namespace

TEST_F(ChecklistX11, CardsDraggedBetweenColumnsMoveTheirRowsInTheStore)
{
    WindowRig rig({ChecklistRig::row(1, "backlog", {{"text", "Track the parcel"}}),
                   ChecklistRig::row(2, "now", {{"text", "Print the label"}}),
                   ChecklistRig::row(3, "now", {{"text", "Book the pickup"}})},
                  QStringLiteral("board"));
    QWidget* win = rig.window.get();
    // A loaded machine may take a while to map the first window under a fresh window manager.
    ASSERT_TRUE(x11test::waitFor([&] { return win->windowHandle() && win->windowHandle()->isExposed(); }, 30000));
    win->raise();
    win->activateWindow();
    // The drags aim at the cards where Qt places them: once the window is active and the window
    // manager has done moving it.
    x11test::waitFor([&] { return win->isActiveWindow(); });
    x11test::settled([&] { return win->geometry(); }, 500);
    ChecklistBoard* board = rig.view->boardView();
    ASSERT_TRUE(board->isVisible());

    // Backlog to Now: the row is accepted into Now.
    checklistDrag(checklistCard(board, "backlog", 1), checklistColumnFoot(board, "now"));
    ASSERT_TRUE(x11test::waitFor([&] { return rig.storedRow(1).value("list").toString() == "now"; }, 15000))
        << "the drop accepted #1 into Now";
    ASSERT_TRUE(x11test::waitFor([&] { return board->column("now")->cardRect(1).isValid(); }, 15000))
        << "the board shows the engine's next answer";
    EXPECT_TRUE(rig.storedRow(1).contains("accepted"));
    EXPECT_EQ(board->column("backlog")->count()->text(), "0");
    EXPECT_EQ(board->column("now")->count()->text(), "3");

    // Now to Detours: moved.
    checklistDrag(checklistCard(board, "now", 2), checklistColumnFoot(board, "detours"));
    ASSERT_TRUE(x11test::waitFor([&] { return rig.storedRow(2).value("list").toString() == "detours"; }, 15000));

    // Now to Done: marked done, with its finishing time.
    checklistDrag(checklistCard(board, "now", 3), checklistColumnFoot(board, "done"));
    ASSERT_TRUE(x11test::waitFor([&] { return rig.storedRow(3).value("list").toString() == "done"; }, 15000));
    EXPECT_TRUE(rig.storedRow(3).contains("finished"));
    ASSERT_TRUE(x11test::waitFor([&] { return board->column("done")->cardRect(3).isValid(); }, 15000));

    // A card dropped on its own column runs nothing.
    ASSERT_TRUE(rig.settle());
    const qsizetype calls = rig.engine.calls().size();
    checklistDrag(checklistCard(board, "done", 3), checklistColumnFoot(board, "done"));
    x11test::pause(800);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(rig.engine.calls().size(), calls);
    EXPECT_EQ(rig.storedRow(3).value("list").toString(), "done");
}

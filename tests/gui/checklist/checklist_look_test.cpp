// The checklist window as drawn, in both schemes at device pixel ratios 1 and 2, with the
// pictures kept (ZEPHLE_LOOK_SHOTS): the table's state tags in their colours, the board's
// columns on their ground with the picked card outlined in the accent, and the practice run's
// current step lit. A click on a card picks it and moves the outline.
#include "base/checklist/checklist_view.h"
#include "base/checklist/workflow_mock.h"
#include "base/look/palette.h"
#include "checklist_window_rig.h"
#include "gui/checklist/checklist_board.h"
#include "gui/checklist/checklist_card_delegate.h"
#include "gui/checklist/checklist_column.h"
#include "gui/checklist/checklist_column_model.h"
#include "gui/checklist/checklist_detail.h"
#include "gui/checklist/workflow_view.h"
#include "support/picture_ground.h"
#include "support/shots.h"

#include <QLabel>

using namespace checklistwindowtest;

namespace {

class ChecklistLook : public ::testing::Test {
protected:
    void SetUp() override { saved_ = QGuiApplication::palette(); }
    void TearDown() override { QGuiApplication::setPalette(saved_); }
    QString shots() { return testshots::folder(shotsDir_.path()); }

private:
    QPalette saved_;
    QTemporaryDir shotsDir_;
};

QJsonArray lookRows()
{
    return {ChecklistRig::row(1, "now", {{"text", "Print the label"}, {"started", "2026-12-15T09:00:00Z"}}),
            ChecklistRig::row(2, "now", {{"text", "Book the pickup"}, {"estimate", 90}}),
            ChecklistRig::row(3, "detours", {{"text", "Find a bigger box"}}),
            ChecklistRig::row(4, "backlog",
                              {{"text", "Track the parcel"},
                               {"about", "From the carrier's page, every morning, until it arrives at the door; "
                                         "then tell the neighbour, who said she would be in all week long."}}),
            ChecklistRig::row(5, "done",
                              {{"text", "Weigh it"},
                               {"accepted", "2026-12-15T09:00:00Z"},
                               {"finished", "2026-12-15T10:30:00Z"},
                               {"proof", "scale photo"}}),
            ChecklistRig::row(6, "dropped", {{"text", "Gift wrap"}, {"why", "Not a gift"}})};
}

// How many pixels of `area` in `img` are within `by` of `colour`.
int lookCount(const QImage& img, const QRect& area, const QColor& colour, int by = 60)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < by)
                ++n;
        }
    return n;
}

// A widget's rectangle in the window's picture, in the picture's pixels.
QRect lookIn(QWidget* w, QWidget* window, const QRect& local = {})
{
    const qreal r = testshots::ratio();
    const QRect box = local.isNull() ? w->rect() : local;
    const QPoint at = w->mapTo(window, box.topLeft());
    return QRect(QPoint(qRound(at.x() * r), qRound(at.y() * r)), box.size() * r);
}

const char* lookName(Palette::Scheme s) { return s == Palette::Scheme::dark ? "dark" : "light"; }

} // namespace

TEST_F(ChecklistLook, TheTableTheBoardAndThePracticeRunAreDrawnInBothSchemesAtBothRatios)
{
    testshots::rerunAt(2);
    for (const Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        QGuiApplication::setPalette(Palette::qpalette(scheme));
        WindowRig rig(lookRows());
        QWidget* win = rig.window.get();
        const QPalette pal = win->palette();
        EXPECT_EQ(Palette::schemeOf(pal), scheme);
        rig.clickLine(6);
        QCoreApplication::processEvents();

        // The table: each state tag in its colour, the detail beside it.
        QImage table = win->grab().toImage();
        EXPECT_NEAR(table.devicePixelRatio(), testshots::ratio(), 0.01);
        EXPECT_TRUE(table.save(
            shots() + QStringLiteral("/checklist-table-%1-x%2.png").arg(lookName(scheme)).arg(testshots::ratio())));
        const QColor window = pal.color(QPalette::Window);
        if (scheme == Palette::Scheme::dark)
            EXPECT_LT(window.lightness(), 100);
        else
            EXPECT_GT(window.lightness(), 180);
        auto tagCell = [&](qint64 id) {
            const int row = rig.table()->lineOf(id);
            return lookIn(rig.table()->viewport(), win,
                          rig.table()->visualRect(rig.table()->model()->index(row, ChecklistTableModel::state)));
        };
        // Tags are small words: a few pixels of each in its full colour, at either ratio.
        EXPECT_GE(lookCount(table, tagCell(1), Palette::blue().in(pal), 90), 3)
            << "Doing is blue, " << lookName(scheme);
        EXPECT_EQ(lookCount(table, tagCell(2), Palette::blue().in(pal), 40), 0) << "To do is not blue";
        EXPECT_GE(lookCount(table, tagCell(3), Palette::purple().in(pal), 90), 3) << "Detour is purple";
        EXPECT_GE(lookCount(table, tagCell(5), Palette::green().in(pal), 90), 3) << "Done is green";
        EXPECT_EQ(lookCount(table, tagCell(4), Palette::green().in(pal), 40), 0) << "Backlog is not green";
        const QRgb detailGround = testpictures::ground(table, lookIn(rig.view->detail(), win));
        EXPECT_FALSE(testshots::inkBox(table.copy(lookIn(rig.view->detail(), win)), detailGround).isEmpty())
            << "the detail pane shows the picked row";

        // The board: four columns on their ground, the picked card outlined in the accent.
        rig.view->segment("board")->click();
        QCoreApplication::processEvents();
        ChecklistBoard* board = rig.view->boardView();
        ASSERT_TRUE(board->isVisible());
        ASSERT_EQ(board->columns().size(), 4);
        ChecklistColumn* now = board->column("now");
        EXPECT_EQ(now->count()->text(), "2");
        EXPECT_EQ(board->column("done")->count()->text(), "1");
        rig.board().setPicked(std::nullopt);
        QCoreApplication::processEvents();
        const QRect card2 = now->cardRect(2);
        ASSERT_FALSE(card2.isEmpty());
        // A click on the card picks its row and outlines it.
        QTest::mouseClick(now->cards()->viewport(), Qt::LeftButton, {}, card2.center());
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.board().picked(), 2);
        QImage cards = win->grab().toImage();
        EXPECT_TRUE(cards.save(
            shots() + QStringLiteral("/checklist-board-%1-x%2.png").arg(lookName(scheme)).arg(testshots::ratio())));
        const QColor accent = pal.color(QPalette::Highlight);
        const QRect edge2 = lookIn(now->cards()->viewport(), win, QRect(card2.left(), card2.top() + 6, 3, 10));
        EXPECT_GT(lookCount(cards, edge2, accent, 90), 3) << "the picked card's outline is the accent";
        const QRect card1 = now->cardRect(1);
        const QRect edge1 = lookIn(now->cards()->viewport(), win, QRect(card1.left(), card1.top() + 6, 3, 10));
        EXPECT_EQ(lookCount(cards, edge1, accent, 60), 0) << "another card is not outlined";
        // The column stands on its own ground, apart from the window's.
        const QRgb column
            = testpictures::ground(cards, lookIn(now, win, QRect(2, now->height() - 12, now->width() - 4, 8)));
        EXPECT_NE(column, window.rgb());
        // Its card is filled with the window's background colour.
        const QRgb cardFill = testpictures::ground(
            cards, lookIn(now->cards()->viewport(), win, card2.adjusted(4, 4, -4, -ChecklistCardDelegate::gap - 4)));
        EXPECT_FALSE(testpictures::standsOut(cardFill, Palette::background().in(pal).rgb(), 30));
        // The "now" card with a start shows its tag in blue on the card.
        EXPECT_GT(lookCount(cards, lookIn(now->cards()->viewport(), win, card1), Palette::blue().in(pal)), 3);
        // The dropped row has no column.
        for (ChecklistColumn* c : board->columns())
            EXPECT_EQ(c->rows()->rowOf(6), -1);

        // The practice run: the first step lit.
        rig.view->segment("workflow")->click();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(rig.view->workflow()->isVisible());
        QImage flow = win->grab().toImage();
        EXPECT_TRUE(flow.save(
            shots() + QStringLiteral("/checklist-workflow-%1-x%2.png").arg(lookName(scheme)).arg(testshots::ratio())));
        QWidget* chip = rig.view->workflow()->findChild<QWidget*>("chip:0");
        QWidget* later = rig.view->workflow()->findChild<QWidget*>("chip:1");
        ASSERT_TRUE(chip && later);
        const QRect lit = lookIn(chip, win, QRect(1, chip->height() / 2 - 1, 6, 3));
        const QRect unlit = lookIn(later, win, QRect(1, later->height() / 2 - 1, 6, 3));
        const QRgb litGround = testpictures::ground(flow, lit);
        const QRgb unlitGround = testpictures::ground(flow, unlit);
        EXPECT_TRUE(testpictures::standsOut(litGround, unlitGround, 12)) << "the current chip has its capsule";
        EXPECT_GT(qBlue(litGround) - qRed(litGround), qBlue(unlitGround) - qRed(unlitGround))
            << "the capsule is tinted with the accent";
    }
}

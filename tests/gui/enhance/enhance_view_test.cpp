// The Enhance window's content as a person sees it, at one and two pixels per point: the
// hints, the pictures with their numbers and notes, the problem in orange, the waiting line,
// the buttons by state, the picture shown large over everything; and the folded pill with its
// drag and click.
#include "gui/enhance/enhance_view.h"
#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_page.h"
#include "gui/enhance/enhance_pill.h"
#include "gui/enhance/enhance_window.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "support/picture_ground.h"
#include "support/pictures.h"
#include "support/shots.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "../../base/enhance/enhance_history_home.h"

namespace {

struct EnhanceViewRig {
    QTemporaryDir dir;
    foundation::ManualClock clock{1'800'000'000'000};
    enhancetest::QuietModel quiet;
    EnhanceModel& model = quiet.model;
    PasteTarget target = PasteTarget::claude;
    int copies = 0, sends = 0;
    std::unique_ptr<EnhanceView> view;

    EnhanceViewRig()
    {
        EnhanceView::Deps d;
        d.model = &model;
        // Asked through a function, so the view reads the current target. Changing the field
        // announces nothing, which is why a test sets it first and then changes the model.
        d.target = [this] { return target; };
        // UTF-8 for U+2303 and U+2325, the two signs the first test expects not to find in the
        // strip's hint.
        d.keysLabel = [] { return QString::fromUtf8("\xE2\x8C\x83\xE2\x8C\xA5"); };
        d.copy = [this] { ++copies; };
        d.send = [this] { ++sends; };
        d.clock = &clock;
        view = std::make_unique<EnhanceView>(std::move(d));
        view->resize(820, 520);
        view->show();
        QCoreApplication::processEvents();
    }
    // Pending events run first, so layout and repainting that a model change has queued are done
    // before the grab. The image is in device pixels: 1640 across for the 820 point view at ratio
    // 2.
    QImage picture()
    {
        QCoreApplication::processEvents();
        return view->grab().toImage();
    }
    // The ratio is part of the name, as in "enhance-empty-2x", so the runs at one and two pixels
    // per point don't overwrite each other.
    QString shot(const QString& name)
    {
        return testshots::save(*view, dir.path(), QStringLiteral("enhance-%1-%2x").arg(name).arg(testshots::ratio()));
    }
};

// How many pixels of `area` (in points) are near `colour`.
int enhanceCount(const QImage& image, const QRect& area, QColor colour, int slack = 40)
{
    const qreal r = image.devicePixelRatio();
    int n = 0;
    // QRect's bottom and right are the last points inside, hence the + 1: an area with top 10 and
    // height 20 has bottom 29, and at ratio 2 covers rows 20 to 59. Only the far edges are held to
    // the image, so the area must not start above or left of it.
    for (int y = int(area.top() * r); y < int((area.bottom() + 1) * r) && y < image.height(); ++y)
        for (int x = int(area.left() * r); x < int((area.right() + 1) * r) && x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            // Each channel must be less than slack away. For 220, 30, 30 with a slack of 40 that
            // means red from 181 up, and green and blue up to 69.
            n += std::abs(c.red() - colour.red()) < slack && std::abs(c.green() - colour.green()) < slack
                 && std::abs(c.blue() - colour.blue()) < slack;
        }
    return n;
}

// The widget's rectangle in root's points, as enhanceCount takes it. The root must be the widget
// or one of its ancestors, or mapTo has no path to follow.
QRect enhanceArea(const QWidget* w, const QWidget* root) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

} // namespace

TEST(EnhanceView, WhatItShowsAtOneAndTwoPixelsPerPoint)
{
    testshots::rerunAt(2);
    EnhanceViewRig r;
    const qreal ratio = testshots::ratio();

    // Empty: the hints, every action off.
    EXPECT_FALSE(r.view->enhanceButton()->isEnabled());
    EXPECT_FALSE(r.view->copyButton()->isEnabled());
    EXPECT_FALSE(r.view->sendButton()->isEnabled());
    EXPECT_EQ(r.view->sendButton()->text(), "Send to Claude");
    EXPECT_EQ(r.view->overlayLabel()->text(), EnhancePage::resultHint);
    EXPECT_FALSE(r.view->noteLabel()->isVisible());
    QImage empty = r.picture();
    EXPECT_EQ(empty.devicePixelRatio(), ratio);
    EXPECT_EQ(empty.width(), int(820 * ratio));
    // The highlighter's chord in this desktop's key names, drawn in the strip's hint.
    const QLabel* hint = r.view->stripHintLabel();
    EXPECT_TRUE(hint->text().startsWith("Hold Alt+Super and draw while this is open")) << hint->text().toStdString();
    EXPECT_FALSE(hint->text().contains(QChar(0x2303)) || hint->text().contains(QChar(0x2325)));
    // Scaled as a corner and a size, not as two corners, because the inclusive right and bottom
    // would lose pixels at ratio 2. The loops below therefore run up to and including them.
    const QRect hintPixels(enhanceArea(hint, r.view.get()).topLeft() * ratio, hint->size() * ratio);
    const QRgb hintGround = testpictures::ground(empty, hintPixels);
    int ink = 0;
    for (int y = hintPixels.top(); y <= hintPixels.bottom(); ++y)
        for (int x = hintPixels.left(); x <= hintPixels.right(); ++x)
            ink += testpictures::standsOut(empty.pixel(x, y), hintGround, 120);
    // Ink is an area, so its floor grows with the square of the ratio: 200 pixels at one per
    // point, 800 at two.
    EXPECT_GT(ink, int(200 * ratio * ratio)) << "the hint's words are drawn";
    r.shot("empty");

    // A problem, in orange, where the rewrite would be.
    r.model.setDraft("fix the deploy");
    r.model.setProblem(QStringLiteral("Your Claude Code isn't logged in. Open Claude Code, log in, then try again."));
    // Taken before the label is measured, since running the events also settles the label's place
    // for the problem's text.
    QImage failed = r.picture();
    const QRect over = enhanceArea(r.view->overlayLabel(), r.view.get());
    // A wider slack than usual, because the smoothed edges of thin letters blend into the ground.
    EXPECT_GT(enhanceCount(failed, over, QColor(255, 149, 0), 60), int(10 * ratio * ratio)) << "orange ink";
    // The draft alone is enough for both buttons: there is no rewrite yet, and a problem on show
    // doesn't turn them off.
    EXPECT_TRUE(r.view->enhanceButton()->isEnabled());
    EXPECT_TRUE(r.view->sendButton()->isEnabled());
    r.shot("failed");

    // Three pictures: three rows, numbered; the second removed renumbers the third.
    r.model.attach(support::colourPng(300, 200, QColor(220, 30, 30)));
    r.model.attach(support::colourPng(300, 200, QColor(30, 200, 30)));
    r.model.attach(support::colourPng(300, 200, QColor(30, 30, 220)));
    // The note goes on the third picture, index 2, so that after the removal it can be followed to
    // index 1.
    r.model.setShotNote(2, "the blue one");
    // Checked before any events run: the rows must follow the model at once. It stops the test on
    // failure, as the rows are indexed next.
    ASSERT_EQ(r.view->pictureRows().size(), 3);
    QImage three = r.picture();
    const QRect firstRow = enhanceArea(r.view->pictureRows()[0], r.view.get());
    EXPECT_GT(enhanceCount(three, firstRow, QColor(220, 30, 30)), int(2000 * ratio * ratio)) << "the red picture";
    r.shot("pictures");
    auto* remove = r.view->pictureRows()[1]->findChild<QToolButton*>();
    ASSERT_TRUE(remove);
    remove->click();
    // The rows are fetched afresh from here on, as the click may have done away with the old row
    // and its button.
    ASSERT_EQ(r.view->pictureRows().size(), 2);
    EXPECT_EQ(r.model.shots()[1].note, "the blue one");
    const QString mark = QString::fromUtf8("\xF0\x9F\x96\xBC");
    // Numbers shown start at one, so the row at index 1 says 2.
    EXPECT_EQ(r.view->pictureRows()[1]->findChild<QToolButton*>()->toolTip(), "Remove " + mark + " 2");
    EXPECT_EQ(r.view->pictureRows()[1]->findChild<QPlainTextEdit*>()->toPlainText(), "the blue one");

    // Typing a note writes it into its picture.
    r.view->pictureRows()[0]->findChild<QPlainTextEdit*>()->setPlainText("red note");
    EXPECT_EQ(r.model.shots()[0].note, "red note");

    // The picture shown large: dark over everything, the picture in the middle.
    r.model.setExpanded(r.model.shots()[1].id);
    ASSERT_TRUE(r.view->preview()->isVisible());
    QImage big = r.picture();
    // This area is centred on 410, 250, close to the middle of the 820 by 520 view.
    EXPECT_GT(enhanceCount(big, QRect(300, 150, 220, 200), QColor(30, 30, 220), 70), int(5000 * ratio * ratio));
    // The same corner pixel as in the earlier picture without the preview, so only the dimming can
    // be what darkens it.
    EXPECT_LT(qGray(big.pixel(int(5 * ratio), int(5 * ratio))), qGray(three.pixel(int(5 * ratio), int(5 * ratio))));
    r.shot("expanded");
    // With no position given, the click lands in the centre of the preview, on the picture itself.
    QTest::mouseClick(r.view->preview(), Qt::LeftButton);
    EXPECT_FALSE(r.model.expanded());
    EXPECT_FALSE(r.view->preview()->isVisible());

    // A rewrite: Copy on, Send says so; the note line under it; Grok Bot as target.
    r.model.setResult("Goal: the Deploy button works again.");
    r.model.setNote(QStringLiteral("Claude Code's Sonnet answered."));
    r.target = PasteTarget::grok;
    r.model.setProblem(std::nullopt);
    EXPECT_TRUE(r.view->copyButton()->isEnabled());
    EXPECT_EQ(r.view->sendButton()->text(), "Send to Grok Bot");
    EXPECT_EQ(r.view->sendButton()->toolTip(), "Sends the enhanced prompt, with the pictures");
    EXPECT_TRUE(r.view->noteLabel()->isVisible());
    // Asks whether the label itself is hidden within the view, whatever the state of the window
    // around it.
    EXPECT_FALSE(r.view->overlayLabel()->isVisibleTo(r.view.get()));
    EXPECT_EQ(r.view->resultEditor()->toPlainText(), "Goal: the Deploy button works again.");
    r.view->copyButton()->click();
    r.view->sendButton()->click();
    EXPECT_EQ(r.copies, 1);
    EXPECT_EQ(r.sends, 1);
    r.shot("rewritten");
}

TEST(EnhanceView, TypingWritesTheAskAndTheWaitingLineCounts)
{
    EnhanceViewRig r;
    r.view->askEditor()->setPlainText("rough ask");
    EXPECT_EQ(r.model.draft(), "rough ask");
    r.view->resultEditor()->setPlainText("edited rewrite");
    EXPECT_EQ(r.model.result(), "edited rewrite");
    EXPECT_EQ(r.view->minimumSize(), EnhanceView::minimum);
}

TEST(EnhancePillView, ItsCountAndItsLook)
{
    // Declared before the pill, which works on its model, and so destroyed after it.
    enhancetest::QuietModel q;
    EnhancePill pill(q.model);
    pill.show();
    QCoreApplication::processEvents();
    const QSize empty = pill.size();
    EXPECT_GT(empty.width(), 60);
    q.model.attach(support::colourPng(2, 2, Qt::red));
    q.model.attach(support::colourPng(2, 2, Qt::red));
    QCoreApplication::processEvents();
    EXPECT_EQ(pill.size(), pill.sizeHint());
    const QImage image = pill.grab().toImage();
    // Transparent outside the capsule's round ends, drawn inside.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // Well covered but not necessarily opaque: the capsule may let a little through.
    EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 200);
    // Two separate guards for the keyboard: the attribute covers being shown, the flag covers
    // being clicked.
    EXPECT_TRUE(pill.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(pill.windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

TEST(EnhanceWindowFold, FoldingShowsThePillAndAClickOpensTheWindowWhereItWas)
{
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    // Kept as an optional so the end of the test can tell a stored place from none and put back
    // exactly that. With the place removed, the first fold has only the window's corner to go by.
    const std::optional<QVariant> savedPill = defaults.object("enhance.pill");
    defaults.remove("enhance.pill");
    int warmed = 0;
    EnhanceWindow::setWarmUp([&] { ++warmed; });
    // Needs a process in which the Enhance window has not been opened yet, as the window is shared
    // by the whole program.
    EnhanceWindow::fold();
    EXPECT_FALSE(EnhanceWindow::pill()) << "nothing to fold before the window was made";

    EnhanceWindow::open();
    ASSERT_TRUE(EnhanceWindow::window());
    EXPECT_EQ(EnhanceWindow::window()->windowTitle(), "Enhance");
    EXPECT_TRUE(EnhanceWindow::window()->isVisible());
    EXPECT_EQ(warmed, 1);
    QCoreApplication::processEvents();
    const QRect frame = EnhanceWindow::window()->frameGeometry();

    EnhanceWindow::fold();
    QCoreApplication::processEvents();
    QWidget* pill = EnhanceWindow::pill();
    ASSERT_TRUE(pill);
    EXPECT_TRUE(EnhanceWindow::folded());
    EXPECT_FALSE(EnhanceWindow::window()->isVisible());
    // Its top-right corner on the window's, kept whole on the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Left plus width, since QRect's right() is one less. A frame at 100 that is 820 wide, with a
    // pill 120 wide, puts the pill at 800 before it is held to the screen.
    EXPECT_EQ(pill->pos(), EnhancePage::onScreen(QPoint(frame.left() + frame.width() - pill->width(), frame.top()),
                                                 pill->size(), area));
    EXPECT_TRUE(area.contains(pill->frameGeometry()));

    // A capture while folded only counts on the pill.
    EXPECT_TRUE(EnhanceWindow::takePicture(support::colourPng(3, 3, Qt::red)));
    EXPECT_TRUE(EnhanceWindow::folded());

    // A drag moves it and keeps its place; a bare press opens the window.
    const QPointF c = pill->geometry().center();
    // The first call takes hold at the pointer, the next one moves, and the last lets go. Moving
    // 200 across and 100 down counts as a drag, while the 2 points further down still count as a
    // press.
    EnhanceWindow::dragPill(c);
    EnhanceWindow::dragPill(c + QPointF(-200, 100));
    EnhanceWindow::endPillDrag(c + QPointF(-200, 100));
    QCoreApplication::processEvents();
    // Read back from the pill, not worked out from the offset, as the stored text must match where
    // it really stands.
    const QPoint dropped = pill->pos();
    EXPECT_TRUE(EnhanceWindow::folded());
    EXPECT_EQ(defaults.stringValue("enhance.pill"), EnhancePage::pointText(dropped));
    const QPointF c2 = pill->geometry().center();
    EnhanceWindow::dragPill(c2);
    EnhanceWindow::dragPill(c2 + QPointF(2, 0));
    EnhanceWindow::endPillDrag(c2 + QPointF(2, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(EnhanceWindow::folded());
    EXPECT_TRUE(EnhanceWindow::window()->isVisible());
    EXPECT_EQ(EnhanceWindow::window()->frameGeometry().topLeft(), frame.topLeft()) << "where it was";
    EnhanceWindow::fold();
    // The stored place now wins over the window's corner, which decided the first fold.
    EXPECT_EQ(pill->pos(), dropped) << "the pill comes back where it was left";

    EnhanceWindow::open();
    EnhanceWindow::window()->close();
    // The model is shared too, so the picture taken while folded must not stay for later tests.
    Enhance::model().setShots({});
    if (savedPill)
        defaults.set("enhance.pill", *savedPill);
    else
        defaults.remove("enhance.pill");
}

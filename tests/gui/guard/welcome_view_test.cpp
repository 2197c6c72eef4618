// The Welcome window as it draws: its width, rows, reset hint, links and finishing button in
// light and dark, read from its widgets and its pixels, Return pressing the finishing button,
// and the one window of the process.
#include "gui/guard/welcome_view.h"

#include "app/wiring/guard_wiring.h"
#include "base/guard/guard_env.h"
#include "base/guard/welcome.h"
#include "base/guard/welcome_model.h"
#include "base/look/palette.h"
#include "base/shell/marlo_setup.h"
#include "base/shell/menu_services.h"
#include "gui/guard/reset_hint_view.h"
#include "gui/guard/welcome_window.h"
#include "gui/look/look_env.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using platform::sim::Permission;

namespace {

// What a WelcomeView needs, with simulated permissions and a simulated clock, and fields that
// record what the view asks for. The order of the members matters: permissions is built from
// guard, and model from pointers to both, so each must come after what it uses. The callbacks from
// env() capture this rig, so a test declares the rig before the view and lets it die after.
struct ViewRig {
    GuardEnv guard;
    Permissions permissions{guard.deps()};
    WelcomeModel model{{&guard.privacy, &permissions, &guard.scheduler}};
    // One entry for each press of the finishing button, holding the flag the view passed: true
    // when it counted the setup as done.
    QList<bool> finished;
    QStringList copied;
    int reopened = 0;
    // Read through a callback, so a test can change it after making the rig, but should do so
    // before building the view.
    Flavor edition = Flavor::hobbet;

    gui::WelcomeView::Env env()
    {
        gui::WelcomeView::Env e;
        e.edition = [this] { return edition; };
        e.appName = [] { return QStringLiteral("Zephle"); };
        e.persona = [] { return QStringLiteral("Juno"); };
        e.permissionName = [] { return QStringLiteral("Accessibility"); };
        // A plain filled square, so the view has an icon to show without loading any resource.
        e.icon = [] {
            QPixmap p(64, 64);
            p.fill(QColor(200, 40, 160));
            return QIcon(p);
        };
        // This one is not just recorded: it goes to the Permissions object the model reads, so
        // pressing "Open" in a row really changes what the view shows next.
        e.fix = [this](Permissions::Which w) { permissions.fix(w); };
        e.reopen = [this] { ++reopened; };
        e.finish = [this](bool done) { finished << done; };
        e.resetCommand = [] { return QStringLiteral("tccutil reset Accessibility com.corvane.hobbet"); };
        e.copy = [this](const QString& text) { copied << text; };
        return e;
    }
};

// Finds a row by its object name, "row:" followed by the number of its kind. Null when the view
// built no such row, which the public edition's test relies on; other callers use the result
// unchecked and need the row to exist.
QWidget* row(gui::WelcomeView& v, WelcomeRow::Kind kind)
{
    return v.findChild<QWidget*>(QStringLiteral("row:") + QString::number(int(kind)));
}

// Pixels near `tone` inside a widget's area of the whole view's picture.
int tonePixels(const QImage& shot, const QRect& area, const QColor& tone)
{
    // The area is in the view's coordinates and is used directly as pixel positions, so the
    // picture must have one pixel per unit. QRect's bottom and right are inclusive, hence the <=
    // in both loops; an empty rectangle is never entered and gives 0.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Each channel may be off by up to 29: for a tone of 100, values from 71 to 129 match.
            // That lets in softened edges of a drawn symbol.
            if (std::abs(c.red() - tone.red()) < 30 && std::abs(c.green() - tone.green()) < 30
                && std::abs(c.blue() - tone.blue()) < 30)
                ++n;
        }
    return n;
}

// Where a row's status symbol lies in the whole view, found by the "symbol:" prefix of its label's
// name. The row must exist. Without such a label the result is an empty rectangle, in which
// tonePixels counts 0.
QRect statusArea(gui::WelcomeView& v, WelcomeRow::Kind kind)
{
    QWidget* r = row(v, kind);
    QLabel* status = nullptr;
    for (QLabel* l : r->findChildren<QLabel*>())
        if (l->objectName().startsWith("symbol:"))
            status = l;
    return status ? QRect(status->mapTo(&v, QPoint()), status->size()) : QRect();
}

class WelcomeViewTest : public LookTest {};

} // namespace

TEST_F(WelcomeViewTest, RowsHintsAndLinksInLightAndDark)
{
    for (Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        useScheme(scheme);
        // A new rig for each scheme, because a pass ends with permissions granted and the next has
        // to start with none.
        ViewRig r;
        gui::WelcomeView view(r.model, r.env());
        view.show();
        // Lets the layout settle before sizes and positions are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(view.width(), 560);
        ASSERT_NE(view.findChild<QLabel*>("appIcon"), nullptr);

        // Nothing granted, never sent to System Settings: no reset hint, no links, "Later".
        auto* hint = view.findChild<gui::ResetHintView*>();
        ASSERT_NE(hint, nullptr);
        EXPECT_FALSE(hint->isVisible());
        for (QPushButton* link : view.findChildren<QPushButton*>("reopenLink"))
            EXPECT_FALSE(link->isVisible());
        EXPECT_EQ(view.finishButton()->text(), "Later");
        EXPECT_TRUE(view.finishButton()->isDefault());
        const int heightBefore = view.height();
        save(render(view), QStringLiteral("welcome-off-") + nameOf(scheme));

        // The accessibility row's "Open" sends the user to System Settings.
        QPushButton* open = nullptr;
        for (QPushButton* b : row(view, WelcomeRow::Kind::accessibility)->findChildren<QPushButton*>())
            if (b->text() == "Open")
                open = b;
        ASSERT_NE(open, nullptr);
        // The click runs the rig's fix callback, which reaches permissions. The view must then
        // show the hint without the test advancing the clock.
        open->click();
        QCoreApplication::processEvents();
        EXPECT_TRUE(hint->isVisible()) << "the reset hint shows once the user was sent to System Settings";
        EXPECT_GT(view.height(), heightBefore) << "the window grows with what it shows";
        // Together with the next line: the hint sits below the accessibility row it explains and
        // above the microphone row.
        EXPECT_LT(hint->y(), row(view, WelcomeRow::Kind::microphone)->y());
        EXPECT_GT(hint->y(), row(view, WelcomeRow::Kind::accessibility)->y());
        int links = 0;
        // findChildren returns hidden buttons too, so visibility is checked for each link.
        for (QPushButton* link : view.findChildren<QPushButton*>("reopenLink"))
            if (link->isVisible()) {
                ++links;
                EXPECT_NE(link->parentWidget()->parentWidget(), row(view, WelcomeRow::Kind::microphone))
                    << "the optional row never shows the relaunch link";
            }
        EXPECT_EQ(links, 2);
        const QImage sent = render(view);
        save(sent, QStringLiteral("welcome-sent-") + nameOf(scheme));

        // Accessibility and screen recording arrive; the next refresh turns both rows green.
        const QColor green = Palette::green().in(scheme);
        // The baseline for the counts after the grant: with no green here, green found later can
        // only come from the change of state.
        EXPECT_EQ(tonePixels(sent, statusArea(view, WelcomeRow::Kind::accessibility), green), 0);
        // A grant changes only the simulated system. The view hears of it at its next refresh,
        // which the advanced clock brings on without any real waiting.
        r.guard.grant(Permission::accessibility);
        r.guard.grant(Permission::screen);
        r.guard.scheduler.advance(1500);
        QCoreApplication::processEvents();
        EXPECT_FALSE(hint->isVisible());
        // "Done" although the microphone was never granted: the optional permission does not hold
        // the finish back.
        EXPECT_EQ(view.finishButton()->text(), "Done");
        const QImage done = render(view);
        save(done, QStringLiteral("welcome-done-") + nameOf(scheme));
        EXPECT_GT(tonePixels(done, statusArea(view, WelcomeRow::Kind::accessibility), green), 5);
        EXPECT_GT(tonePixels(done, statusArea(view, WelcomeRow::Kind::screen), green), 5);
        EXPECT_EQ(tonePixels(done, statusArea(view, WelcomeRow::Kind::microphone), green), 0)
            << "the unasked microphone keeps its dashed circle";
        for (QPushButton* b : row(view, WelcomeRow::Kind::accessibility)->findChildren<QPushButton*>())
            EXPECT_FALSE(b->isVisible()) << "a granted row has no button";
        // Buttons that are not showing may exist in the row as well, so it is enough that one is
        // both visible and labelled "Allow".
        bool allowShown = false;
        for (QPushButton* b : row(view, WelcomeRow::Kind::microphone)->findChildren<QPushButton*>())
            allowShown |= b->text() == "Allow" && b->isVisible();
        EXPECT_TRUE(allowShown);
        // The hint about re-adding the old copy's switch goes with the permission.
        for (QLabel* l : row(view, WelcomeRow::Kind::accessibility)->findChildren<QLabel*>())
            if (l->text().startsWith("Already on there?")) {
                EXPECT_FALSE(l->isVisible());
            }

        // The window's ground follows the scheme.
        EXPECT_TRUE(near(done.pixelColor(3, 3), Palette::windowBackground().in(scheme), 40)) << nameOf(scheme);
    }
}

TEST_F(WelcomeViewTest, ThePublicEditionShowsNoMicrophoneRowNorFooter)
{
    ViewRig r;
    r.edition = Flavor::mossby;
    gui::WelcomeView view(r.model, r.env());
    view.show();
    QCoreApplication::processEvents();
    // findChild would also find a hidden row, so null means the row was never built for this
    // edition.
    EXPECT_EQ(row(view, WelcomeRow::Kind::microphone), nullptr);
    EXPECT_NE(row(view, WelcomeRow::Kind::screen), nullptr);
    EXPECT_EQ(view.findChild<QLabel*>("welcomeFooter"), nullptr);

    // The same view in the rig's default edition does have the footer, so its absence above is
    // down to the edition and not to a changed object name.
    ViewRig full;
    gui::WelcomeView fullView(full.model, full.env());
    ASSERT_NE(fullView.findChild<QLabel*>("welcomeFooter"), nullptr);
    EXPECT_EQ(fullView.findChild<QLabel*>("welcomeFooter")->text(),
              "Location, Calendar and Mail are asked for only when you turn on what uses them.");
}

TEST_F(WelcomeViewTest, ReturnPressesTheFinishingButtonWithTheStateAtThatMoment)
{
    ViewRig r;
    gui::WelcomeView view(r.model, r.env());
    view.show();
    QCoreApplication::processEvents();
    // Nothing is granted yet, so this press records false. The rig's finish only records, so the
    // view stays open for a second press.
    QTest::keyClick(&view, Qt::Key_Return);
    r.guard.grant(Permission::accessibility);
    r.guard.grant(Permission::screen);
    // Reads the new grants at once, without advancing the clock to the next refresh.
    r.permissions.check();
    // From a focused row button the key still reaches the finishing button.
    QPushButton* allow = nullptr;
    for (QPushButton* b : row(view, WelcomeRow::Kind::microphone)->findChildren<QPushButton*>())
        if (b->text() == "Allow")
            allow = b;
    ASSERT_NE(allow, nullptr);
    // The keypad's Enter is a different key from Return, so the two presses cover both.
    QTest::keyClick(allow, Qt::Key_Enter, Qt::KeypadModifier);
    // False from the first press, true from the second: the flag is worked out at each press and
    // not fixed when the view is built.
    EXPECT_EQ(r.finished, (QList<bool>{false, true}));
}

TEST_F(WelcomeViewTest, TheViewRefreshesOnlyWhileOnScreen)
{
    ViewRig r;
    gui::WelcomeView view(r.model, r.env());
    // Building the view must not start the refresh; showing it does, and hiding it stops it again.
    EXPECT_FALSE(r.model.running());
    view.show();
    EXPECT_TRUE(r.model.running());
    view.hide();
    EXPECT_FALSE(r.model.running());
}

TEST_F(WelcomeViewTest, TheResetHintShowsTheCommandAndCopiesAndReopens)
{
    ViewRig r;
    gui::WelcomeView view(r.model, r.env());
    // Does directly what the "Open" button does through the rig, but before the view is shown, so
    // the hint has to be there from the first display.
    r.permissions.fix(Permissions::Which::accessibility);
    view.show();
    QCoreApplication::processEvents();
    auto* hint = view.findChild<gui::ResetHintView*>();
    ASSERT_TRUE(hint && hint->isVisible());
    auto* command = hint->findChild<QLabel*>("resetCommand");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), "tccutil reset Accessibility com.corvane.hobbet");
    EXPECT_TRUE(command->textInteractionFlags() & Qt::TextSelectableByMouse);
    QPushButton *copy = nullptr, *reopen = nullptr;
    for (QPushButton* b : hint->findChildren<QPushButton*>()) {
        if (b->text() == "Copy")
            copy = b;
        // The name in the label comes from the rig's appName callback.
        if (b->text() == "Reopen Zephle")
            reopen = b;
    }
    ASSERT_TRUE(copy && reopen);
    copy->click();
    reopen->click();
    // Exactly one copy, and the same text the label shows, so what the user reads is what lands on
    // the clipboard callback.
    EXPECT_EQ(r.copied, QStringList{"tccutil reset Accessibility com.corvane.hobbet"});
    EXPECT_EQ(r.reopened, 1);
    save(render(*hint), "reset-hint");
}

TEST(WelcomeWindow, OneWindowKeptWhenClosedAndRaisedAgain)
{
    WelcomeWindow::show();
    QWidget* first = WelcomeWindow::window();
    gui::WelcomeView* view = WelcomeWindow::view();
    ASSERT_TRUE(first && view);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Welcome");
    EXPECT_EQ(first->width(), 560);
    // Moved away from where it first opened, so that centring it again would show up in the
    // position check at the end.
    const QPoint place(first->pos().x() + 30, first->pos().y() + 20);
    first->move(place);
    WelcomeWindow::show();
    EXPECT_EQ(WelcomeWindow::window(), first);
    EXPECT_EQ(WelcomeWindow::view(), view) << "no second model or view";

    WelcomeWindow::close();
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(WelcomeWindow::window(), first) << "closing hides the window, the object stays";
    WelcomeWindow::show();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->pos(), place) << "not centred a second time";
    WelcomeWindow::close();
}

TEST(WelcomeWindow, TheCloseButtonStoresNothingAndMakesNoOfferTheFinishingButtonDoesBoth)
{
    int offers = 0;
    // The offer is replaced by a counter that refers to a local variable, so it must be taken out
    // again before the test returns.
    MarloSetup::install([&offers] { ++offers; });
    // As the application's start does, so the finishing step can close it.
    MenuContext menus;
    wiring::guardMenus(menus);
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    // A value that neither outcome of the finishing button would leave behind: if it is still
    // there, nothing was stored or removed.
    defaults.set(Welcome::laterKey, QString("earlier"));
    WelcomeWindow::show();
    QWidget* w = WelcomeWindow::window();
    ASSERT_TRUE(w);
    // The same path as the title bar's close button: a close request to the window, not the
    // finishing button's step.
    w->close();
    EXPECT_EQ(offers, 0);
    EXPECT_EQ(defaults.object(Welcome::laterKey).value_or(QVariant()).toString(), "earlier");

    WelcomeWindow::show();
    ASSERT_TRUE(WelcomeWindow::view());
    // Offscreen neither permission is on, so the button reads "Later".
    EXPECT_EQ(WelcomeWindow::view()->finishButton()->text(), "Later");
    WelcomeWindow::view()->finishButton()->click();
    // Hidden by the finishing step that guardMenus connected; the button's click is all the test
    // does here.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(offers, 1);
    // A test binary has no bundle and so no version: the answer is removed, never stored.
    const auto version = platform::Desktop::current().bundle().string("CFBundleVersion");
    if (version) {
        EXPECT_EQ(defaults.object(Welcome::laterKey).value_or(QVariant()).toString(), *version);
    } else {
        EXPECT_FALSE(defaults.object(Welcome::laterKey));
    }
    // Both the offer and the default outlive this test, so they are cleared for whichever test
    // runs next.
    MarloSetup::install({});
    defaults.remove(Welcome::laterKey);
}

TEST(WelcomeWindow, LaterClosesInOneClickEachTimeAndKeepsTheWindowToShowAgain)
{
    int offers = 0;
    MarloSetup::install([&offers] { ++offers; });
    MenuContext menus;
    wiring::guardMenus(menus);
    // Opened by the start, then by Permissions… twice: each Later closes it at once, and the
    // window it hides is kept whole, so no refresh paints into a window that is gone and the
    // next Permissions… shows this one again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Welcome::show();
        QWidget* w = WelcomeWindow::window();
        ASSERT_TRUE(w && WelcomeWindow::view());
        ASSERT_TRUE(w->isVisible());
        WelcomeWindow::view()->finishButton()->click();
        // Runs what the click left queued, so a late destruction or repaint would happen before
        // the checks below.
        QCoreApplication::processEvents();
        EXPECT_FALSE(w->isVisible()) << "one click closes it";
        ASSERT_TRUE(w->windowHandle());
        // QWindow::handle() is null once the native window has been destroyed, which isVisible()
        // alone would not reveal.
        EXPECT_TRUE(w->windowHandle()->handle()) << "its native window is kept, not destroyed";
        EXPECT_EQ(WelcomeWindow::window(), w);
    }
    // Three rounds with one click each make three offers; a click handled twice, or handlers
    // piling up from round to round, would give more.
    EXPECT_EQ(offers, 3);
    MarloSetup::install({});
    platform::Desktop::current().standardDefaults().remove(Welcome::laterKey);
}

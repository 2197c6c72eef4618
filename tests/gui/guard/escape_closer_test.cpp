/*
 * Sends keys to real Qt windows and counts the close requests, to pin down when Escape and Ctrl+W
 * close the active window and when they are left to the widget that has the focus. Two counters in
 * Window tell the outcomes apart: closeRequests rises when a press was taken as a close,
 * fieldSawEscape when Escape reached the text field. The tests that send keys call install()
 * first, since it acts on the whole process and each test may be run alone or after others. The
 * popup tests press twice, once with a popup open and once after it has gone. Two tests send no
 * keys and check only how window flags and modifiers are read.
 */
#include "gui/guard/escape_closer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using gui::EscapeCloser;

namespace {
// A settings-like window: a title bar, a close button, a text field that would see Escape.
struct Window : QWidget {
    explicit Window(Qt::WindowFlags flags = Qt::Window) : QWidget(nullptr, flags)
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        layout->addWidget(field);
        // The window filters its own field's events, so a press is counted once it is delivered to
        // the field, whatever QLineEdit then does with it.
        field->installEventFilter(this);
        resize(300, 120);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Qt can offer a key as a ShortcutOverride before the KeyPress. Only the press is counted,
        // so one keystroke adds at most 1.
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            ++fieldSawEscape;
        // False lets the event go on to the field: the filter only watches.
        return false;
    }
    void closeEvent(QCloseEvent* e) override
    {
        // Counted before the answer is given, so a refused close counts too.
        ++closeRequests;
        if (refuse)
            e->ignore();
        else
            e->accept();
    }
    QLineEdit* field;
    int fieldSawEscape = 0;
    int closeRequests = 0;
    // When set, closeEvent ignores the request, and Qt then leaves the window on screen.
    bool refuse = false;
};

// Returns false if the window does not become active in time. Callers assert on it, because the
// closer works on the active window and a press sent too early would say nothing about this one.
bool activate(QWidget& w)
{
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}
} // namespace

TEST(EscapeCloser, InstallsOnce)
{
    EscapeCloser::install();
    EscapeCloser::install();
    EXPECT_TRUE(EscapeCloser::installed());
    // Two monitors would close two windows (or ask one twice) per press.
    Window w;
    ASSERT_TRUE(activate(w));
    QTest::keyClick(w.field, Qt::Key_Escape);
    EXPECT_EQ(w.closeRequests, 1);
}

TEST(EscapeCloser, EscapeClosesTheKeyWindowUnlessAModifierBlocksIt)
{
    EscapeCloser::install();
    const struct {
        const char* name;
        Qt::KeyboardModifiers mods;
        bool closes;
    } cases[] = {
        {"escape", Qt::NoModifier, true},
        {"shift escape", Qt::ShiftModifier, true},
        {"keypad escape", Qt::KeypadModifier, true},
        {"command (Ctrl) escape", Qt::ControlModifier, false},
        {"option (Alt) escape", Qt::AltModifier, false},
        {"control (Meta) escape", Qt::MetaModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case: a closing case hides its window, and the counters must start
        // from 0.
        Window w;
        ASSERT_TRUE(activate(w));
        w.field->setFocus();
        QTest::keyClick(w.field, Qt::Key_Escape, c.mods);
        // Shift+Escape, for example, gives one close request, a hidden window and nothing in the
        // field; Alt+Escape gives none, a visible window and one press in the field.
        EXPECT_EQ(w.closeRequests, c.closes ? 1 : 0);
        EXPECT_EQ(w.isVisible(), !c.closes);
        // A swallowed key never reaches the text field; a passed one does.
        EXPECT_EQ(w.fieldSawEscape, c.closes ? 0 : 1);
    }
}

TEST(EscapeCloser, WindowMayRefuseButTheKeyIsStillTaken)
{
    EscapeCloser::install();
    Window w;
    w.refuse = true;
    ASSERT_TRUE(activate(w));
    QTest::keyClick(w.field, Qt::Key_Escape);
    EXPECT_EQ(w.closeRequests, 1);
    EXPECT_TRUE(w.isVisible());
    // The attempt to close uses up the key, not its success: the window is still there, yet its
    // field gets nothing.
    EXPECT_EQ(w.fieldSawEscape, 0);
}

TEST(EscapeCloser, OtherKeysPassUnchanged)
{
    EscapeCloser::install();
    Window w;
    ASSERT_TRUE(activate(w));
    w.field->setFocus();
    QTest::keyClicks(w.field, "abc");
    // Neither chord inserts text, so the field still holds exactly "abc". The second differs from
    // the closing Ctrl+W only by Shift.
    QTest::keyClick(w.field, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(w.field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.field->text(), "abc");
    EXPECT_EQ(w.closeRequests, 0);
}

TEST(EscapeCloser, ReadsTitleBarAndCloseButtonFromTheFlags)
{
    // Without CustomizeWindowHint Qt adds the title bar and buttons usual for the window type.
    // With it only the hints named count, so a title hint alone gives titled but not closable.
    const struct {
        const char* name;
        Qt::WindowFlags flags;
        bool titled, closable;
    } cases[] = {
        {"ordinary window", Qt::Window, true, true},
        {"dialog", Qt::Dialog, true, true},
        {"borderless panel", Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus, false, false},
        {"frameless window", Qt::Window | Qt::FramelessWindowHint, false, false},
        {"popup", Qt::Popup, false, false},
        {"titled without close button", Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint, true, false},
        {"customised with both", Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
         true, true},
    };
    for (const auto& c : cases) {
        // Never shown: the answer has to come from the flags alone, with no window manager
        // involved.
        QWidget w(nullptr, c.flags);
        const auto kw = EscapeCloser::describe(&w);
        ASSERT_TRUE(kw) << c.name;
        EXPECT_EQ(kw->titled, c.titled) << c.name;
        EXPECT_EQ(kw->closable, c.closable) << c.name;
    }
    // There may be no active window at all, so null has to give an empty answer.
    EXPECT_FALSE(EscapeCloser::describe(nullptr));
}

TEST(EscapeCloser, TitledWindowWithoutCloseButtonKeepsTheKey)
{
    EscapeCloser::install();
    // These are the flags that describe() reads as titled but not closable. Having a title bar is
    // not enough for the key to be taken.
    Window w(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ASSERT_TRUE(activate(w));
    w.field->setFocus();
    QTest::keyClick(w.field, Qt::Key_Escape);
    EXPECT_EQ(w.closeRequests, 0);
    EXPECT_EQ(w.fieldSawEscape, 1);
}

TEST(EscapeCloser, ModifiersInThePlatformsTerms)
{
    EXPECT_EQ(EscapeCloser::macFlags(Qt::NoModifier), 0u);
    EXPECT_EQ(EscapeCloser::macFlags(Qt::ControlModifier), Shortcuts::commandFlag);
    EXPECT_EQ(EscapeCloser::macFlags(Qt::MetaModifier), Shortcuts::controlFlag);
    EXPECT_EQ(EscapeCloser::macFlags(Qt::AltModifier), Shortcuts::optionFlag);
    // The keypad modifier adds no bit of its own, which agrees with keypad Escape closing a window
    // like the plain key.
    EXPECT_EQ(EscapeCloser::macFlags(Qt::ShiftModifier | Qt::KeypadModifier), Shortcuts::shiftFlag);
}

TEST(EscapeCloser, EscapeInAnOpenPopupClosesOnlyThePopup)
{
    EscapeCloser::install();
    struct Case {
        const char* name;
        std::function<QWidget*(Window&)> open; // opens the popup, returns it
    };
    const Case cases[] = {
        {"a combo box's list",
         [](Window& w) -> QWidget* {
             // The popup's owner is a child of the window, so it is destroyed with it at the end
             // of each case.
             auto* combo = new QComboBox(&w);
             combo->addItems({"one", "two", "three"});
             w.layout()->addWidget(combo);
             combo->show();
             combo->showPopup();
             // The list is shown inside a container the combo box makes for itself, so Qt is asked
             // for the open popup.
             return QApplication::activePopupWidget();
         }},
        {"a context menu",
         [](Window& w) -> QWidget* {
             auto* menu = new QMenu(&w);
             menu->addAction("Copy");
             menu->addAction("Paste");
             menu->popup(w.mapToGlobal(QPoint(20, 20)));
             return menu;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        ASSERT_TRUE(activate(w));
        QWidget* popup = c.open(w);
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        ASSERT_EQ(QApplication::activePopupWidget(), popup);
        // Sent to the popup, which is where Qt routes keys while one is open.
        QTest::keyClick(popup, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        EXPECT_FALSE(popup->isVisible()) << "the popup closed";
        EXPECT_TRUE(w.isVisible()) << "the window under it stays";
        EXPECT_EQ(w.closeRequests, 0);

        // With the popup gone, Escape closes the window again.
        ASSERT_TRUE(activate(w));
        QTest::keyClick(w.field, Qt::Key_Escape);
        EXPECT_EQ(w.closeRequests, 1);
    }
}

TEST(EscapeCloser, CtrlWClosesTheKeyWindowAsEscapeDoes)
{
    EscapeCloser::install();
    // Ctrl must be the only modifier here. Escape is more lenient: it still closes with Shift
    // held.
    const struct {
        const char* name;
        Qt::KeyboardModifiers mods;
        bool closes;
    } cases[] = {
        {"ctrl w", Qt::ControlModifier, true},
        {"w alone is typing", Qt::NoModifier, false},
        {"ctrl shift w", Qt::ControlModifier | Qt::ShiftModifier, false},
        {"ctrl alt w", Qt::ControlModifier | Qt::AltModifier, false},
        {"meta w", Qt::MetaModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        ASSERT_TRUE(activate(w));
        w.field->setFocus();
        QTest::keyClick(w.field, Qt::Key_W, c.mods);
        EXPECT_EQ(w.closeRequests, c.closes ? 1 : 0);
        EXPECT_EQ(w.isVisible(), !c.closes);
    }
    // A window without a close button keeps it.
    Window fixed(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ASSERT_TRUE(activate(fixed));
    QTest::keyClick(fixed.field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(fixed.closeRequests, 0);
}

// The key as the window system hands it over: the shortcut check first, then the press, both
// routed to the open popup. A combo box's list hides on the check, before the press is seen.
TEST(EscapeCloser, AKeyThatClosedAComboListClosesNothingElse)
{
    EscapeCloser::install();
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {"escape", Qt::Key_Escape, Qt::NoModifier},
        {"ctrl w", Qt::Key_W, Qt::ControlModifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        auto* combo = new QComboBox(&w);
        combo->addItems({"one", "two", "three"});
        w.layout()->addWidget(combo);
        ASSERT_TRUE(activate(w));
        combo->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
        // Keys sent to a QWindow enter through Qt's window system input path; those sent to a
        // widget, as in the tests above, skip that routing.
        QWindow* popupWindow = QApplication::activePopupWidget()->windowHandle();
        ASSERT_TRUE(popupWindow);
        QTest::keyClick(popupWindow, c.key, c.mods);
        // Lets queued events run, so that a close arriving late would still be counted below.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.isVisible()) << "the window under the list stays";
        EXPECT_EQ(w.closeRequests, 0);
        // Escape has to hide the list by itself. Ctrl+W need not, so the test hides it by hand,
        // and both cases go on with no popup open.
        if (c.key == Qt::Key_Escape)
            EXPECT_FALSE(combo->view()->isVisible()) << "the list closed";
        else
            combo->hidePopup();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));

        // The next press, with no list open, closes the window.
        ASSERT_TRUE(activate(w));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
        QTest::keyClick(w.windowHandle(), c.key, c.mods);
        // The count covers both presses: 0 from the one that met the list, 1 from this one.
        EXPECT_EQ(w.closeRequests, 1);
    }
}

// The Escape closer on a real X display with a window manager: Escape typed on the server's
// keyboard while a combo box's list is open closes the list alone, and the next Escape closes
// the window. CTest's escape_x11 runs these under xvfb-run with openbox; elsewhere they skip.
#include "gui/guard/escape_closer.h"
#include "platform/linux/x11/x11_connection.h"
#include "support/x11_app.h"
#include "support/x11_session.h"
#include "support/x11_user_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
class EscapeCloserX11 : public x11test::Test {};

struct ComboWindow : QWidget {
    ComboWindow() : QWidget(nullptr, Qt::Window)
    {
        setWindowTitle(QStringLiteral("Escape test"));
        auto* layout = new QVBoxLayout(this);
        combo = new QComboBox(this);
        combo->addItems({"one", "two", "three"});
        layout->addWidget(combo);
        resize(320, 120);
    }
    void closeEvent(QCloseEvent* e) override
    {
        ++closeRequests;
        e->accept();
    }
    QComboBox* combo;
    int closeRequests = 0;
};
} // namespace

TEST_F(EscapeCloserX11, EscapeInAnOpenComboListClosesOnlyTheList)
{
    gui::EscapeCloser::install();
    platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
    x11test::UserKeyboard keys(*x);
    if (!keys.problem().isEmpty())
        GTEST_SKIP() << keys.problem().toStdString();
    constexpr quint32 escape = 0xff1b;
    const auto press = [&] { return keys.key(escape, true) && keys.key(escape, false); };
    ComboWindow w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(x11test::waitFor([&] { return QApplication::activeWindow() == &w; }));
    w.combo->setFocus();
    w.combo->showPopup();
    ASSERT_TRUE(x11test::waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
    // The list has the keyboard once the server has mapped it and Qt grabbed the keys.
    x11test::pause(300);
    ASSERT_TRUE(press());
    EXPECT_TRUE(x11test::waitFor([&] { return !w.combo->view()->isVisible(); }, 5000)) << "the list closed";
    x11test::pause(500);
    EXPECT_TRUE(w.isVisible()) << "the window under it stays";
    EXPECT_EQ(w.closeRequests, 0);

    // With the list gone and the window in front again, Escape closes it.
    ASSERT_TRUE(x11test::waitFor([&] { return QApplication::activeWindow() == &w; }, 5000));
    ASSERT_TRUE(press());
    EXPECT_TRUE(x11test::waitFor([&] { return w.closeRequests == 1; }, 5000));
    EXPECT_FALSE(w.isVisible());
}

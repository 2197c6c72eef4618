// The persona's setup window: the name field renames, a look button stores the look and
// redraws the picture, and the one window follows the name in its title.
#include "gui/shell/marlo_window.h"
#include "base/foundation/clock.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Each channel may differ by at most 7 of 255: 120 against 127 passes, 120 against 128 does not.
// Alpha is not compared.
bool nearColor(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}
} // namespace

TEST(MarloPage, TheNameFieldRenamesAndALookButtonRedrawsThePicture)
{
    // Declared first, so it is destroyed last: the store and the page are gone before the folder
    // with their files is removed.
    QTemporaryDir dir;
    platform::Defaults defaults("marlo-page", dir.filePath("d.json"));
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    gui::MarloPage::Env env;
    env.defaults = &defaults;
    // A rename is stamped 100 and the page's own clock says 200, so the value of marlo.updated
    // tells which of the two paths wrote last.
    env.rename = [&](const QString& name) { Marlo::rename(name, defaults, 100, {}, scheduler); };
    env.now = [] { return 200.0; };
    env.avatarFile = dir.filePath("home/marlo/avatar.png");
    gui::MarloPage page(env);
    page.show();
    EXPECT_EQ(page.nameField()->text(), "Marlo");
    ASSERT_TRUE(page.lookButton(0));
    EXPECT_TRUE(page.lookButton(0)->isChecked());

    page.nameField()->setText("  Nova\n");
    // setText alone emits neither returnPressed nor editingFinished, so the key is sent to commit
    // the name. The blanks and the line feed around it must not reach the store.
    QTest::keyClick(page.nameField(), Qt::Key_Return);
    EXPECT_EQ(Marlo::name(defaults), "Nova");
    EXPECT_EQ(defaults.object("marlo.updated")->toDouble(), 100);

    page.lookButton(2)->click();
    EXPECT_EQ(defaults.object("marlo.look")->toLongLong(), 2);
    EXPECT_EQ(defaults.object("marlo.updated")->toDouble(), 200);
    EXPECT_TRUE(page.lookButton(2)->isChecked());
    EXPECT_FALSE(page.lookButton(0)->isChecked());
    // Read back from disk, so this checks the file itself and not the page's copy, which is
    // checked below through the label's pixmap.
    const QImage written(env.avatarFile, "PNG");
    ASSERT_EQ(written.size(), QSize(512, 512));
    EXPECT_TRUE(nearColor(written.pixelColor(3, 3), Marlo::looks()[2].color));
    const QImage shown = page.avatar()->pixmap().toImage();
    EXPECT_TRUE(nearColor(shown.pixelColor(3, 3), Marlo::looks()[2].color));

    // A look changed elsewhere (the store) shows too.
    defaults.set("marlo.look", qint64(9));
    // The stored 9 lights button 3, so the stored number is not used directly as a button index.
    // Nothing is called on the page in between: it has to follow the store by itself.
    EXPECT_TRUE(page.lookButton(3)->isChecked());
}

TEST(MarloWindow, OneWindowTitledWithTheNameAndItsPictureWrittenFirst)
{
    // These are the process's shared defaults, not a temporary store, so the name set here is
    // removed again at the end.
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    defaults.set("marlo.name", QString("Juno\n"));
    MarloWindow::show();
    QWidget* w = MarloWindow::window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Juno");
    EXPECT_TRUE(QFileInfo::exists(Marlo::avatarFile()));
    w->close();
    MarloWindow::show();
    // The same pointer after a close means that closing only hides the window, and the next show
    // brings it back.
    EXPECT_EQ(MarloWindow::window(), w);
    EXPECT_TRUE(w->isVisible());
    defaults.set("marlo.name", QString("Ada"));
    EXPECT_EQ(w->windowTitle(), "Ada");
    w->close();
    defaults.remove("marlo.name");
}

// The appearance reaches widgets that already exist.
#include "look_env.h"

#include "base/look/appearance.h"
#include "platform/defaults.h"

TEST_F(LookTest, ChangingTheModeRepaintsExistingWidgets)
{
    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("appearance-widgets"), dir.path() + QStringLiteral("/d.json"));
    Appearance appearance({&defaults, [] { return platform::ColorScheme::light; }, nullptr});
    QWidget window;
    auto* child = new QWidget(&window);
    window.show();

    // Widgets take a new application palette through posted events, on the next turn.
    appearance.setMode(Appearance::Mode::dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(Palette::schemeOf(child->palette()), Palette::Scheme::dark);
    appearance.setMode(Appearance::Mode::system);
    QCoreApplication::processEvents();
    EXPECT_EQ(Palette::schemeOf(child->palette()), Palette::Scheme::light);
    EXPECT_EQ(Palette::schemeOf(QWidget().palette()), Palette::Scheme::light);
}

// Reading the desktop's light or dark choice from each of its sources, in order.
#include "platform/color_scheme.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::ColorScheme;
namespace cs = platform::colorscheme;

TEST(ColorScheme, EachSourceReadsItsOwnFormat)
{
    // The portal's 1 is dark and 2 is light. Its 0 means no preference, which counts as no answer,
    // just like a portal that did not reply.
    EXPECT_EQ(cs::fromPortal(1u), ColorScheme::dark);
    EXPECT_EQ(cs::fromPortal(2u), ColorScheme::light);
    EXPECT_EQ(cs::fromPortal(0u), std::nullopt);
    EXPECT_EQ(cs::fromPortal(std::nullopt), std::nullopt);

    // Either key can decide: the preference as 1 or true, or a theme name ending in -dark. A
    // preference of 0 or a theme without that ending is a real answer, light, whereas keys outside
    // [Settings] give none.
    const struct {
        const char* ini;
        std::optional<ColorScheme> scheme;
    } gtk[] = {
        {"[Settings]\ngtk-application-prefer-dark-theme=1\n", ColorScheme::dark},
        {"[Settings]\ngtk-application-prefer-dark-theme=true\ngtk-theme-name=Adwaita\n", ColorScheme::dark},
        {"[Settings]\ngtk-theme-name=Adwaita-dark\n", ColorScheme::dark},
        {"[Settings]\ngtk-theme-name = Breeze\n", ColorScheme::light},
        {"[Settings]\ngtk-application-prefer-dark-theme=0\n", ColorScheme::light},
        {"[Other]\ngtk-theme-name=Adwaita-dark\n", std::nullopt},
        {"# nothing\n", std::nullopt},
    };
    for (const auto& c : gtk)
        EXPECT_EQ(cs::fromGtkIni(QString::fromUtf8(c.ini)), c.scheme) << c.ini;

    // A name such as Custom says nothing about brightness, so the window background decides:
    // 32,35,38 is dark. With no colours listed, the name alone is enough.
    const struct {
        const char* ini;
        std::optional<ColorScheme> scheme;
    } kde[] = {
        {"[General]\nColorScheme=BreezeDark\n", ColorScheme::dark},
        {"[General]\nColorScheme=Custom\n[Colors:Window]\nBackgroundNormal=32,35,38\n", ColorScheme::dark},
        {"[Colors:Window]\nBackgroundNormal=239,240,241\n", ColorScheme::light},
        {"[General]\nColorScheme=BreezeLight\n", ColorScheme::light},
        {"[KDE]\nSingleClick=false\n", std::nullopt},
    };
    for (const auto& c : kde)
        EXPECT_EQ(cs::fromKdeGlobals(QString::fromUtf8(c.ini)), c.scheme) << c.ini;

    EXPECT_EQ(cs::fromWindowColor(QColor(0x32, 0x32, 0x32)), ColorScheme::dark);
    EXPECT_EQ(cs::fromWindowColor(QColor(0xEC, 0xEC, 0xEC)), ColorScheme::light);
    // An invalid colour still reads as light, so this last source leaves no case undecided.
    EXPECT_EQ(cs::fromWindowColor(QColor()), ColorScheme::light);
}

TEST(ColorScheme, TheFirstSourceWithAnAnswerDecides)
{
    QTemporaryDir dir;
    // The relative path starts with a slash because it is appended to the directory as is. The
    // file closes when the lambda returns, so its text is on disk before detect reads it.
    auto write = [&](const QString& rel, const QByteArray& text) {
        const QString path = dir.path() + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    const QColor darkWindow(30, 30, 30), lightWindow(240, 240, 240);
    auto portal = [](std::optional<uint> v) { return [v] { return v; }; };

    // The files pile up from here on, each step adding a stronger source that contradicts the
    // weaker ones. With the directory still empty, only the window colour can answer.
    EXPECT_EQ(cs::detect({portal(std::nullopt), dir.path(), darkWindow}), ColorScheme::dark);
    write("/kdeglobals", "[General]\nColorScheme=BreezeLight\n");
    EXPECT_EQ(cs::detect({portal(std::nullopt), dir.path(), darkWindow}), ColorScheme::light);
    write("/gtk-3.0/settings.ini", "[Settings]\ngtk-theme-name=Adwaita-dark\n");
    // GTK 3 says dark against both the KDE file and the window colour.
    EXPECT_EQ(cs::detect({portal(std::nullopt), dir.path(), lightWindow}), ColorScheme::dark);
    write("/gtk-4.0/settings.ini", "[Settings]\ngtk-application-prefer-dark-theme=0\n");
    // The portal's 0 passes the question on, and GTK 4's light wins over GTK 3's dark.
    EXPECT_EQ(cs::detect({portal(0u), dir.path(), darkWindow}), ColorScheme::light);
    EXPECT_EQ(cs::detect({portal(1u), dir.path(), lightWindow}), ColorScheme::dark);
    // With neither a portal function nor a config directory, detection falls through to the window
    // colour.
    EXPECT_EQ(cs::detect({{}, QString(), lightWindow}), ColorScheme::light);
}

// The colour rule for authors, the shared widgets' measures, and the appearance choice applied
// to the whole application.
#include "base/look/palette.h"
#include "base/look/appearance.h"
#include "base/look/palette_shapes.h"
#include "platform/defaults.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Checks colours, widget measures and the light, dark or system choice. The first tests compare
// pure functions with fixed values. The appearance tests go further: a choice is read from a
// settings file, written back when it changes, resolved against a simulated desktop scheme and
// then applied to the palette of the whole application. That palette is shared by the process, so
// their fixture saves it before each test and restores it afterwards.
TEST(Palette, AuthorColours)
{
    // The three fixed names match exactly, and the empty author has a tone of its own. The other
    // rows fit one rule: up to four characters without lower-case letters is an officer, anything
    // else a member. So CEO2 and 42 are officers, while CHIEF, with five characters, and Ceo are
    // members.
    const struct {
        const char* author;
        Palette::Tone colour;
    } cases[] = {
        {"Lead", Palette::lead()},    {"Watcher", Palette::watch()}, {"Agent", Palette::orbit()},
        {"", Palette::secondary()},   {"QA", Palette::officer()},    {"CFO", Palette::officer()},
        {"CEO2", Palette::officer()}, {"Ceo", Palette::member()},    {"CHIEF", Palette::member()},
        {"lead", Palette::member()},  {"R&D", Palette::officer()},   {"42", Palette::officer()},
        {"scout", Palette::member()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Palette::color(QString::fromUtf8(c.author)), c.colour) << c.author;
}

TEST(Palette, CardAndSchemes)
{
    EXPECT_EQ(Palette::card().in(Palette::Scheme::dark), QColor::fromRgbF(1, 1, 1, 0.06f));
    EXPECT_EQ(Palette::card().in(Palette::Scheme::light), QColor::fromRgbF(1, 1, 1, 0.75f));
    // The scheme must be recoverable from a palette alone. The appearance tests below rely on this
    // to tell which scheme the application is drawn in.
    EXPECT_EQ(Palette::schemeOf(Palette::qpalette(Palette::Scheme::dark)), Palette::Scheme::dark);
    EXPECT_EQ(Palette::schemeOf(Palette::qpalette(Palette::Scheme::light)), Palette::Scheme::light);
    EXPECT_EQ(Palette::enhance().light, QColor::fromRgbF(0.42f, 0.33f, 0.80f));
}

TEST(Shapes, IconTileAndFieldMeasures)
{
    const Shapes::IconTile tile{24};
    // Both measures scale with the tile: 24 times 0.52 is 12.48 for the symbol, and 24 times 0.26
    // is 6.24 for the corner.
    EXPECT_DOUBLE_EQ(tile.symbolPoints(), 12.48);
    EXPECT_DOUBLE_EQ(tile.cornerRadius(), 6.24);

    using Palette::Scheme;
    const struct {
        bool subtle;
        Scheme scheme;
        double fill, border;
    } rows[] = {
        {false, Scheme::light, 0.045, 0.14},
        {false, Scheme::dark, 0.07, 0.18},
        {true, Scheme::light, 0.025, 0.08},
        {true, Scheme::dark, 0.04, 0.10},
    };
    for (const auto& r : rows) {
        const auto o = Shapes::fieldOpacity(r.subtle, r.scheme);
        EXPECT_DOUBLE_EQ(o.fill, r.fill);
        EXPECT_DOUBLE_EQ(o.border, r.border);
    }
    // States the relation apart from the exact numbers: if the table above is retuned, a subtle
    // field must still be fainter than an ordinary one in both schemes.
    for (Scheme s : {Scheme::light, Scheme::dark}) {
        EXPECT_LT(Shapes::fieldOpacity(true, s).fill, Shapes::fieldOpacity(false, s).fill);
        EXPECT_LT(Shapes::fieldOpacity(true, s).border, Shapes::fieldOpacity(false, s).border);
    }
    EXPECT_EQ(Shapes::unreadHelp(), QStringLiteral("New result"));
}

class AppearanceTest : public ::testing::Test {
protected:
    // Setting a mode changes the application's global palette, which would otherwise leak into
    // whichever test runs next.
    void SetUp() override { saved_ = QGuiApplication::palette(); }
    void TearDown() override { QGuiApplication::setPalette(saved_); }

    QTemporaryDir dir;
    // Declared after dir because its initializer uses the directory's path, and members are built
    // in order of declaration.
    platform::Defaults defaults{QStringLiteral("look-test"), dir.path() + QStringLiteral("/defaults.json")};
    platform::ColorScheme desktop = platform::ColorScheme::light;
    // The desktop scheme is passed as a function that reads the member each time it is called, so
    // a test can change it after the Appearance was built. The result points into this fixture and
    // must not outlive it.
    Appearance::Deps deps()
    {
        return {&defaults, [this] { return desktop; }, nullptr};
    }
    static Palette::Scheme drawn() { return Palette::schemeOf(QGuiApplication::palette()); }

private:
    QPalette saved_;
};

// Only the exact lower-case words are recognised; other text, "Dark" included, falls back to
// system.
TEST_F(AppearanceTest, StoredValuesAndLabels)
{
    const struct {
        const char* stored;
        Appearance::Mode mode;
    } cases[] = {
        {"light", Appearance::Mode::light}, {"dark", Appearance::Mode::dark},   {"system", Appearance::Mode::system},
        {"Dark", Appearance::Mode::system}, {"auto", Appearance::Mode::system}, {"", Appearance::Mode::system},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Appearance::fromStored(QString::fromUtf8(c.stored)), c.mode) << c.stored;

    QStringList labels, raws;
    // The order of modes() is part of the check: system comes first, then light and dark, for
    // labels and stored words alike.
    for (Appearance::Mode m : Appearance::modes()) {
        labels << Appearance::label(m);
        raws << Appearance::id(m);
    }
    EXPECT_EQ(labels, (QStringList{"Match the Mac", "Light", "Dark"}));
    EXPECT_EQ(raws, (QStringList{"system", "light", "dark"}));
    EXPECT_EQ(Appearance::key, QStringLiteral("appearance"));
}

// Builds a new object for each stored value, since the mode is read at construction. Unknown text,
// a number and a removed key all give system.
TEST_F(AppearanceTest, StartsFromTheStoredStringOnly)
{
    defaults.set(Appearance::key, QStringLiteral("dark"));
    EXPECT_EQ(Appearance(deps()).mode(), Appearance::Mode::dark);
    defaults.set(Appearance::key, QStringLiteral("Dark"));
    EXPECT_EQ(Appearance(deps()).mode(), Appearance::Mode::system);
    defaults.set(Appearance::key, qint64(1));
    EXPECT_EQ(Appearance(deps()).mode(), Appearance::Mode::system);
    defaults.remove(Appearance::key);
    EXPECT_EQ(Appearance(deps()).mode(), Appearance::Mode::system);
}

TEST_F(AppearanceTest, SettingAModeStoresItAndRepaintsTheApplication)
{
    Appearance appearance(deps());
    // Attached before the first change so that the count at the end covers every one.
    QSignalSpy changed(&appearance, &Appearance::modeChanged);

    appearance.setMode(Appearance::Mode::dark);
    EXPECT_EQ(defaults.stringValue(Appearance::key), QStringLiteral("dark"));
    EXPECT_EQ(drawn(), Palette::Scheme::dark);

    appearance.setMode(Appearance::Mode::light);
    EXPECT_EQ(defaults.stringValue(Appearance::key), QStringLiteral("light"));
    EXPECT_EQ(drawn(), Palette::Scheme::light);

    // System follows the desktop again, without a restart, both ways.
    desktop = platform::ColorScheme::dark;
    // The desktop is already dark at this point, so choosing system has to take over from the
    // light mode set before.
    appearance.setMode(Appearance::Mode::system);
    EXPECT_EQ(defaults.stringValue(Appearance::key), QStringLiteral("system"));
    EXPECT_EQ(drawn(), Palette::Scheme::dark);
    desktop = platform::ColorScheme::light;
    // The simulated desktop sends no signal when it changes, so apply() is called by hand to read
    // it again.
    appearance.apply();
    EXPECT_EQ(drawn(), Palette::Scheme::light);
    // Starting from system, the modes were dark, light and system: three changes. Applying again
    // after the desktop changed is not a change of mode and adds none.
    EXPECT_EQ(changed.count(), 3);

    // A saved choice holds from the start once applied.
    desktop = platform::ColorScheme::dark;
    // Written straight to the settings, as if left by an earlier run. It differs from the dark
    // desktop, so following the desktop instead of the saved choice would draw dark.
    defaults.set(Appearance::key, QStringLiteral("light"));
    Appearance relaunched(deps());
    relaunched.apply();
    EXPECT_EQ(drawn(), Palette::Scheme::light);
}

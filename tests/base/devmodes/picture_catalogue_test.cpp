// The documentation renderer's names, and the geometry of its composed sheets.
#include "base/devmodes/picture_catalogue.h"
#include "base/devmodes/dock_icon_cells.h"
#include "base/devmodes/pin_sketch.h"

#include <gtest/gtest.h>

// Documentation picture names go through PictureCatalogue::lookup, which splits off the colour
// scheme and finds the entry holding the picture, its size and its settling time; an unknown name
// gets the welcome entry, not an error. PictureCatalogue::names supplies the list of names, and
// each one is fed back through lookup to prove that it leads to its own entry. PinSketch and
// DockIconCells are checked separately for the rectangles, captions and states they compute. No
// state passes between the tests.
TEST(PictureCatalogue, ANamePicksItsSchemeAndEntry)
{
    using S = Palette::Scheme;
    // Only a suffix chooses the scheme: history-dark gives S::dark and the base history, while
    // plain history leaves the scheme unset. An unknown name keeps its own base, so the caller can
    // still tell what was asked for.
    const struct {
        QString name;
        std::optional<S> scheme;
        QString base;
        DocPicture picture;
        // The empty braces in the dock-site row make a default QSizeF, which is -1 by -1 and
        // invalid, not a size of zero.
        QSizeF size;
        int settleMs;
    } cases[] = {
        {"history-dark", S::dark, "history", DocPicture::history, {1080, 680}, 6000},
        {"history", std::nullopt, "history", DocPicture::history, {1080, 680}, 6000},
        {"history-light", S::light, "history", DocPicture::history, {1080, 680}, 6000},
        // "-dark" inside the name: taken out of the base, but no scheme chosen.
        {"dock-dark-site", std::nullopt, "dock-site", DocPicture::dockSite, {}, 2000},
        {"", std::nullopt, "", DocPicture::welcome, {600, 560}, 2000},
        {"nothing-here", std::nullopt, "nothing-here", DocPicture::welcome, {600, 560}, 2000},
        {"nothing-here-light", S::light, "nothing-here", DocPicture::welcome, {600, 560}, 2000},
        {"settings-general", std::nullopt, "settings-general", DocPicture::settings, {900, 760}, 3000},
        {"settings-lenses", std::nullopt, "settings-lenses", DocPicture::settings, {900, 760}, 3000},
        {"settings-snippets", std::nullopt, "settings-snippets", DocPicture::settingsSnippets, {900, 700}, 2000},
        // Pane identifiers are matched exactly.
        {"settings-General", std::nullopt, "settings-General", DocPicture::welcome, {600, 560}, 2000},
        {"settings-", std::nullopt, "settings-", DocPicture::welcome, {600, 560}, 2000},
        {"marks-dark", S::dark, "marks", DocPicture::marks, {260, 112}, 2000},
        {"commands", std::nullopt, "commands", DocPicture::commands, {760, 620}, 4000},
        {"teamwork", std::nullopt, "teamwork", DocPicture::teamwork, {1440, 860}, 2000},
        {"Marlo", std::nullopt, "Marlo", DocPicture::welcome, {600, 560}, 2000},
    };
    for (const auto& c : cases) {
        const DocPictureRequest r = PictureCatalogue::lookup(c.name);
        const std::string name = c.name.toStdString();
        EXPECT_EQ(r.scheme, c.scheme) << name;
        EXPECT_EQ(r.base, c.base) << name;
        EXPECT_EQ(r.entry.picture, c.picture) << name;
        EXPECT_EQ(r.entry.size, c.size) << name;
        EXPECT_EQ(r.entry.settleMs, c.settleMs) << name;
    }
    // Both names lead to the same pane, although the table above expects different pictures and
    // sizes for them.
    EXPECT_EQ(PictureCatalogue::lookup("settings-lenses").entry.pane, SettingsPane::lenses);
    EXPECT_EQ(PictureCatalogue::lookup("settings-snippets").entry.pane, SettingsPane::lenses);
    const DocPictureEntry site = PictureCatalogue::lookup("dock-site").entry;
    EXPECT_TRUE(site.clear);
    EXPECT_TRUE(site.fixedDensity);
    EXPECT_FALSE(PictureCatalogue::lookup("dock").entry.fixedDensity);
}

TEST(PictureCatalogue, EveryListedNameDrawsItsOwnPicture)
{
    // The list a renderer walks names no picture twice and none that falls to the welcome
    // window by mistake.
    const QStringList names = PictureCatalogue::names();
    // The set drops duplicates, so a repeated name would make it smaller than the list.
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
    for (const QString& n : names) {
        const DocPictureRequest r = PictureCatalogue::lookup(n);
        // Nothing may be cut from a listed name, so none of them carries a scheme suffix.
        EXPECT_EQ(r.base, n);
        // The comparison works both ways: welcome must give the welcome picture, and any other
        // listed name that gives it has fallen through to the default.
        EXPECT_EQ(r.entry.picture == DocPicture::welcome, n == u"welcome") << n.toStdString();
    }
    EXPECT_TRUE(names.contains("settings-support"));
}

TEST(PinSketch, ThePanelIsHeldBetweenTheWindowsTopAndItsBottomPlusItsHeight)
{
    const QList<PinSketch::Row>& rows = PinSketch::rows();
    // A wrong count has to stop the test here, because the loop indexes four rows.
    ASSERT_EQ(rows.size(), 4);
    // Expected upper edges of the panels, with y counted upward, so each is the panel's y plus its
    // height.
    const double tops[] = {840, 680, 580, 780};
    for (int i = 0; i < 4; ++i) {
        const QRectF panel = PinSketch::panel(rows[i].window, rows[i].offset);
        EXPECT_DOUBLE_EQ(panel.y() + panel.height(), tops[i]) << rows[i].title.toStdString();
        EXPECT_DOUBLE_EQ(panel.x(), rows[i].window.x() + rows[i].window.width() + 8);
        EXPECT_EQ(panel.size(), QSizeF(222, 520));
    }
    // A 288-point canvas draws at a fifth, y turned downward.
    EXPECT_EQ(PinSketch::onCanvas(rows[0].window, 288), QRectF(16, 12, 180, 156));
}

TEST(DockIconCells, CaptionsShowTheWholePartOfTheTileSize)
{
    const QList<DockIconCells::Cell> at64 = DockIconCells::cells(64);
    ASSERT_EQ(at64.size(), 4);
    EXPECT_EQ(at64[0].caption, "macOS Dock icon\n64 pt");
    EXPECT_TRUE(at64[0].appIcon);
    EXPECT_EQ(at64[1].caption, "floating, collapsed\n64 pt");
    EXPECT_EQ(at64[2].unread, 3);
    EXPECT_EQ(at64[3].phase, DockVoiceAgent::Phase::thinking);
    // The frame is 12 points larger than the 64-point tile.
    EXPECT_EQ(DockIconCells::frame(64), 76);
    // Rounding would give 64 here; the caption cuts 63.9 down to 63.
    EXPECT_EQ(DockIconCells::cells(63.9)[0].caption, "macOS Dock icon\n63 pt");
}

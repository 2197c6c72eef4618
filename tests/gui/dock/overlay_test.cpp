// The Dock overlay's controller over its two real panels: settings, first place, toggling,
// saved places, the icon's size and the shown frame.
#include "gui/dock/overlay_rig.h"

#include "base/foundation/point_text.h"

using platform::NsPoint;
using platform::NsRect;

namespace {
NsPoint point(const std::optional<QString>& text)
{
    const auto p = foundation::pointFromText(text.value_or(QString()));
    return {p.x, p.y};
}
} // namespace

TEST(Overlay, FirstLaunchPlacesTheIconAndTheDockBesideIt)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    EXPECT_TRUE(o.expanded());
    EXPECT_TRUE(o.iconOn());
    EXPECT_FALSE(o.pinned());
    EXPECT_EQ(o.iconSize(), 64);
    // 8 in from the visible frame's right edge, 22 above its middle.
    EXPECT_EQ(rig.iconFrame(), (NsRect{1368, 437.5 + 22 - 64, 64, 64}));
    EXPECT_TRUE(o.iconPanel()->isVisible());
    EXPECT_TRUE(o.panel()->isVisible());
    // Left of the icon, its right edge 6 from the artwork: on the icon's left edge at 64 points.
    EXPECT_EQ(rig.dockFrame().maxX(), 1368);
    EXPECT_EQ(rig.dockFrame().maxY(), 459.5 - 6);
    EXPECT_EQ(rig.dockFrame().width, 200);
    EXPECT_EQ(rig.stored("dock.anchor"), QStringLiteral("{1368, 453.5}"));
    EXPECT_FALSE(rig.stored("overlayAnchor")) << "the default place is not a choice of the user's";
}

TEST(Overlay, TheTeamEditionsIconStandsLower)
{
    OverlayRig rig;
    Overlay::Deps deps = rig.deps();
    deps.edition = Flavor::lumora;
    Overlay o(deps, false);
    EXPECT_EQ(o.iconAnchor(), (NsPoint{1432, 437.5 - 148}));
}

TEST(Overlay, TheIconTakesTheDocksTileSize)
{
    const struct {
        double stored, size;
    } cases[] = {{48, 48}, {200, 128}, {8, 16}};
    for (const auto& c : cases) {
        OverlayRig rig(QJsonArray{40, 75, 1400, 700}, {}, c.stored);
        Overlay& o = rig.make();
        EXPECT_EQ(o.iconSize(), c.size) << c.stored;
        EXPECT_EQ(rig.iconFrame().width, c.size) << c.stored;
    }
}

TEST(Overlay, SettingsOfTheWrongTypeTakeTheirDefaults)
{
    OverlayRig rig(QJsonArray{40, 75, 1400, 700}, {{"dock.expanded", QStringLiteral("false")},
                                                   {"overlay.icon", qint64(0)},
                                                   {"dock.rowAbove", false},
                                                   {"overlay.pin", QStringLiteral("YES")},
                                                   {"overlay.pinOffset", qint64(5)}});
    Overlay o(rig.deps(), false);
    EXPECT_TRUE(o.expanded());
    EXPECT_TRUE(o.iconOn());
    EXPECT_FALSE(o.rowAbove());
    // The plain Boolean reading takes a "YES" text, as the pin always has.
    EXPECT_TRUE(o.pinned());
    EXPECT_EQ(o.pinOffset(), (NsPoint{42, -72}));
}

TEST(Overlay, ToggleStoresTheStateAndACollapsedDockNeverSavesItsPlace)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    o.toggle();
    EXPECT_FALSE(o.expanded());
    EXPECT_EQ(rig.defaults->object("dock.expanded"), QVariant(false));
    EXPECT_FALSE(o.panel()->isVisible());
    EXPECT_TRUE(o.iconPanel()->isVisible());

    // A far-off saved place while collapsed: shown inside when it opens, not rewritten before.
    rig.defaults->set("dock.anchor", QStringLiteral("{9000, 9000}"));
    Overlay again(rig.deps(), false);
    gui::OverlayPanels::make(again, rig.sources);
    again.relayout();
    EXPECT_EQ(rig.stored("dock.anchor"), QStringLiteral("{9000, 9000}"));
    again.toggle();
    EXPECT_EQ(again.panel()->frame().maxX(), 1440);
    EXPECT_EQ(again.panel()->frame().maxY(), 875);
    EXPECT_EQ(rig.stored("dock.anchor"), QStringLiteral("{1440, 875}"));
}

TEST(Overlay, ADraggedDockKeepsItsPlaceAndTheIconOpensItThere)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    const NsRect icon = rig.iconFrame();
    o.moveTo({900, 700});
    o.saveAnchor();
    EXPECT_EQ(rig.iconFrame(), icon);
    EXPECT_EQ(rig.stored("dock.anchor"), QStringLiteral("{900, 700}"));
    o.toggle();
    o.toggle();
    EXPECT_EQ((NsPoint{rig.dockFrame().maxX(), rig.dockFrame().maxY()}), (NsPoint{900, 700}));
    EXPECT_EQ(point(rig.stored("dock.anchor")), (NsPoint{900, 700}));
}

// A place stored at one screen scale is the same spot of the screen at another, kept inside the
// screen's free area; one stored before the scale was kept is read as points, as it always was.
TEST(Overlay, AStoredPlaceComesBackAtTheSameSpotOfTheScreenWhateverTheScale)
{
    const struct Case {
        const char* what;
        QVariantMap stored;
        double screenScale;
        NsPoint dock, icon;
        std::optional<QString> storedAfter; // dock.anchor once laid out; none: as it was
    } cases[] = {
        {"stored at 2, read at 1",
         {{"dock.anchor", "{700, 400}"},
          {"dock.anchorScale", 2.0},
          {"overlayAnchor", "{716, 300}"},
          {"overlayAnchorScale", 2.0}},
         1,
         {1400, 800},
         {1432, 600},
         std::nullopt},
        {"stored at 1, read at 2",
         {{"dock.anchor", "{1400, 800}"},
          {"dock.anchorScale", 1.0},
          {"overlayAnchor", "{1432, 600}"},
          {"overlayAnchorScale", 1.0}},
         2,
         {700, 400},
         {716, 300},
         std::nullopt},
        {"stored at 2 near the top-right corner, read at 1: kept inside",
         {{"dock.anchor", "{760, 450}"}, {"dock.anchorScale", 2.0}},
         1,
         {1440, 875},
         {1432, 459.5},
         QStringLiteral("{1440, 875}")},
        {"stored without a scale: points",
         {{"dock.anchor", "{700, 400}"}, {"overlayAnchor", "{716, 300}"}},
         1,
         {700, 400},
         {716, 300},
         std::nullopt},
        {"a scale of the wrong type: points",
         {{"dock.anchor", "{700, 400}"}, {"dock.anchorScale", QStringLiteral("2")}},
         1,
         {700, 400},
         {1432, 459.5},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OverlayRig rig(QJsonArray{40, 75, 1400, 700}, c.stored, 0, c.screenScale);
        rig.make();
        EXPECT_EQ((NsPoint{rig.dockFrame().maxX(), rig.dockFrame().maxY()}), c.dock);
        EXPECT_EQ((NsPoint{rig.iconFrame().maxX(), rig.iconFrame().maxY()}), c.icon);
        EXPECT_EQ(rig.stored("dock.anchor"), c.storedAfter.value_or(c.stored.value("dock.anchor").toString()));
        if (c.storedAfter) {
            EXPECT_EQ(rig.defaults->object("dock.anchorScale"), QVariant(c.screenScale)) << "stored with its scale";
        }
    }

    // A place the user drags to is stored with the screen's scale.
    OverlayRig rig(QJsonArray{40, 75, 1400, 700}, {}, 0, 2);
    Overlay& o = rig.make();
    o.moveTo({600, 400});
    o.saveAnchor();
    EXPECT_EQ(rig.stored("dock.anchor"), QStringLiteral("{600, 400}"));
    EXPECT_EQ(rig.defaults->object("dock.anchorScale"), QVariant(2.0));
    o.setIconAnchor({500, 300});
    o.saveIconAnchor();
    EXPECT_EQ(rig.stored("overlayAnchor"), QStringLiteral("{500, 300}"));
    EXPECT_EQ(rig.defaults->object("overlayAnchorScale"), QVariant(2.0));
}

TEST(Overlay, ShownFrameIsTheUnionOfWhatShows)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    EXPECT_EQ(o.shownFrame(), rig.dockFrame().united(rig.iconFrame()));
    o.toggle();
    EXPECT_EQ(o.shownFrame(), rig.iconFrame());
    o.setIconOn(false);
    EXPECT_FALSE(o.shownFrame());
    EXPECT_EQ(rig.defaults->object("overlay.icon"), QVariant(false));
}

TEST(Overlay, TheMenusDockSwitchOpensAHiddenOverlay)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    o.toggle();
    o.setVisible(false);
    EXPECT_FALSE(o.iconPanel()->isVisible());
    o.setDockOpen(true);
    EXPECT_TRUE(o.visible());
    EXPECT_TRUE(o.expanded());
    EXPECT_TRUE(o.dockOpen());
    EXPECT_TRUE(o.panel()->isVisible());
    o.setDockOpen(false);
    EXPECT_FALSE(o.expanded());
}

TEST(Overlay, APanelThatWouldCoverAnAlertGivesWayUntilNoneIsUnderIt)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    const NsRect dock = rig.dockFrame(), icon = rig.iconFrame();
    ASSERT_FALSE(dock.intersects(icon));
    const struct Case {
        const char* alert;
        QList<NsRect> frames;
        bool dockShows, iconShows;
    } cases[] = {
        {"over the dock's corner", {{dock.x - 50, dock.y - 50, 60, 60}}, false, true},
        {"over the icon", {{icon.x + 10, icon.y + 10, 300, 20}}, true, false},
        {"two, over both", {{dock.midX(), dock.midY(), 10, 10}, {icon.midX(), icon.midY(), 10, 10}}, false, false},
        {"touching the dock's edge only", {{dock.maxX(), dock.y, 5, 5}}, true, true},
        {"elsewhere", {{0, 0, 100, 100}}, true, true},
        {"none any more", {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alert);
        o.giveWayTo(c.frames);
        EXPECT_EQ(o.panel()->isVisible(), c.dockShows);
        EXPECT_EQ(o.iconPanel()->isVisible(), c.iconShows);
        // Giving way keeps the places and the state the user chose.
        EXPECT_EQ(rig.dockFrame(), dock);
        EXPECT_EQ(rig.iconFrame(), icon);
        EXPECT_TRUE(o.dockOpen());
        EXPECT_TRUE(o.iconOn());
    }
    EXPECT_EQ(rig.log.count(QStringLiteral("dock: out of the way of an alert")), 2);
    EXPECT_EQ(rig.log.count(QStringLiteral("dock: back, no alert under it")), 2);

    // A dock dragged onto an alert that is up goes out of its way, and shows again off it.
    o.giveWayTo({{200, 200, 300, 200}});
    ASSERT_TRUE(o.panel()->isVisible());
    o.moveTo({450, 380});
    EXPECT_FALSE(o.panel()->isVisible());
    o.moveTo({1368, 453.5});
    EXPECT_TRUE(o.panel()->isVisible());
    // Opened from the menu while it would cover the alert, it waits until the alert is answered.
    o.moveTo({450, 380});
    o.toggle();
    o.setDockOpen(true);
    EXPECT_TRUE(o.dockOpen());
    EXPECT_FALSE(o.panel()->isVisible());
    o.giveWayTo({});
    EXPECT_TRUE(o.panel()->isVisible());
}

// The dock's content over a real store: which rows show, the agent grid within its limit and
// following the store tile by tile, the unread list and the floating icon's marks from run
// folders, the session tiles' failed press, and the tiles of owners that install themselves.
#include "base/commands/commands_model.h"
#include "base/paste/chat_app_words.h"
#include "base/paste/paste_settings.h"
#include "base/shell/notice.h"
#include "gui/dock/dock_rig.h"
#include "gui/dock/dock_sources.h"
#include "gui/shell/notice_panel.h"
#include "support/paste_rig.h"

#include "base/dock/dock_icon_rules.h"
#include "base/dock/dock_rows.h"
#include "base/foundation/notifications.h"
#include "base/shell/features.h"
#include "gui/dock/agent_button.h"
#include "gui/dock/agent_grid.h"
#include "gui/dock/drag_area.h"
#include "gui/dock/floating_icon_view.h"
#include "gui/dock/header_button.h"
#include "gui/dock/lens_row.h"
#include "gui/dock/session_button.h"
#include "gui/dock/unread_pill.h"
#include "gui/dock/voice_tile_view.h"
#include "support/picture_ground.h"
#include "support/shots.h"

#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using DockRows::Row;

namespace {

// Counts the paints each watched widget gets.
struct PaintCounter : QObject {
    QHash<QObject*, int> paints;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints[o];
        return false;
    }
};

// The first shape from the top of a tile's picture, inside its edge: its box, how much of the
// box it fills, and whether a corner of the box is drawn. Drawn is what stands out from the
// tile's most common colour.
struct DockInk {
    QRect box;
    double filled = 0;
    bool corners = false;

    static DockInk topShape(const QImage& picture)
    {
        constexpr int edge = 3;
        const QImage img
            = picture.convertToFormat(QImage::Format_RGB32).copy(picture.rect().adjusted(edge, edge, -edge, -edge));
        const QRgb g = testpictures::ground(img, img.rect());
        const auto inked = [&](int x, int y) { return testpictures::standsOut(img.pixel(x, y), g, 120); };
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y) {
            bool any = false;
            for (int x = 0; x < img.width() && !any; ++x)
                any = inked(x, y);
            if (any) {
                if (top < 0)
                    top = y;
                bottom = y;
            } else if (top >= 0) {
                break;
            }
        }
        DockInk out;
        if (top < 0)
            return out;
        int left = img.width(), right = -1, count = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < img.width(); ++x)
                if (inked(x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    ++count;
                }
        out.box = QRect(QPoint(left, top), QPoint(right, bottom));
        out.filled = double(count) / (out.box.width() * out.box.height());
        out.corners = inked(left, top) || inked(right, top) || inked(left, bottom) || inked(right, bottom);
        return out;
    }
};

} // namespace

TEST(DockContent, TheAgentGridKeepsToTheTileLimit)
{
    const struct {
        std::optional<QString> value;
        int tiles;
    } cases[] = {{std::nullopt, 7}, {"3", 3}, {"+3", 3}, {"0", 0}, {"-4", 0}, {"3 ", 7}, {"three", 7}, {"", 7}};
    for (const auto& c : cases) {
        DockRig rig;
        for (int i = 0; i < 7; ++i)
            rig.data.agent(QStringLiteral("agent%1").arg(i));
        rig.tiles = c.value;
        gui::OverlayView& v = rig.make();
        SCOPED_TRACE(c.value.value_or("(unset)").toStdString());
        EXPECT_EQ(v.grid()->buttons().size(), c.tiles);
        // The grid and the caption stand even with no tile in it.
        EXPECT_TRUE(v.rows().contains(Row::agents));
        EXPECT_TRUE(v.rows().contains(Row::caption));
        EXPECT_EQ(v.caption()->text(), "Agents");
        if (c.tiles == 3) {
            const auto& b = v.grid()->buttons();
            EXPECT_EQ(b[0]->geometry(), QRect(0, 0, 84, 72));
            EXPECT_EQ(b[1]->geometry(), QRect(92, 0, 84, 72));
            EXPECT_EQ(b[2]->geometry(), QRect(0, 80, 84, 72)) << "the odd tile stands in the left column";
        }
    }
}

TEST(DockContent, APublishThatChangedOneAgentRepaintsOnlyItsTile)
{
    DockRig rig;
    for (int i = 0; i < 100; ++i)
        rig.data.agent(QStringLiteral("agent%1").arg(i, 3, 10, QChar('0')));
    gui::OverlayView& v = rig.make();
    ASSERT_EQ(v.grid()->buttons().size(), 100);
    rig.overlay.overlay->panel()->window();
    const QList<gui::AgentButton*> before = v.grid()->buttons();
    PaintCounter counter;
    for (gui::AgentButton* b : before)
        b->installEventFilter(&counter);
    rig.settle();
    counter.paints.clear();

    // agent001 starts working: one tile, the second of the first row, is redrawn.
    rig.data.run("agent001", "20260102-080000", {{"input.md", "q"}, {"status", "working"}});
    rig.refresh();
    EXPECT_EQ(v.grid()->buttons(), before) << "the same tiles, not rebuilt";
    EXPECT_EQ(before[1]->tile().dot, AgentTile::Dot::working);
    EXPECT_EQ(before[1]->toolTip(), "Agent001: working");
    EXPECT_GE(counter.paints.value(before[1]), 1);
    for (int i = 0; i < 100; ++i) {
        if (i != 1) {
            EXPECT_EQ(counter.paints.value(before[i]), 0) << "tile " << i << " was repainted";
        }
    }

    // A publish that changes nothing the tiles show repaints none of them.
    counter.paints.clear();
    rig.refresh();
    for (gui::AgentButton* b : before)
        EXPECT_EQ(counter.paints.value(b), 0);
}

TEST(DockContent, TheUnreadListAndTheIconFollowTheRunFolders)
{
    DockRig rig;
    rig.data.agent("chat");
    rig.data.agent("news", "# N\n", {{"mission.json", R"({"title": "Daily News"})"}});
    rig.runDone("chat", "20260102-081500");
    rig.runDone("news", "20260102-081600", {{"kind", "check"}, {"heartbeat", ""}});
    gui::OverlayView& v = rig.make();
    gui::FloatingIconView* icon = gui::OverlayPanels::icon(*rig.overlay.overlay);
    ASSERT_TRUE(icon);

    ASSERT_TRUE(v.rows().contains(Row::unread));
    EXPECT_EQ(v.unreadPill()->runs().size(), 2);
    EXPECT_EQ(icon->marks().unread, 2);
    const QString tip = icon->toolTip();
    EXPECT_TRUE(tip.startsWith("Close the dock. Drag to move\n\n2 unread:\n\u2022 Daily News \u00B7 heartbeat \u00B7 "))
        << qPrintable(tip);
    EXPECT_TRUE(tip.contains("\n\u2022 Pim \u00B7 reply \u00B7 ")) << qPrintable(tip);
    // The news tile carries the red dot; the assistant's tooltip counts its result.
    ASSERT_EQ(v.grid()->buttons().size(), 2);
    for (const gui::AgentButton* b : v.grid()->buttons())
        if (b->tile().name == "chat")
            EXPECT_EQ(b->toolTip(), "Pim: 1 new");
        else
            EXPECT_EQ(b->toolTip(), "Daily News: 1 new");

    // Menu entries act on the list: "Mark all read" writes every "seen" marker in one go.
    v.unreadPill()->fillMenu();
    const QList<QAction*> actions = v.unreadPill()->menu()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions.last()->text(), "Mark all read");
    actions.last()->trigger();
    rig.settle();
    EXPECT_FALSE(v.rows().contains(Row::unread));
    EXPECT_EQ(icon->marks().unread, 0);
    EXPECT_EQ(icon->toolTip(), "Close the dock. Drag to move");

    // A run at work puts the working mark on the icon, with nothing unread.
    rig.data.run("news", "20260102-090000", {{"input.md", "q"}, {"status", "working"}});
    rig.refresh();
    EXPECT_TRUE(icon->marks().working);
}

// What the dock's tiles pick reaches the actions the dock was given: an unread run shows its
// agent, a snippet is pasted, the voice tile's chat opens, a tap on the name brings the app
// forward and one on the mark folds the dock.
TEST(DockContent, WhatTheTilesPickReachesTheDocksActions)
{
    DockRig rig;
    rig.data.agent("chat");
    rig.runDone("chat", "20260102-081500");
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/lenses");
    QFile f(dir.path() + "/lenses/sig.md");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# sig\n\nBest\n");
    f.close();
    LensStore::Env env;
    env.userRoot = dir.path() + "/lenses";
    env.defaults = rig.overlay.defaults.get();
    env.log = [](const QString&) {};
    rig.overlay.sources.lenses.emplace(dir.path() + "/bundle", env);
    int activated = 0;
    rig.overlay.sources.activate = [&] { ++activated; };
    gui::OverlayView& v = rig.make();

    v.unreadPill()->fillMenu();
    ASSERT_FALSE(v.unreadPill()->menu()->actions().isEmpty());
    v.unreadPill()->menu()->actions().first()->trigger();
    EXPECT_EQ(rig.shown, QStringList{"chat"});

    auto* snippets = v.findChild<gui::LensRow*>("snippetRow");
    ASSERT_TRUE(snippets);
    snippets->fillMenu();
    ASSERT_FALSE(snippets->menu()->actions().isEmpty());
    snippets->menu()->actions().first()->trigger();
    ASSERT_EQ(rig.pasted.size(), 1);
    EXPECT_TRUE(rig.pasted[0].startsWith("Best")) << qPrintable(rig.pasted[0]);

    TestVoiceAgent voice;
    rig.owners.setVoice(&voice);
    rig.settle();
    auto* tile = v.findChild<gui::VoiceTileView*>();
    ASSERT_TRUE(tile);
    QMenu* menu = tile->buildMenu();
    for (QAction* a : menu->actions())
        if (a->text() == "Open in Chat window")
            a->trigger();
    delete menu;
    EXPECT_EQ(rig.shown, (QStringList{"chat", "chat"}));
    rig.owners.setVoice(nullptr);

    auto* title = v.findChild<gui::DragArea*>("dockTitle");
    auto* mark = v.findChild<gui::DragArea*>("dockMark");
    ASSERT_TRUE(title && mark);
    QTest::mouseClick(title, Qt::LeftButton);
    EXPECT_EQ(activated, 1);
    ASSERT_TRUE(rig.overlay.overlay->expanded());
    QTest::mouseClick(mark, Qt::LeftButton);
    EXPECT_FALSE(rig.overlay.overlay->expanded());
}

TEST(DockContent, TheIconsBadgeCountsToNinetyNinePlus)
{
    DockRig rig;
    rig.data.agent("scout");
    for (int i = 0; i < 100; ++i)
        rig.runDone("scout",
                    QStringLiteral("20260102-08%1%2").arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')));
    rig.make();
    gui::FloatingIconView* icon = gui::OverlayPanels::icon(*rig.overlay.overlay);
    EXPECT_EQ(icon->marks().unread, 100);
    EXPECT_EQ(DockIconRules::countText(icon->marks().unread), "99+");
    EXPECT_TRUE(icon->toolTip().endsWith("\n\u2026and 92 more")) << qPrintable(icon->toolTip());
    // The pill stretches with the count; it stays inside the icon.
    const QRectF frame(0, 0, 64, 64);
    const QRectF wide = gui::DockIcon::badgeRect(frame, 100, frame);
    const QRectF one = gui::DockIcon::badgeRect(frame, 5, frame);
    EXPECT_GT(wide.width(), one.width());
    EXPECT_NEAR(one.width(), 20.48, 0.01);
    EXPECT_LE(wide.right(), 64);
}

TEST(DockContent, ASessionTileThatPressesNothingSaysSoForTwoSeconds)
{
    DockRig rig;
    gui::OverlayView& v = rig.make();
    ASSERT_TRUE(v.rows().contains(Row::sessionsAbove));
    ASSERT_EQ(v.sessionButtons().size(), 3);
    gui::SessionButton* fresh = v.sessionButtons()[1];
    EXPECT_EQ(fresh->caption(), "New");
    EXPECT_EQ(fresh->toolTip(), QStringLiteral("New Session in Claude (Ctrl+N)"));
    fresh->click();
    EXPECT_EQ(rig.pressed, QStringList{"New Session"});
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_EQ(fresh->caption(), "Nothing to do");
    // The no-entry sign above the note is a ring crossed by a bar, not a solid box: its corners
    // stay clear and most of its square is not ink.
    const DockInk sign = DockInk::topShape(fresh->grab().toImage());
    ASSERT_TRUE(sign.box.isValid()) << "no symbol drawn";
    EXPECT_GE(sign.box.width(), 12);
    EXPECT_LT(sign.filled, 0.6) << "a solid box";
    EXPECT_FALSE(sign.corners) << "a box's corners";
    rig.overlay.advance(1999);
    EXPECT_EQ(fresh->caption(), "Nothing to do");
    rig.overlay.advance(1);
    EXPECT_EQ(fresh->caption(), "New");

    rig.press = [](const QString&) { return SessionNote::Outcome{true, {}}; };
    v.sessionButtons()[0]->click();
    EXPECT_EQ(rig.pressed.last(), QStringLiteral("Search\u2026"));
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_EQ(v.sessionButtons()[0]->caption(), "Search");
}

// The session tiles as the app wires them, over the Claude commands, on a desktop with no chat
// app set: a press beeps, notes it on the tile and says on screen what is missing and which
// setting names the chat app; with the user's app set but closed, it names that app.
TEST(DockContent, ASessionTileSaysWhatIsMissingAndWhichSettingNamesTheChatApp)
{
    PasteRig desk(R"({"permissions": {"accessibility": true}, "apps": [
        {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102, "front": true}]})");
    CommandsModel::Deps commands;
    commands.bridge = desk.deps;
    commands.engine = [] { return std::optional<QString>(); };
    DockRig rig;
    const SessionNote::Press press = gui::DockSources::menuPress([&] { return commands; });
    rig.press = press;
    gui::NoticePanel::install();
    rig.tell = &gui::DockSources::showNotice;
    gui::OverlayView& v = rig.make();
    ASSERT_EQ(v.sessionButtons().size(), 3);
    for (gui::SessionButton* tile : v.sessionButtons()) {
        rig.notices.clear();
        tile->click();
        EXPECT_EQ(rig.notices, QStringList{ChatAppWords::noneSet()}) << tile->caption().toStdString();
        EXPECT_EQ(tile->caption(), "Nothing to do");
    }
    EXPECT_EQ(rig.beeps, 3);
    // The notice is on screen, its words drawn: dark ink on its light face.
    gui::NoticePanel* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<gui::NoticePanel*>(w); p && p->isVisible())
            shown = p;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), ChatAppWords::noneSet());
    const QImage face = shown->grab().toImage();
    int ink = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = 0; x < face.width(); ++x)
            ink += qGray(face.pixel(x, y)) < 110 && qAlpha(face.pixel(x, y)) > 200;
    EXPECT_GT(ink, 60) << "no words drawn";

    desk.defaults->set(paste_settings::claudeApps.key, QStringList{"org.example.chatter"});
    rig.notices.clear();
    v.sessionButtons()[1]->click();
    EXPECT_EQ(rig.notices, QStringList{"org.example.chatter isn't running: open it, then try again."});
    Notice::setMaker({});
}

TEST(DockContent, TilesOfOwnersNotBuiltAreHiddenUntilTheyInstall)
{
    DockRig rig;
    gui::OverlayView& v = rig.make();
    for (Row r : {Row::voice, Row::guide, Row::enhance, Row::takeToChat, Row::board, Row::caption})
        EXPECT_FALSE(v.rows().contains(r)) << int(r);
    EXPECT_FALSE(v.settingsButton()->isVisibleTo(&v));

    TestVoiceAgent voice;
    rig.owners.setVoice(&voice);
    rig.settle();
    EXPECT_TRUE(v.rows().contains(Row::caption));
    EXPECT_TRUE(v.rows().contains(Row::voice));
    EXPECT_TRUE(v.row(Row::voice)->isVisibleTo(&v));
    // The hold-to-talk keys read as this desktop's keys.
    QWidget* tile = v.findChild<QWidget*>("voiceTile");
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->toolTip(), "Hold to talk, let go to send. Or hold Menu + Super anywhere");

    int opened = 0;
    rig.owners.setSettings([&] { ++opened; });
    rig.settle();
    ASSERT_TRUE(v.settingsButton()->isVisibleTo(&v));
    v.settingsButton()->click();
    EXPECT_EQ(opened, 1);

    int boards = 0;
    rig.owners.setBoard({[&] { ++boards; }, [] { return std::optional<QString>("zephle"); }});
    rig.settle();
    EXPECT_EQ(v.rows().last(), Row::board);

    // A voice agent that goes away takes its tile along.
    rig.owners.setVoice(nullptr);
    rig.settle();
    EXPECT_FALSE(v.rows().contains(Row::voice));
}

TEST(DockContent, ThePinButtonAndTheHeightReport)
{
    DockRig rig;
    gui::OverlayView& v = rig.make();
    Overlay& o = *rig.overlay.overlay;
    gui::HeaderButton* pin = v.pinButton();
    EXPECT_EQ(pin->symbol(), "pin");
    EXPECT_EQ(pin->turn(), 45);
    pin->click();
    EXPECT_TRUE(o.pinned());
    EXPECT_EQ(pin->symbol(), "pin.fill");
    EXPECT_EQ(pin->turn(), 0);
    EXPECT_EQ(pin->toolTip(), "Pinned to Claude's window. Click, or drag the dock away, to unpin");
    pin->click();
    EXPECT_EQ(pin->symbol(), "pin");
    EXPECT_EQ(pin->toolTip(), "Pin to Claude's window: it follows Claude and makes room beside it");

    // The column's height reaches the controller and sizes the scroll frame.
    rig.settle();
    EXPECT_NEAR(o.gridHeight(), v.findChild<QWidget*>("dockRows")->sizeHint().height(), 0.5);
    EXPECT_EQ(v.scroller()->height(), int(std::lround(o.gridHeight())));

    rig.overlay.off.insert(Feature::pin);
    rig.overlay.off.insert(Feature::capture);
    rig.overlay.off.insert(Feature::sessions);
    rig.overlay.off.insert(Feature::lenses);
    foundation::Notifications::center().post(Features::changedNote);
    rig.settle();
    EXPECT_FALSE(pin->isVisibleTo(&v));
    EXPECT_EQ(v.rows(), QList<Row>{Row::header});
    // A header alone still gets a 60-point frame.
    EXPECT_EQ(v.scroller()->height(), 60);
}

// The icon glows while the voice agent listens, thinks or speaks, and stops glowing when it is
// idle again, whenever the agent was installed.
TEST(DockContent, TheIconsGlowFollowsTheVoiceAgentBackToIdle)
{
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "installed before the dock was made" : "installed after");
        DockRig rig;
        TestVoiceAgent voice;
        if (before)
            rig.owners.setVoice(&voice);
        rig.make();
        if (!before)
            rig.owners.setVoice(&voice);
        rig.settle();
        gui::FloatingIconView* icon = gui::OverlayPanels::icon(*rig.overlay.overlay);
        ASSERT_TRUE(icon);
        // Reddish pixels outside the picture: only the listening glow draws there (no unread badge).
        auto reddish = [&] {
            const QImage img = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    n += c.alpha() > 60 && c.red() > 150 && c.green() < 110 && c.blue() < 110;
                }
            return n;
        };
        EXPECT_EQ(reddish(), 0);
        voice.set(DockVoiceAgent::Phase::listening);
        rig.settle();
        EXPECT_GT(reddish(), 20);
        voice.set(DockVoiceAgent::Phase::idle);
        rig.settle();
        EXPECT_EQ(reddish(), 0);
    }
}

// Where the talk keys are heard only in our own windows (a Wayland desktop that binds no
// shortcuts for apps), the tile draws what works there, pixel for pixel the tile whose detail
// line is those words, and no longer the keys; its tooltip and its accessible words say the same.
TEST(DockContent, TheVoiceTileNamesTheKeysOnlyWhereTheyAreHeard)
{
    DockRig rig;
    gui::OverlayView& v = rig.make();
    TestVoiceAgent voice;
    rig.owners.setVoice(&voice);
    rig.settle();
    auto* tile = v.findChild<gui::VoiceTileView*>();
    ASSERT_TRUE(tile);
    const QImage keys = tile->grab().toImage();
    EXPECT_EQ(tile->accessibleDescription(), "Hold here, or Menu + Super");

    voice.onlyHere_ = true;
    emit voice.changed();
    rig.settle();
    const QImage onlyHere = tile->grab().toImage();
    EXPECT_TRUE(tile->toolTip().contains("the shortcut you made")) << qPrintable(tile->toolTip());
    EXPECT_FALSE(tile->toolTip().contains("Menu + Super")) << qPrintable(tile->toolTip());
    EXPECT_EQ(tile->accessibleDescription(), "Hold here, or your own shortcut");

    // The same tile with those words as its detail line, drawn beside it.
    TestVoiceAgent words;
    words.said_ = "Hold here, or your own shortcut";
    gui::VoiceTileView reference(words, nullptr, rig.overlay.sources.persona, rig.overlay.defaults.get());
    reference.setPalette(tile->palette());
    reference.setFont(tile->font());
    EXPECT_TRUE(onlyHere == reference.grab().toImage()) << "the tile does not draw \"Hold here, or your own shortcut\"";
    EXPECT_FALSE(onlyHere == keys);
    rig.owners.setVoice(nullptr);
}

// Pinned beside a Claude window whose place the desktop keeps to itself (a Wayland client's on
// GNOME), the dock stays beside its icon and says why on the screen once, and in the pin's
// tooltip while it stays pinned; where the window has a place it says nothing of the kind.
TEST(DockContent, APinThatCannotFollowTheWindowSaysWhyOnce)
{
    for (const bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "the window has a place" : "no place");
        DockRig rig;
        gui::OverlayView& v = rig.make();
        rig.overlay.sim->setPlacesOnScreen(OverlayRig::claudePid, placed);
        auto* pin = v.findChild<gui::HeaderButton*>("header.pin");
        ASSERT_TRUE(pin);
        const QString said = DockRows::pinNoPlace();
        for (int round = 0; round < 2; ++round) {
            pin->click();
            rig.settle();
            ASSERT_TRUE(rig.overlay.overlay->pinned());
            EXPECT_EQ(pin->toolTip() == said, !placed) << qPrintable(pin->toolTip());
            pin->click();
            rig.settle();
            EXPECT_EQ(pin->toolTip(), DockRows::pinTip(false));
        }
        EXPECT_EQ(rig.notices, placed ? QStringList() : QStringList{said});
    }
    EXPECT_EQ(DockRows::pinNoPlace(), "Pinned, but this desktop doesn't tell apps where Claude's window is, so the "
                                      "dock stays beside its icon");
}

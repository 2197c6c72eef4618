// The agents window over a copy of the basic data home: the sidebar's rows at a mission, the
// mission page frame and its archived banner, the shelf, what counts as seen, the redraw that
// touches only changed rows, and a screenshot (ZEPHLE_LOOK_SHOTS keeps it).
#include "gui/agent_window/hub_window.h"
#include "base/agents/agent_test_support.h"
#include "base/fleet/fleet_model.h"
#include "gui/agent_window/mission_chat_view.h"
#include "gui/agent_window/reading_pane.h"
#include "gui/agent_window/report_view.h"
#include "gui/agent_window/run_list_view.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/conversation/composer.h"
#include "gui/fleet/fleet_pane.h"
#include "gui/guard/escape_closer.h"
#include "platform/defaults.h"
#include "support/shots.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

struct WindowRig {
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.window"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    bool appActive = true;
    std::optional<QString> keyTitle = QStringLiteral("Roziruvo");
    std::unique_ptr<HubWindow> window;

    WindowRig()
    {
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        store = rig.make();
    }
    HubWindow& open()
    {
        HubWindow::Env env;
        env.missionsOn = [] { return true; };
        env.persona = [] { return QStringLiteral("Pim"); };
        env.look = [] { return qint64(0); };
        env.chatArchived = [](const Conversation&) { return false; };
        env.now = [] { return QDateTime(QDate(2026, 1, 3), QTime(12, 0)); };
        env.appActive = [this] { return appActive; };
        env.keyWindowTitle = [this] { return keyTitle; };
        window = std::make_unique<HubWindow>(*store, state, env);
        window->resize(980, 620);
        return *window;
    }
    QStringList rowIds() const
    {
        QStringList out;
        for (const SidebarRow& r : window->sidebar()->rows())
            out.append(r.id);
        return out;
    }
    const SidebarRow* row(const QString& id) const
    {
        for (const SidebarRow& r : window->sidebar()->rows())
            if (r.id == id)
                return &r;
        return nullptr;
    }
    void settle()
    {
        QCoreApplication::processEvents();
        window->refresh();
    }
    QString shot(const QString& name) { return testshots::save(*window, settings.path(), name); }
};

} // namespace

TEST(HubWindow, OpensAtAMissionWithItsSidebarRows)
{
    WindowRig w;
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    HubWindow& win = w.open();
    EXPECT_EQ(win.windowTitle(), "Roziruvo");
    EXPECT_EQ(w.rowIds(),
              (QStringList{"heading:Your team", "team", "heading:Missions", "new:New mission", "mission:mission-news",
                           "heading:Chats with Pim", "new:New chat", "channel:Mac"}));
    const SidebarRow* news = w.row("mission:mission-news");
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(news->title, "Daily AI News");
    EXPECT_TRUE(news->subtitle.startsWith("pulled ")) << news->subtitle.toStdString();
    EXPECT_EQ(w.row("team")->subtitle, "Your team · 1 mission");
    // The list highlights the selected mission.
    const QListWidget* list = win.sidebar()->list();
    ASSERT_GE(list->currentRow(), 0);
    EXPECT_EQ(w.rowIds()[list->currentRow()], "mission:mission-news");

    auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->name(), "mission-news");
    EXPECT_FALSE(frame->banner()->isVisibleTo(frame));
    EXPECT_TRUE(!frame->sideChat() || !frame->sideChat()->isVisibleTo(frame)) << "the side chat is closed";
    w.state.setMissionChatOpen(true);
    w.settle();
    EXPECT_EQ(win.reading()->content(), frame); // same mission: updated in place
    ASSERT_NE(frame->sideChat(), nullptr);
    EXPECT_TRUE(frame->sideChat()->isVisibleTo(frame));

    const QString path = w.shot("agents_window_mission");
    EXPECT_TRUE(QFileInfo(path).size() > 0);
}

// A mission's frame is kept while the window looks elsewhere, so turning back costs a refresh,
// and what changed meanwhile shows on the kept frame.
TEST(HubWindow, TurningBackToAMissionReusesItsFrameWithWhatChangedMeanwhile)
{
    WindowRig w;
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    HubWindow& win = w.open();
    auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->banner()->isVisibleTo(frame));

    win.choose(HubState::Selection::shelf());
    w.settle();
    ASSERT_NE(qobject_cast<ShelfPane*>(win.reading()->content()), nullptr);
    EXPECT_FALSE(frame->isVisible()) << "kept out of sight";
    QFile archived(w.store->agentNamed("mission-news")->dir + "/archived");
    ASSERT_TRUE(archived.open(QIODevice::WriteOnly));
    archived.close();

    win.choose(HubState::Selection::mission("mission-news"));
    w.settle();
    EXPECT_EQ(win.reading()->content(), frame);
    EXPECT_TRUE(frame->banner()->isVisibleTo(frame)) << "archived while the window looked elsewhere";
}

// The side chat of a frame made while it was closed comes the first time it opens, on the frame
// shown or on a kept one turned back to, with what was typed for it before it existed; closed
// and opened again it keeps what was typed in it.
TEST(HubWindow, ASideChatFirstOpenedOnAMadeFrameShowsAndKeepsItsHalfTypedMessage)
{
    enum class Opened { onTheShownFrame, whileTheFrameIsKept };
    for (const Opened opened : {Opened::onTheShownFrame, Opened::whileTheFrameIsKept}) {
        SCOPED_TRACE(opened == Opened::onTheShownFrame ? "on the shown frame" : "while the frame is kept");
        WindowRig w;
        w.state.setSelection(HubState::Selection::mission("mission-news"));
        HubWindow& win = w.open();
        win.show();
        auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
        ASSERT_NE(frame, nullptr);
        ASSERT_FALSE(w.state.missionChatOpen());
        w.state.setMissionMessage(QStringLiteral("What changed since Mon"));
        if (opened == Opened::whileTheFrameIsKept) {
            win.choose(HubState::Selection::shelf());
            w.settle();
            w.state.setMissionChatOpen(true);
            w.settle();
            win.choose(HubState::Selection::mission("mission-news"));
        } else
            w.state.setMissionChatOpen(true);
        w.settle();
        ASSERT_EQ(win.reading()->content(), frame) << "the same frame, not a new one";
        MissionChatView* chat = frame->sideChat();
        ASSERT_NE(chat, nullptr);
        EXPECT_TRUE(chat->isVisibleTo(frame));
        EXPECT_EQ(chat->composer()->field()->toPlainText(), "What changed since Mon");
        EXPECT_EQ(chat->title()->text(), "Chat about Daily AI News");

        chat->composer()->field()->moveCursor(QTextCursor::End);
        QTest::keyClicks(chat->composer()->field(), "day?");
        w.state.setMissionChatOpen(false);
        w.settle();
        EXPECT_FALSE(chat->isVisibleTo(frame));
        w.state.setMissionChatOpen(true);
        w.settle();
        EXPECT_EQ(frame->sideChat(), chat) << "made once";
        EXPECT_TRUE(chat->isVisibleTo(frame));
        EXPECT_EQ(chat->composer()->field()->toPlainText(), "What changed since Monday?");
    }
}

// Turning through more missions than the window keeps frames of: each first visit shows that
// mission's own reports, newest first with the newest open; the oldest kept frame is let go on
// the next pass, and a turn back to its mission makes it again with the same reports.
TEST(HubWindow, FirstVisitsShowEachMissionsOwnReportsAndLetTheOldestKeptFrameGo)
{
    WindowRig w;
    const QString source = w.rig.home() + "/mission-news";
    QStringList missions{"mission-news"};
    for (int m = 1; m <= 5; ++m) {
        const QString name = QStringLiteral("mission-copy%1").arg(m);
        agenttest::copyTree(source, w.rig.home() + u'/' + name);
        // A report of its own, the newest, so each mission's list differs.
        w.rig.run(name, QStringLiteral("20260102-08000%1").arg(m),
                  {{"kind", "pull\n"},
                   {"status", "done\n"},
                   {"result.md", "## Copy " + QByteArray::number(m) + "\n\nFound it.\n"},
                   {"input.md", "Pull\n"}});
        missions << name;
    }
    w.store->refresh();
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    HubWindow& win = w.open();
    win.show();
    QPointer<MissionFrame> first = qobject_cast<MissionFrame*>(win.reading()->content());
    ASSERT_NE(first, nullptr);
    for (const QString& name : missions.mid(1)) {
        win.choose(HubState::Selection::mission(name));
        w.settle();
        auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->name(), name);
        const QList<::Run> pulls = w.store->pulls(*w.store->agentNamed(name));
        ASSERT_FALSE(pulls.isEmpty());
        const QStringList order = frame->runs()->order();
        ASSERT_FALSE(order.isEmpty()) << name.toStdString();
        EXPECT_EQ(order.first(), pulls.first().id) << "the newest report first";
        EXPECT_EQ(order.size(), std::min<qsizetype>(pulls.size(), frame->runs()->built()));
        auto* newest = qobject_cast<ReportView*>(frame->runs()->entry(order.first()));
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest->fields().run.dir, pulls.first().dir) << "a card of this mission's own run";
        EXPECT_TRUE(newest->isOpen());
        for (const QString& id : order.mid(1)) {
            auto* card = qobject_cast<ReportView*>(frame->runs()->entry(id));
            ASSERT_NE(card, nullptr);
            EXPECT_FALSE(card->isOpen()) << id.toStdString();
            EXPECT_TRUE(card->fields().run.dir.startsWith(w.rig.home() + u'/' + name + "/runs/"));
        }
    }
    // Five frames made after the first: the window keeps four hidden and the one shown, so the
    // first went on a later pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "the oldest kept frame is let go";
    win.choose(HubState::Selection::mission("mission-news"));
    w.settle();
    auto* again = qobject_cast<MissionFrame*>(win.reading()->content());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name(), "mission-news");
    EXPECT_EQ(again->runs()->order().first(), w.store->pulls(*w.store->agentNamed("mission-news")).first().id);
}

// The click on a mission not shown lately is drawn in the pass that makes its frame: the frame
// is on the window once the choice is refreshed and laid out, and the picture then is the one
// the window settles on, not the pane without a page.
TEST(HubWindow, AFirstVisitIsDrawnInThePassOfTheClick)
{
    WindowRig w;
    agenttest::copyTree(w.rig.home() + "/mission-news", w.rig.home() + "/mission-copy");
    w.store->refresh();
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    w.appActive = false; // nothing is marked read, which would redraw the sidebar's counts
    HubWindow& win = w.open();
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    settle();

    win.choose(HubState::Selection::mission("mission-copy"));
    win.refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->name(), "mission-copy");
    EXPECT_TRUE(frame->isVisible()) << "the new frame waits for a later pass to show";
    const QImage clicked = win.grab().toImage();

    settle();
    const QImage settled = win.grab().toImage();
    ASSERT_EQ(clicked.size(), settled.size());
    int differing = 0;
    for (int y = 0; y < settled.height(); ++y)
        for (int x = 0; x < settled.width(); ++x)
            differing += clicked.pixel(x, y) != settled.pixel(x, y);
    EXPECT_EQ(differing, 0) << "the first picture of the visit is not the one it settles on";
}

TEST(HubWindow, AHalfTypedNewMissionSurvivesEscapeAndALookElsewhere)
{
    gui::EscapeCloser::install();
    WindowRig w;
    HubWindow& win = w.open();
    win.choose(HubState::Selection::editMission());
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    w.settle();
    // The new mission's kind and its repeat agree from the start.
    auto* kind = win.findChild<QComboBox*>("kind");
    ASSERT_NE(kind, nullptr);
    EXPECT_TRUE(kind->currentText().startsWith("Routine")) << kind->currentText().toStdString();
    EXPECT_NE(w.state.draft().mission().schedule, std::nullopt);

    auto* title = win.findChild<QLineEdit*>("title");
    ASSERT_NE(title, nullptr);
    title->setFocus();
    QTest::keyClicks(title, "My parcel");
    // Escape closes the window as a click on its close button would.
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_FALSE(win.isVisible());

    win.show();
    w.settle();
    title = win.findChild<QLineEdit*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "My parcel");

    // A look at a mission and back keeps it too.
    win.choose(HubState::Selection::mission("mission-news"));
    w.settle();
    win.choose(HubState::Selection::editMission());
    w.settle();
    title = win.findChild<QLineEdit*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "My parcel");

    // Cancel throws it away: the next new mission starts empty.
    auto* cancel = win.findChild<QPushButton*>("cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    w.settle();
    win.choose(HubState::Selection::editMission());
    w.settle();
    title = win.findChild<QLineEdit*>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "");
}

TEST(HubWindow, ArchivedMissionShowsTheBannerUntilUnarchived)
{
    WindowRig w;
    w.state.setStatus("all");
    w.state.setSelection(HubState::Selection::mission("mission-parcel"));
    HubWindow& win = w.open();
    const SidebarRow* parcel = w.row("mission:mission-parcel");
    ASSERT_NE(parcel, nullptr);
    EXPECT_TRUE(parcel->archived);
    EXPECT_EQ(parcel->subtitle, "archived");

    auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->banner()->isVisibleTo(frame));
    w.shot("agents_window_archived");
    auto* button = frame->banner()->findChild<QPushButton*>("unarchive");
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_FALSE(QFileInfo::exists(w.rig.home() + "/mission-parcel/archived"));
    w.settle();
    EXPECT_FALSE(frame->banner()->isVisibleTo(frame));
    EXPECT_EQ(w.row("mission:mission-parcel")->subtitle.startsWith("archived"), false);
}

TEST(HubWindow, GoneMissionAndRowChoice)
{
    WindowRig w;
    w.state.setSelection(HubState::Selection::mission("mission-nope"));
    HubWindow& win = w.open();
    EXPECT_EQ(win.reading()->page().kind, ReadingPage::Kind::missionGone);

    // Choosing the channel row in the list selects it.
    const int mac = int(w.rowIds().indexOf("channel:Mac"));
    ASSERT_GE(mac, 0);
    win.sidebar()->list()->setCurrentRow(mac);
    EXPECT_EQ(w.state.selection(), HubState::Selection::channel("Mac"));
    w.settle();
    EXPECT_EQ(win.reading()->page().kind, ReadingPage::Kind::channel);

    // The trash button opens the shelf and turns to the accent colour.
    win.sidebar()->trashButton()->click();
    w.settle();
    EXPECT_EQ(w.state.selection(), HubState::Selection::shelf());
    EXPECT_TRUE(win.sidebar()->trashButton()->property("accent").toBool());
}

TEST(HubWindow, ShelfListsAndRestores)
{
    WindowRig w;
    w.state.setSelection(HubState::Selection::shelf());
    HubWindow& win = w.open();
    auto* shelf = qobject_cast<ShelfPane*>(win.reading()->content());
    ASSERT_NE(shelf, nullptr);
    ASSERT_EQ(shelf->shown().size(), 1);
    EXPECT_EQ(shelf->shown()[0].name, "mission-old");
    w.shot("agents_window_shelf");
    QWidget* row = shelf->findChild<QWidget*>("shelf:mission-old");
    ASSERT_NE(row, nullptr);
    QPushButton* restore = nullptr;
    for (auto* b : row->findChildren<QPushButton*>())
        if (b->text() == "Restore")
            restore = b;
    ASSERT_NE(restore, nullptr);
    restore->click();
    EXPECT_TRUE(QFileInfo::exists(w.rig.home() + "/mission-old"));
    EXPECT_TRUE(shelf->shown().isEmpty());
}

TEST(HubWindow, MarksSeenOnlyWhenReallyShown)
{
    const QString seen = "/mission-news/runs/20260101-073000/seen";
    {
        WindowRig w; // another window is key: nothing marked
        w.keyTitle = QStringLiteral("Settings");
        w.open();
        w.state.setSelection(HubState::Selection::mission("mission-news"));
        w.settle();
        EXPECT_FALSE(QFileInfo::exists(w.rig.home() + seen));
        w.keyTitle = QStringLiteral("Roziruvo"); // the window becomes key with that selection
        w.window->markSeenIfShown();
        EXPECT_TRUE(QFileInfo::exists(w.rig.home() + seen));
    }
    {
        WindowRig w;
        w.appActive = false;
        w.open();
        w.state.setSelection(HubState::Selection::mission("mission-news"));
        w.settle();
        EXPECT_FALSE(QFileInfo::exists(w.rig.home() + seen));
    }
    {
        // Key and in front: the choice marks what it shows on the turn after its frame.
        WindowRig w;
        HubWindow& win = w.open();
        win.choose(HubState::Selection::mission("mission-news"));
        win.refresh();
        EXPECT_FALSE(QFileInfo::exists(w.rig.home() + seen)) << "marked before the page was drawn";
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(w.rig.home() + seen); }, 5000));
        EXPECT_TRUE(w.store->runs().value("mission-news").first().seen);
    }
}

TEST(HubWindow, RefreshRedrawsOnlyChangedRows)
{
    WindowRig w;
    HubWindow& win = w.open();
    const int first = win.sidebar()->lastTouched();
    EXPECT_EQ(first, w.rowIds().size()); // the first build makes every row
    w.store->refresh();
    w.settle();
    EXPECT_EQ(win.sidebar()->lastTouched(), 0);

    // A new working pull in the mission: its row alone changes.
    // The store's publish alone brings the redraw.
    w.rig.run("mission-news", "20260103-110000", {{"kind", "pull\n"}, {"status", "working\n"}, {"input.md", "go\n"}});
    w.store->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(win.sidebar()->lastTouched(), 1);
    EXPECT_EQ(w.row("mission:mission-news")->mark, SidebarRow::Mark::spinner);
}

TEST(HubWindow, FilterMenuActsOnTheState)
{
    WindowRig w;
    HubWindow& win = w.open();
    QToolButton* filter = win.sidebar()->filterButton();
    EXPECT_FALSE(filter->property("filtering").toBool());
    QMenu* menu = filter->menu();
    emit menu->aboutToShow();
    QStringList labels;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            labels.append(a->text());
    EXPECT_EQ(labels, (QStringList{"Active", "Archived", "All", "Missions", "Reports", "Chats", "Clear filters"}));
    auto action = [&](const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return static_cast<QAction*>(nullptr);
    };
    action("Archived")->trigger();
    action("Chats")->toggle(); // off: hidden
    EXPECT_EQ(w.state.status(), "archived");
    EXPECT_EQ(w.state.hidden(), QSet<QString>{"chats"});
    w.settle();
    EXPECT_TRUE(filter->property("filtering").toBool());
    EXPECT_EQ(w.rowIds(),
              (QStringList{"heading:Your team", "team", "heading:Archived missions", "mission:mission-parcel"}));
    emit menu->aboutToShow();
    action("Clear filters")->trigger();
    EXPECT_EQ(w.state.status(), "active");
    EXPECT_TRUE(w.state.hidden().isEmpty());
}

TEST(HubWindow, ChartToggleAndDetailArea)
{
    WindowRig w;
    HubWindow& win = w.open();
    win.show();
    EXPECT_FALSE(win.chart()->isVisibleTo(&win));
    w.state.setShowChart(true);
    w.settle();
    EXPECT_TRUE(win.chart()->isVisibleTo(&win));
    EXPECT_TRUE(win.reading()->isVisibleTo(&win));
    w.state.setChartFull(true);
    w.settle();
    EXPECT_FALSE(win.reading()->isVisibleTo(&win));
    EXPECT_TRUE(win.chartToggle()->isChecked());
    // The pane draws the store's missions, and a pick opens one beside the chart.
    ASSERT_NE(win.chart()->chart(), nullptr);
    EXPECT_FALSE(win.chart()->emptyText()->isVisibleTo(&win));
    EXPECT_TRUE(win.chart()->flightLine()->text().startsWith("How's teamwork? "));
    win.chart()->pick(FleetModel::nodes(*w.store).first());
    w.settle();
    EXPECT_TRUE(win.reading()->isVisibleTo(&win));
    EXPECT_EQ(w.state.selection()->kind(), HubState::Selection::Case::mission);
}

TEST(HubWindow, PastedScreenshotTurnsToANewChat)
{
    WindowRig w;
    w.state.setSelection(HubState::Selection::mission("mission-news"));
    w.open();
    w.store->raiseNewChatRequest(); // no picture waiting: nothing changes
    EXPECT_EQ(w.state.selection(), HubState::Selection::mission("mission-news"));
    w.store->setPendingImage(AgentStore::PendingImage{"chat", QByteArray("png")});
    w.store->raiseNewChatRequest();
    EXPECT_EQ(w.state.selection(), HubState::Selection::newChat());
    w.settle();
    EXPECT_EQ(w.window->reading()->page().kind, ReadingPage::Kind::chat);
    EXPECT_EQ(w.window->reading()->page().chat, std::nullopt);
}

// The sidebar's relative times are made again when the first would read otherwise, not on a
// fixed tick: at noon, with the newest run at midnight ("12 hours ago") and the rest days old,
// the window sleeps for an hour or more.
TEST(HubWindow, TheSidebarWakesOnlyWhenATimeItTellsMoves)
{
    WindowRig w;
    w.open();
    w.settle();
    const QTimer* times = w.window->sidebar()->relativeTimes();
    ASSERT_TRUE(times);
    EXPECT_TRUE(times->isSingleShot());
    ASSERT_TRUE(times->isActive());
    EXPECT_GE(times->remainingTime(), 3'590'000);
    EXPECT_LE(times->remainingTime(), 12 * 3'600'000);
}

// At the window's least width the mission page's side chat shows whole beside the reports: its
// title, its New button and its composer lie inside the window and are drawn there, and the
// reports need no sideways scrolling, at ratios 1 and 2. That width still fits a screen of 800
// points (1600 pixels at scale 2).
TEST(HubWindow, AtItsLeastWidthTheMissionsSideChatShowsWhole)
{
    testshots::rerunAt(2);
    {
        WindowRig w;
        w.state.setSelection(HubState::Selection::mission("mission-news"));
        w.state.setMissionChatOpen(true);
        HubWindow& win = w.open();
        win.show();
        w.settle();
        // As narrow as it goes: a person drags its edge all the way in.
        win.resize(1, win.height());
        w.settle();
        QCoreApplication::processEvents();
        auto* frame = qobject_cast<MissionFrame*>(win.reading()->content());
        ASSERT_NE(frame, nullptr);
        MissionChatView* chat = frame->sideChat();
        ASSERT_NE(chat, nullptr);
        ASSERT_TRUE(chat->isVisible());
        const QImage img = win.grab().toImage();
        const qreal r = img.devicePixelRatio();
        const QRect window = win.rect();
        const auto at = [&](const QWidget* part) { return QRect(part->mapTo(&win, QPoint(0, 0)), part->size()); };
        const QRect field = at(chat->composer());
        for (const auto& [what, part] : {std::pair<const char*, const QWidget*>{"the chat", chat},
                                         {"its title", chat->title()},
                                         {"its New button", chat->newButton()},
                                         {"its composer", chat->composer()}}) {
            SCOPED_TRACE(what);
            EXPECT_TRUE(window.contains(at(part))) << "window " << win.width() << " wide, " << what << " at "
                                                   << at(part).x() << " to " << at(part).right();
            EXPECT_GE(part->width(), part->minimumSizeHint().width()) << "squeezed below what it needs";
        }
        EXPECT_GE(chat->width(), chat->minimumWidth());
        EXPECT_LE(win.width(), 790) << "wider than an 800-point screen holds with its frame";
        auto* reports = qobject_cast<QScrollArea*>(frame->runs()->parentWidget()->parentWidget());
        ASSERT_NE(reports, nullptr);
        EXPECT_FALSE(reports->horizontalScrollBar()->isVisible()) << "the report cards are cut at the side";
        // The composer's right end is drawn in the picture: ink in its last eighth.
        const QRect end = QRect(field.right() - field.width() / 8, field.top(), field.width() / 8, field.height())
                              .intersected(window);
        ASSERT_FALSE(end.isEmpty()) << "the composer's right end is outside the window";
        const QImage part = img.copy(QRect((QPointF(end.topLeft()) * r).toPoint(), (QSizeF(end.size()) * r).toSize()));
        const QRgb ground = part.pixel(part.width() / 2, part.height() / 2);
        EXPECT_FALSE(testshots::inkBox(part, ground, 24).isEmpty()) << "nothing drawn at the composer's end";
        w.shot(QStringLiteral("agents_window_least_width_chat_%1x").arg(r));
    }
}

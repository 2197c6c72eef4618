/*
 * Builds the agents window and keeps it in step with the store and the state. A user's action
 * writes to one of those two; their change signals queue a refresh(), which gathers the inputs
 * anew and hands them to the sidebar, the reading pane, the chart and the two sheets. The sheets
 * follow requests held in the state, so closing one has to clear its request. Runs are marked seen
 * apart from drawing, after the selection changes or a window gets the focus.
 */
#include "gui/agent_window/hub_window.h"
#include "base/shell/shell_settings.h"
#include "platform/words.h"

#include "base/agent_window/hub_commit.h"
#include "base/agent_window/mission_header.h"
#include "base/agent_window/sidebar_menus.h"
#include "base/agent_window/sidebar_model.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/conversation/chat_archive.h"
#include "base/foundation/setting.h"
#include "base/look/palette.h"
#include "base/shell/features.h"
#include "base/shell/marlo.h"
#include "gui/agent_window/mission_info_view.h"
#include "gui/agent_window/reading_pane.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/conversation/meeting_setup.h"
#include "gui/fleet/fleet_pane.h"
#include "gui/look/fill_button.h"
#include "gui/mission_editor/agent_editor.h"
#include "gui/shell/look.h"
#include "gui/shell/menus.h"
#include "gui/shell/symbols.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

HubWindow::HubWindow(AgentStore& store, HubState& state) : HubWindow(store, state, Env{}) {}

HubWindow::HubWindow(AgentStore& store, HubState& state, Env env, QWidget* parent)
    : QWidget(parent), store_(store), state_(state), env_(std::move(env))
{
    // Without an engine from the caller, the window makes one over its own store, so its work goes
    // to the same store its pages read.
    engine_ = env_.engine ? env_.engine : new AgentEngine(store_, this);
    // Each function left empty gets its default here, before any child is built, so later code can
    // call it without a check; calling an empty std::function throws.
    if (!env_.missionsOn)
        env_.missionsOn = [] { return Features::on(Feature::missions); };
    if (!env_.persona)
        env_.persona = [] { return Marlo::name(); };
    if (!env_.look)
        env_.look = [] { return shell_settings::personaLook.get(); };
    if (!env_.chatArchived)
        env_.chatArchived = [](const Conversation& c) { return ChatShelf::isArchived(c); };
    if (!env_.now)
        env_.now = [] { return QDateTime::currentDateTime(); };
    if (!env_.appActive)
        env_.appActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    if (!env_.keyWindowTitle)
        env_.keyWindowTitle = []() -> std::optional<QString> {
            // Qt gives null when no window of this application is active, which becomes no title
            // rather than an empty one.
            if (QWidget* w = QApplication::activeWindow())
                return w->windowTitle();
            return std::nullopt;
        };

    setWindowTitle(HubRules::windowTitle);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);
    if (gui::ShellMenus* menus = gui::ShellMenus::current())
        v->setMenuBar(menus->makeMainMenuBar(this));

    auto* toolbar = new QWidget(this);
    auto* th = new QHBoxLayout(toolbar);
    th->setContentsMargins(8, 4, 8, 4);
    th->addStretch(1);
    th->addWidget(new FillButton(toolbar));
    chartToggle_ = new QToolButton(toolbar);
    chartToggle_->setCheckable(true);
    chartToggle_->setAutoRaise(true);
    chartToggle_->setText(QStringLiteral("Fleet chart"));
    chartToggle_->setIcon(Symbols::icon(QStringLiteral("point.3.connected.trianglepath.dotted")));
    chartToggle_->setToolTip(
        platform::Words::shown(QStringLiteral("Show or hide the fleet chart beside what you're reading (⇧⌘F)")));
    connect(chartToggle_, &QToolButton::toggled, this, [this](bool on) {
        // refresh() sets the button from the state, and that emits toggled as well. The comparison
        // keeps this echo from writing the state again.
        if (on != state_.showChart())
            state_.setShowChart(on);
    });
    auto* chartKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    // The shortcut belongs to the window and still works while the button is hidden, so it has to
    // ask for the missions feature itself.
    connect(chartKey, &QShortcut::activated, this, [this] {
        if (env_.missionsOn())
            state_.setShowChart(!state_.showChart());
    });
    th->addWidget(chartToggle_);
    v->addWidget(toolbar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(state_, split);
    // The rows' menus act on this window's own store and persona.
    sidebar_->setMenuFor([this](const SidebarRow& r) {
        return SidebarMenus::forRow(r, store_, state_, env_.persona(), SidebarView::standardServices());
    });
    sidebar_->setMinimumWidth(sidebarLeastWidth);
    sidebar_->setMaximumWidth(380);
    detail_ = new QSplitter(Qt::Horizontal, split);
    detail_->setChildrenCollapsible(false);
    // The widest page fits beside the sidebar at the window's least width: a mission's reports
    // with its side chat, each at its least width, a splitter's handle between. That is still
    // narrower than a screen of 800 points (1600 pixels at scale 2).
    const int detailLeast
        = std::max(520, MissionFrame::runsLeastWidth + detail_->handleWidth() + MissionFrame::chatLeastWidth);
    detail_->setMinimumWidth(detailLeast);
    // With a handle of 5 and a detail area of 520 the sum is 220 + 5 + 520 = 745, so the floor of
    // 760 holds; a detail area of 560 gives 785, which wins.
    setMinimumSize(std::max(760, sidebarLeastWidth + split->handleWidth() + detailLeast), 460);
    reading_ = new ReadingPane(PageContext{store_, *engine_, state_, env_.persona, env_.now}, detail_);
    FleetPane::Env fleet;
    fleet.defaults = env_.defaults;
    fleet.now = env_.now;
    fleet.persona = env_.persona;
    fleet.look = env_.look;
    // The teams chart's mission popover is the mission page's about card.
    fleet.missionInfo = [this](const Agent& agent, QWidget* holder) -> QWidget* {
        MissionInfoEnv info;
        info.persona = env_.persona;
        info.nextRun = MissionHeaderModel::fleetNextRun(store_, env_.now);
        info.clock = [now = env_.now] {
            Clock::Context c = Clock::Context::current();
            // The day is taken in the context's own zone: 23:30 UTC is already the next day at
            // UTC+2.
            c.today = now().toTimeZone(c.zone).date();
            return c;
        };
        info.labels = [now = env_.now] {
            Mission::Schedule::LabelContext l = Mission::Schedule::LabelContext::current();
            l.now = now();
            return l;
        };
        return new MissionInfoView(agent, store_, info, {}, holder);
    };
    chart_ = new FleetPane(store_, state_, fleet, detail_);
    chart_->setMinimumWidth(300);
    split->addWidget(sidebar_);
    split->addWidget(detail_);
    // Index 1 is the detail area: it takes the extra width when the window grows, while the
    // sidebar keeps its own.
    split->setStretchFactor(1, 1);
    split->setSizes({290, 690});
    v->addWidget(split, 1);

    Look::ground(this, Palette::background());

    connect(sidebar_, &SidebarView::chosen, this, &HubWindow::choose);
    connect(&store_, &AgentStore::changed, this, &HubWindow::scheduleRefresh);
    connect(&state_, &HubState::changed, this, &HubWindow::scheduleRefresh);
    // The persona's name and look show in the sidebar, titles and notes: a rename redraws.
    connect(&platform::Desktop::current().standardDefaults(), &platform::Defaults::changed, this,
            [this](const QString& key) {
                if (key == shell_settings::personaName.key || key == shell_settings::personaLook.key)
                    scheduleRefresh();
            });
    // Only a request that carries an image turns the window to a new chat; other changes of the
    // request leave the selection alone.
    connect(&store_, &AgentStore::newChatRequestChanged, this, [this] {
        if (store_.pendingImage())
            state_.setSelection(HubState::Selection::newChat());
    });
    // The window is null when the focus leaves the application, and nothing is being read then.
    // Gaining the focus gives runs that ended in the meantime their chance to be marked.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
        if (w)
            markSeenIfShown();
    });
    // Recorded before the first draw, so that opening the window does not count as a change of
    // selection and queues no marking.
    lastSelection_ = state_.selection();
    refresh();
}

// The zero timer fires once control is back in the event loop, so several changes made by one
// handler are drawn together. Passing the window as context drops the call if the window is
// destroyed first.
void HubWindow::scheduleRefresh()
{
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        // A refresh made in the meantime (a choice refreshes at once) drew this already.
        if (pending_)
            refresh();
    });
}

ReadingInput HubWindow::readingInput() const
{
    ReadingInput in;
    const auto chat = store_.chatAgent();
    // Kept apart from the list, because an empty list alone could not tell a chat agent without
    // conversations from no chat agent.
    in.hasChatAgent = chat.has_value();
    if (chat)
        in.chats = store_.conversations(*chat);
    for (const Agent& a : store_.missions())
        in.missions.append(a.name);
    for (const Agent& a : store_.archived())
        in.archived.append(a.name);
    in.persona = env_.persona();
    return in;
}

void HubWindow::choose(const HubState::Selection& selection)
{
    // Turning to the new-mission row from elsewhere starts over unless a new mission is half
    // typed there; choosing it again keeps what was typed.
    if (HubRules::freshDraft(state_.selection(), selection, state_.draft(), state_.goal()))
        state_.setDraft(MissionDraft::newMission());
    // Set last, because the test above compares the selection being left with the new one.
    state_.setSelection(selection);
}

void HubWindow::refresh()
{
    // Cleared first: a change published while this draws can then queue another refresh, and a
    // timer already waiting finds nothing to do.
    pending_ = false;
    const bool missionsOn = env_.missionsOn();
    const SidebarInput in
        = SidebarModel::gather(store_, state_, env_.now(), env_.persona(), env_.look(), missionsOn, env_.chatArchived);
    const ReadingInput reading = readingInput();
    const std::optional<QString> firstChat
        = reading.chats.isEmpty() ? std::nullopt : std::optional<QString>(reading.chats.first().id);
    sidebar_->setRows(SidebarModel::build(in), HubRules::listSelection(state_.selection(), firstChat), missionsOn);
    const std::optional<QDateTime> next = SidebarModel::nextChange(in);
    // The sidebar gets a delay in milliseconds, counted from the same moment the rows were built
    // for: a change due 90 seconds later is passed as 90000.
    sidebar_->setNextChange(next ? std::optional(in.now.msecsTo(*next)) : std::nullopt);
    reading_->refresh(reading);

    chartToggle_->setVisible(missionsOn);
    chartToggle_->setChecked(state_.showChart());
    // This comes before the chart's refresh below, which asks isVisibleTo(this). That is true for
    // a shown pane even while the window itself is still hidden.
    switch (HubRules::detail(state_.showChart(), state_.chartFull())) {
    case HubRules::Detail::reading:
        reading_->show();
        chart_->hide();
        break;
    case HubRules::Detail::split:
        reading_->show();
        chart_->show();
        break;
    case HubRules::Detail::chart:
        reading_->hide();
        chart_->show();
        break;
    }
    // The chart is drawn only while it shows; it builds again only what moved.
    if (chart_->isVisibleTo(this))
        chart_->refresh();

    const auto& edit = state_.agentEdit();
    syncSheet(
        editSheet_, edit ? std::optional(edit->id) : std::nullopt,
        [this, target = edit] {
            const bool team = HubCommit::isTeam(*target, store_.allMissions(), state_.draft());
            // The editor's callback keeps its own copy of the target, so it still knows what to
            // write back after the state's request has changed.
            return new AgentEditor(
                *target, team,
                [this, t = *target](const std::optional<MissionDraft::Satellite>& sat) { return commit(t, sat); },
                this);
        },
        [this] { state_.setAgentEdit(std::nullopt); });
    const auto& invite = state_.meetingSetup();
    syncSheet(
        meetingSheet_, invite ? std::optional(invite->id) : std::nullopt,
        [this, request = invite] {
            // Copied for the handler below, which can run long after this function has returned.
            const QString team = request->team;
            auto* sheet = new MeetingSetup(*request, *engine_, {}, this);
            connect(sheet, &MeetingSetup::meetingStarted, this,
                    [this, team] { state_.setSelection(HubState::Selection::room(team)); });
            return sheet;
        },
        [this] { state_.setMeetingSetup(std::nullopt); });

    // If marking runs changes the store, the refresh that follows finds the same selection and
    // queues no second marking.
    if (lastSelection_ != state_.selection()) {
        lastSelection_ = state_.selection();
        // On the next turn: the page the choice shows is drawn first, and its seen marks (a
        // file a run, then every view of the unread counts following them) do not hold that
        // frame back.
        QTimer::singleShot(0, this, &HubWindow::markSeenIfShown);
    }
}

// Reads the selection, chats, missions and runs afresh, because it often runs later than the event
// that asked for it. The rule picks the runs that count as seen; when it picks none, the store is
// not called.
void HubWindow::markSeenIfShown()
{
    const auto chat = store_.chatAgent();
    const QList<Conversation> chats = chat ? store_.conversations(*chat) : QList<Conversation>();
    QStringList active;
    for (const Agent& a : store_.missions())
        active.append(a.name);
    const QList<Run> runs
        = HubRules::seenRuns(state_.selection(), env_.appActive(), env_.keyWindowTitle(), chats, active, store_.runs());
    if (!runs.isEmpty())
        store_.markSeen(runs);
}

// Brings one sheet in line with its request. A sheet whose id no longer matches is dropped, a
// matching one is left as it is with whatever was typed, and a missing one is built. When request
// A is replaced by B, a single call closes A's sheet and opens B's.
void HubWindow::syncSheet(Sheet& sheet, const std::optional<QUuid>& request, const std::function<QDialog*()>& make,
                          const std::function<void()>& clear)
{
    if (sheet.dialog && (!request || *request != sheet.id)) {
        // The request was withdrawn or replaced: this sheet goes without clearing anything.
        QDialog* old = sheet.dialog;
        // Emptying the pointer and disconnecting must come before close(): closing a dialog emits
        // finished, and the handler below would then clear the request that has just replaced this
        // one.
        sheet.dialog = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!request || sheet.dialog)
        return;
    QDialog* d = make();
    d->setWindowModality(Qt::WindowModal);
    sheet.dialog = d;
    sheet.id = *request;
    // The sheet is a member of the window, which is also the connection's context, so the
    // reference stays good as long as the handler can run. `clear` is copied, since the caller's
    // function is gone by then.
    connect(d, &QDialog::finished, this, [this, &sheet, d, clear] {
        if (sheet.dialog != d)
            return;
        // Emptied before clear(), so a refresh caused by the withdrawn request finds no sheet left
        // to close. The dialog is still emitting its signal here, hence deleteLater() instead of
        // delete.
        sheet.dialog = nullptr;
        d->deleteLater();
        clear();
    });
    // Returns at once, unlike exec(); the outcome arrives through finished.
    d->open();
}

std::optional<QString> HubWindow::commit(const AgentEditTarget& target,
                                         const std::optional<MissionDraft::Satellite>& sat)
{
    const HubCommit::Result r = HubCommit::commit(target, sat, store_.allMissions(), state_.draft());
    // A refusal leaves before either write below and goes back to the editor as its reason.
    if (r.refused)
        return r.refused;
    if (r.save)
        store_.save(r.save->mission, r.save->name, r.save->pullNow, r.save->keepState);
    if (r.draft)
        state_.setDraft(*r.draft);
    return std::nullopt;
}

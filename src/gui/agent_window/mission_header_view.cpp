/*
 * Lays out the top of a mission's page once, then keeps it current through refresh(), which takes
 * the newly read agent and pushes titles, status, costs and roster into the existing widgets.
 * Clicks mostly change the shared window state instead of opening anything directly.
 * syncPopovers() compares that state with what is on screen and closes or opens the two cards, and
 * a card the user closes writes its closing back to the state. The quick edit holds unsaved input,
 * so its closing goes through closeQuickEdit(), which commits before letting the editor go.
 */
#include "gui/agent_window/mission_header_view.h"

#include "base/agent_window/hub_state.h"
#include "base/agent_window/mission_header.h"
#include "base/agent_window/mission_palette.h"
#include "base/agent_window/sidebar_menus.h"
#include "base/agents/agent_store.h"
#include "base/foundation/setting.h"
#include "base/look/fuel.h"
#include "base/mission_editor/mission_editor_settings.h"
#include "base/mission_editor/mission_form_rules.h"
#include "gui/agent_window/mission_info_view.h"
#include "gui/agent_window/mission_parts_view.h"
#include "gui/agent_window/roster_view.h"
#include "gui/agent_window/run_control_view.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/look/fuel_bar.h"
#include "gui/mission_editor/mission_quick_edit.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/menu_view.h"
#include "gui/shell/popover.h"
#include "gui/shell/status_dot.h"
#include "gui/shell/symbols.h"
#include "platform/desktop.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace H = MissionHeaderModel;
using Look::Text;

namespace {

QToolButton* barButton(const QString& symbol, const QString& name, const QString& help, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(symbol));
    b->setIconSize(QSize(18, 18));
    b->setToolTip(help);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Keeps the order and carries over just the three fields the bar needs.
QList<FuelBar::Part> barParts(const QList<MissionCosts::Part>& parts)
{
    QList<FuelBar::Part> out;
    for (const MissionCosts::Part& p : parts)
        out.append({p.id, p.fuel, p.color});
    return out;
}

} // namespace

// Builds the fixed widgets without the agent's data. refresh() at the end fills them in and adds
// the icon tile.
MissionHeaderView::MissionHeaderView(const Agent& agent, const PageContext& context, QWidget* parent)
    : QWidget(parent), agent_(agent), context_(context)
{
    setObjectName(QStringLiteral("missionHeader"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::panel);
    v->setSpacing(Look::Space::small);

    // Title row.
    auto* top = new QHBoxLayout;
    top->setSpacing(Look::Space::roomy);
    titleButton_ = new MissionClickRow(this);
    titleButton_->setObjectName(QStringLiteral("missionTitle"));
    titleButton_->setToolTip(H::titleHelp);
    // Kept as a member because refresh() later inserts the icon tile in front of the title.
    titleInner_ = new QHBoxLayout(titleButton_);
    titleInner_->setContentsMargins(Look::Margin::none);
    titleInner_->setSpacing(Look::Space::medium);
    title_ = new ElidedLabel(Qt::ElideRight, 60, titleButton_);
    title_->setFont(Look::font(font(), Text::title, QFont::Bold));
    titleInner_->addWidget(title_);
    titleInner_->addWidget(Look::symbol(QStringLiteral("info.circle"), Palette::secondary().in(titleButton_->palette()),
                                        14, titleButton_));
    // Reaches the children that exist now. The icon tile is made later, so refresh() has to adopt
    // it separately.
    for (QWidget* w : titleButton_->findChildren<QWidget*>())
        titleButton_->adopt(w);
    // As wide as the title needs and no wider, the first to give way when the row is narrow.
    titleButton_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    title_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    connect(titleButton_, &MissionClickRow::clicked, this,
            [this] { context_.state.setInspect(H::inspectKey(agent_)); });
    top->addWidget(titleButton_);
    tags_ = new MissionTagsView(this);
    top->addWidget(tags_, 0, Qt::AlignVCenter);
    top->addStretch(1);

    chatToggle_ = barButton(QStringLiteral("bubble.right"), QStringLiteral("chatToggle"), H::chatHelp, this);
    chatToggle_->setCheckable(true);
    connect(chatToggle_, &QToolButton::clicked, this,
            [this] { context_.state.setMissionChatOpen(!context_.state.missionChatOpen()); });
    top->addWidget(chatToggle_);

    actions_ = barButton(QStringLiteral("ellipsis.circle"), QStringLiteral("missionActions"), H::actionsHelp, this);
    actions_->setPopupMode(QToolButton::InstantPopup);
    actions_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto* menu = new QMenu(actions_);
    actions_->setMenu(menu);
    // Built as it opens, so it reflects the folder's markers at that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        gui::fillMenu(menu, SidebarMenus::missionActions(agent_, context_.store, context_.state, true,
                                                         SidebarView::standardServices()));
    });
    // "Edit…" of this menu opens the quick edit under the button the user pressed, not under the
    // status row it otherwise hangs from.
    connect(menu, &QMenu::triggered, this, [this] {
        // Every entry of the menu arrives here, so the state tells whether the quick edit is
        // wanted; for other entries the anchor stays as it was.
        if (!H::quickEditing(context_.state, agent_))
            return;
        // If the card is already up, it is moved under the button. If not, syncPopovers() reads
        // this anchor when it opens the card.
        quickAnchor_ = actions_;
        if (quickPopover_->isVisible())
            quickPopover_->showUnder(actions_);
    });
    top->addWidget(actions_);

    runControl_ = new RunControlView(this);
    connect(runControl_, &RunControlView::runPressed, this, &MissionHeaderView::pull);
    connect(runControl_, &RunControlView::stopPressed, this, [this] { H::stop(context_.engine, agent_); });
    top->addWidget(runControl_, 0, Qt::AlignVCenter);
    v->addLayout(top);

    // Status row.
    statusRow_ = new MissionClickRow(this);
    statusRow_->setObjectName(QStringLiteral("missionStatus"));
    statusRow_->setToolTip(H::statusHelp);
    auto* sr = new QHBoxLayout(statusRow_);
    sr->setContentsMargins(0, 1, 0, 1);
    sr->setSpacing(Look::Space::small);
    dot_ = new StatusDot(7, Palette::green(), statusRow_);
    sr->addWidget(dot_, 0, Qt::AlignVCenter);
    status_ = MissionLook::secondary(QString(), Text::callout, statusRow_);
    status_->setTextFormat(Qt::PlainText);
    // One line that may be cut rather than hold the page wider than the user made it.
    status_->setMinimumWidth(1);
    sr->addWidget(status_);
    sr->addWidget(
        Look::symbol(QStringLiteral("chevron.down"), Palette::secondary().in(statusRow_->palette()), 9, statusRow_), 0,
        Qt::AlignVCenter);
    for (QWidget* w : statusRow_->findChildren<QWidget*>())
        statusRow_->adopt(w);
    connect(statusRow_, &MissionClickRow::clicked, this, [this] {
        // Set before the state, because changing the state can lead to a refresh that opens the
        // card, and the opening reads the anchor.
        quickAnchor_ = statusRow_;
        context_.state.setQuickEdit(agent_.name);
    });
    v->addWidget(statusRow_, 0, Qt::AlignLeft);

    failure_ = new QLabel(H::pullFailed, this);
    failure_->setObjectName(QStringLiteral("pullFailed"));
    failure_->setFont(Look::font(font(), Text::caption));
    MissionLook::tint(failure_, Palette::red());
    failure_->hide();
    v->addWidget(failure_);

    worth_ = MissionLook::secondary(QString(), Text::caption, this);
    worth_->setObjectName(QStringLiteral("worthLine"));
    worth_->setTextFormat(Qt::PlainText);
    worth_->setToolTip(MissionCosts::worthHelp);
    // As with the status line, a long text must not set the least width of the page.
    worth_->setMinimumWidth(1);
    v->addWidget(worth_);

    fuel_ = new FuelBar({}, true, nullptr, this);
    fuel_->setObjectName(QStringLiteral("teamFuel"));
    fuel_->setMaximumWidth(420);
    v->addWidget(fuel_);

    brief_ = MissionLook::secondary(QString(), Text::callout, this);
    brief_->setObjectName(QStringLiteral("briefLine"));
    brief_->setTextFormat(Qt::PlainText);
    brief_->setWordWrap(true);
    v->addWidget(brief_);
    until_ = MissionLook::secondary(QString(), Text::caption, this);
    until_->setObjectName(QStringLiteral("untilLine"));
    until_->setTextFormat(Qt::PlainText);
    until_->setWordWrap(true);
    v->addWidget(until_);
    roster_ = new RosterView(agent_, context_.store, context_.state, this);
    v->addWidget(roster_);

    infoPopover_ = new Popover(this);
    infoPopover_->setObjectName(QStringLiteral("infoPopover"));
    // Tells the state that the card is gone. Otherwise the next syncPopovers() would still find it
    // wanted and open it again.
    connect(infoPopover_, &Popover::closed, this,
            [this] { H::setInspecting(context_.state, H::inspectKey(agent_), false); });
    quickPopover_ = new Popover(this);
    quickPopover_->setObjectName(QStringLiteral("quickPopover"));
    // The same for the quick edit, whose input is also saved here, since the user can close the
    // card without using a button in it.
    connect(quickPopover_, &Popover::closed, this, [this] {
        closeQuickEdit();
        H::setQuickEditing(context_.state, agent_, false);
    });

    // Must stay last: refresh() uses the widgets and both popovers made above without checking
    // them.
    refresh(agent);
}

QString MissionHeaderView::titleText() const { return title_->text(); }
QString MissionHeaderView::statusText() const { return status_->text(); }

Clock::Context MissionHeaderView::clock() const
{
    Clock::Context c = Clock::Context::current();
    // A supplied clock replaces the real date, converted to the display zone first because the day
    // depends on it: 23:30 UTC in a zone two hours ahead is 01:30 of the next day, so today is
    // that next day.
    if (context_.now)
        c.today = context_.now().toTimeZone(c.zone).date();
    return c;
}

// Collects what the information card needs from the page, with the time passed as functions so
// that a card left open reads it afresh at each refresh.
MissionInfoEnv MissionHeaderView::infoEnv() const
{
    MissionInfoEnv env;
    env.persona = context_.persona;
    env.nextRun = H::fleetNextRun(context_.store, context_.now);
    // Captures the header itself, so this function must not be called once the header is gone. The
    // labels function below holds its own copy of the time source and has no such tie.
    env.clock = [this] { return clock(); };
    env.labels = [now = context_.now] {
        Mission::Schedule::LabelContext l = Mission::Schedule::LabelContext::current();
        if (now)
            l.now = now();
        return l;
    };
    return env;
}

void MissionHeaderView::pull()
{
    // A new attempt starts without the note of the last one.
    failure_->hide();
    // Becomes null if the header is destroyed before the callback runs, which the callback checks
    // before touching the note.
    QPointer<MissionHeaderView> self(this);
    H::pull(context_.store, agent_, [self](bool started) {
        // The launch is over by now; without a run the user would otherwise see nothing happen.
        if (self && !started)
            self->failure_->show();
    });
}

// Safe to call with nothing changed: the costlier parts compare with what they last showed before
// they rebuild. The agent is stored first because the steps below, and the click handlers later,
// read agent_ and not the argument.
void MissionHeaderView::refresh(const Agent& agent)
{
    agent_ = agent;
    // Points into agent_, so it holds only until agent_ is next assigned. It is null for an agent
    // without a mission.
    const Mission* mission = agent_.mission ? &*agent_.mission : nullptr;
    const QString persona = context_.persona ? context_.persona() : QString();

    // Title row.
    const Palette::Tone tone = MissionPalette::color(mission);
    // Joins everything the tile depends on into one string, for instance bell|#112233#aabbcc, so a
    // change of symbol or of either colour gives a different key and a new tile.
    const QString iconKey = agent_.icon + u'|' + tone.light.name() + tone.dark.name();
    if (!icon_ || iconKey != iconShown_) {
        delete icon_;
        icon_ = new IconTile(agent_.icon, tone, 30, titleButton_);
        // The constructor's adopting loop ran before this tile existed, and each replacement tile
        // needs adopting as well.
        titleButton_->adopt(icon_);
        titleInner_->insertWidget(0, icon_);
        iconShown_ = iconKey;
    }
    MissionLook::setText(title_, H::title(agent_, persona));
    tags_->setMission(mission);
    const bool chatOpen = context_.state.missionChatOpen();
    if (chatToggle_->isChecked() != chatOpen || chatToggle_->property("open").isNull()) {
        chatToggle_->setChecked(chatOpen);
        chatToggle_->setIcon(
            Symbols::icon(chatOpen ? QStringLiteral("bubble.right.fill") : QStringLiteral("bubble.right")));
        chatToggle_->setProperty("open", chatOpen);
    }
    const bool working = H::working(agent_, context_.store);
    runControl_->setState(working, H::canRun(agent_), H::isWatch(agent_));
    // A run under way makes the note about an earlier failed launch out of date, however the run
    // was started.
    if (working)
        failure_->hide();

    // Status row.
    dotOn_ = H::dotOn(agent_);
    // Green while the mission runs on its own, a faint grey when it does not.
    dot_->setTone(dotOn_ ? Palette::green() : Palette::secondary(), dotOn_ ? std::nullopt : std::optional(0.5));
    // Takes its labels from infoEnv(), so this line and the information card measure from the same
    // present moment.
    MissionLook::setText(status_, H::statusLine(agent_, context_.store, H::fleetNextRun(context_.store, context_.now),
                                                clock(), infoEnv().labels()));

    // Costs.
    MissionLook::setText(worth_, MissionCosts::worthLine(context_.store.worth(agent_), Fuel::inTokens()));
    const bool teamFuel = MissionCosts::showsTeamFuel(agent_);
    fuel_->setVisible(teamFuel);
    if (teamFuel) {
        const QList<MissionCosts::Part> parts = MissionCosts::fuelParts(agent_, context_.store);
        // fuelShown_ starts empty, as does the bar, so an empty first list needs no call. While
        // the bar is hidden both keep their last parts and still agree when it returns.
        if (parts != fuelShown_) {
            fuelShown_ = parts;
            fuel_->setParts(barParts(parts));
        }
    }

    // Brief, until and roster, for an agent with a mission.
    const std::optional<QString> brief = H::briefLine(agent_);
    brief_->setVisible(brief.has_value());
    MissionLook::setText(brief_, brief.value_or(QString()));
    const std::optional<QString> until = H::untilLine(agent_);
    until_->setVisible(until.has_value());
    MissionLook::setText(until_, until.value_or(QString()));

    // The first pass only closes, so an unwanted quick edit is saved before the roster is brought
    // up to date. Opening waits for the second pass, when the roster is in place.
    syncPopovers(true);
    roster_->setVisible(mission != nullptr);
    // Without a mission the roster is hidden and left as it was, since there is no team to show.
    if (mission) {
        const bool notes = mission_editor_settings::rosterNotes.get();
        roster_->refresh(agent_, notes);
    }
    syncPopovers(false);
}

void MissionHeaderView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QPointer<MissionHeaderView> self(this);
    // A zero delay waits for the next turn of the event loop, after the show has been dealt with.
    // If the page is hidden again by then, the visibility check in syncPopovers() keeps the cards
    // closed.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->syncPopovers(false);
    });
}

void MissionHeaderView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The page goes out of sight (another page took its place, "More options…" among them): its
    // cards are windows of their own and would stay on screen over the next page. Whatever the
    // state still wants opens again when the page shows.
    if (event->spontaneous())
        return;
    infoPopover_->dismiss();
    // An editor can exist while its card is not visible, and its input still has to be saved, so
    // either one is reason enough.
    if (quickPopover_->isVisible() || quick_) {
        quickPopover_->dismiss();
        closeQuickEdit();
    }
}

// Calling it twice does no harm: the second time quick_ is null, so nothing is saved again.
void MissionHeaderView::closeQuickEdit()
{
    // Saved now, while the agent and the store are certain to be there; the widget itself goes
    // on the next turn, since its own button may be what closed it.
    if (quick_)
        quick_->commit();
    quickPopover_->setContent(nullptr);
    // Cleared by hand, because the widget lives until the next turn and the QPointer would still
    // point to it. An opening in between would then take the outgoing editor for a usable one.
    quick_ = nullptr;
    // The next opening falls back to the status row unless a click names another anchor first.
    quickAnchor_ = nullptr;
}

// Brings the two cards in line with the window state. Closing is done on every call; opening needs
// closingOnly to be false and the page to be visible.
void MissionHeaderView::syncPopovers(bool closingOnly)
{
    const bool infoWanted = H::inspecting(context_.state, H::inspectKey(agent_));
    const bool quickWanted = H::quickEditing(context_.state, agent_);
    if (!infoWanted && infoPopover_->isVisible())
        infoPopover_->dismiss();
    // Checks the editor as well as the card, so that input is saved even when the card has already
    // gone from the screen.
    if (!quickWanted && (quickPopover_->isVisible() || quick_)) {
        quickPopover_->dismiss();
        closeQuickEdit();
    }
    // A card is a window of its own and would appear even over another page, so none opens from a
    // hidden one. showEvent() calls again once the page is there.
    if (closingOnly || !isVisible())
        return;

    if (infoWanted) {
        // A fresh view is made for each opening, or when the old one was destroyed and info_
        // turned null. A card already up is refreshed in place and keeps its position.
        if (!infoPopover_->isVisible() || !info_) {
            auto* view = new MissionInfoView(agent_, context_.store, infoEnv(),
                                             [this] { H::editFromInfo(context_.state, agent_); });
            infoPopover_->setContent(view);
            info_ = view;
            infoPopover_->showUnder(titleButton_);
        } else {
            info_->refresh(agent_);
        }
    }
    // The quick edit is built once per opening: rebuilding it would save and lose what is typed.
    if (quickWanted && !quickPopover_->isVisible()) {
        // An editor that still exists is shown again with what was typed in it; a new one is made
        // only when there is none.
        if (!quick_) {
            quick_ = new MissionQuickEdit(agent_, context_.store, context_.state);
            quickPopover_->setContent(quick_);
        }
        // The anchor is null when no click set it or when its widget has been destroyed; the
        // status row serves in both cases.
        quickPopover_->showUnder(quickAnchor_ ? quickAnchor_.data() : statusRow_);
    }
}

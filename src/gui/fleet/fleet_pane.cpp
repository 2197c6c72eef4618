/*
 * Builds a header and a chart area, and redraws both from the agent store, the window state and
 * the stored layout. refresh() is the one path for this: it updates the header, gets the nodes
 * from the cache, works out the focused agent and passes all of it to showChart(). The buttons and
 * menus only write to the state or the defaults and never touch the chart themselves. The pane
 * connects itself to the defaults alone, so after a change in the store or the window state
 * refresh() has to be called from outside.
 */
#include "gui/fleet/fleet_pane.h"

#include "base/agent_window/hub_state.h"
#include "base/agents/agent_store.h"
#include "base/fleet/fleet_model.h"
#include "base/fleet/fleet_pane_model.h"
#include "base/fleet/fleet_settings.h"
#include "base/foundation/setting.h"
#include "base/look/palette.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "gui/fleet/fleet_board.h"
#include "gui/fleet/fleet_org.h"
#include "gui/fleet/fleet_outline.h"
#include "gui/fleet/fleet_paint.h"
#include "gui/fleet/fleet_radial.h"
#include "gui/fleet/fleet_table.h"
#include "gui/fleet/fleet_teams.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/symbols.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <type_traits>

namespace {

const Setting<QString>& kFleetLayoutSetting = fleet_settings::layout;

// A press anywhere on the button opens its menu, with no separate arrow part. The text beside the
// icon is left to the caller, and the fixed size policy keeps the button from taking the flight
// line's room.
QToolButton* fleetMenuButton(const QString& symbol, const QString& tip, QWidget* parent)
{
    QToolButton* b = FleetPaint::iconButton(symbol, tip, parent);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setFont(Look::font(b->font(), Look::Text::callout));
    return b;
}

} // namespace

// The env argument is moved into env_, so defaults_ has to be set from the member and not from the
// argument. That works only while env_ is declared before defaults_ in the class.
FleetPane::FleetPane(AgentStore& store, HubState& state, Env env, QWidget* parent)
    : QWidget(parent),
      store_(store),
      state_(state),
      env_(std::move(env)),
      defaults_(env_.defaults ? *env_.defaults : platform::Desktop::current().standardDefaults())
{
    if (!env_.now)
        env_.now = [] { return QDateTime::currentDateTime(); };
    if (!env_.persona)
        env_.persona = [] { return Marlo::name(); };
    if (!env_.look)
        env_.look = [] { return qint64(Marlo::lookIndex()); };
    Look::ground(this, Palette::background());

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(0);
    auto* header = new QWidget(this);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Fleet"), header);
    title->setFont(Look::font(title->font(), Look::Text::headline));
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    h->addWidget(title);
    flight_ = new ElidedLabel(Qt::ElideRight, 40, header);
    flight_->setFont(Look::font(flight_->font(), Look::Text::callout));
    Look::tint(flight_, Palette::secondary());
    // The flight line is the only stretching item, so it takes the spare width and pushes the
    // buttons to the right edge.
    h->addWidget(flight_, 1);

    layoutButton_
        = fleetMenuButton(QStringLiteral("rectangle.3.group"), QStringLiteral("How to lay the fleet out"), header);
    auto* layouts = new QMenu(layoutButton_);
    // Each action captures its layout by value, because the loop variable is gone by the time the
    // action fires.
    for (FleetLayout l : offered())
        connect(layouts->addAction(FleetLayouts::label(l)), &QAction::triggered, this, [this, l] { setLayout(l); });
    layoutButton_->setMenu(layouts);
    h->addWidget(layoutButton_);

    meetingButton_ = fleetMenuButton(
        QStringLiteral("person.3"),
        QStringLiteral(
            "Call a team's leads together: their memory and latest reports, and the decisions only you can make"),
        header);
    meetingButton_->setText(QStringLiteral("Meeting room"));
    meetingItems_ = new QMenu(meetingButton_);
    meetingButton_->setMenu(meetingItems_);
    // Gives the menu its pick-a-room entry before the first refresh. The list equals the still
    // empty meetingCircles_, so it is the check for an empty menu that lets this call through.
    rebuildMeetingMenu({});
    h->addWidget(meetingButton_);

    fullButton_ = FleetPaint::iconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"),
                                         QStringLiteral("Fill the window with the chart"), header);
    connect(fullButton_, &QToolButton::clicked, this, [this] { state_.setChartFull(!state_.chartFull()); });
    h->addWidget(fullButton_);
    closeButton_ = FleetPaint::iconButton(QStringLiteral("xmark"), QStringLiteral("Hide the chart"), header);
    // Clears the whole-window flag as well, so it is not left set for a chart that is hidden.
    connect(closeButton_, &QToolButton::clicked, this, [this] {
        state_.setChartFull(false);
        state_.setShowChart(false);
    });
    h->addWidget(closeButton_);
    v->addWidget(header);
    v->addWidget(Look::divider(this));

    // Holds the empty text and the chart in one place; showChart() finds this widget again as the
    // parent of empty_.
    auto* area = new QWidget(this);
    area_ = new QVBoxLayout(area);
    area_->setContentsMargins(Look::Margin::none);
    empty_ = new QLabel(FleetPaneModel::emptyText, area);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    Look::tint(empty_, Palette::secondary());
    area_->addWidget(empty_);
    v->addWidget(area, 1);

    // Choosing a layout comes back through here: setLayout() writes the setting, and the change of
    // its key redraws the pane. Changes of other keys are ignored.
    connect(&defaults_, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == FleetLayouts::settingKey)
            refresh();
    });
    // Has to come last, since it uses every header widget and the empty label made above.
    refresh();
}

QList<FleetLayout> FleetPane::offered() { return FleetLayouts::all(); }

// A layout that the menu does not offer falls back to the outline, so the pane never draws one the
// user could not have picked.
FleetLayout FleetPane::layout() const
{
    const FleetLayout l = FleetLayouts::shown(kFleetLayoutSetting.get(defaults_));
    return offered().contains(l) ? l : FleetLayout::outline;
}

void FleetPane::setLayout(FleetLayout l) { kFleetLayoutSetting.set(defaults_, FleetLayouts::raw(l)); }

QLabel* FleetPane::flightLine() const { return flight_; }

// The mission is selected by its agent's name, the same name that refresh() reads back from the
// selection to find the focus.
void FleetPane::pick(const FleetNode& node)
{
    state_.setChartFull(false);
    state_.setSelection(HubState::Selection::mission(node.agent.name));
}

// Runs on every refresh, so an unchanged list returns early and the existing actions stay, even
// while the menu is open.
void FleetPane::rebuildMeetingMenu(const QStringList& circles)
{
    if (circles == meetingCircles_ && !meetingItems_->isEmpty())
        return;
    meetingCircles_ = circles;
    meetingItems_->clear();
    for (const QString& team : circles)
        connect(meetingItems_->addAction(FleetPaneModel::meetingItem(team)), &QAction::triggered, this, [this, team] {
            // Every click makes a new id, so calling the same team twice gives two different
            // invites.
            state_.setMeetingSetup(MeetingInvite{QUuid::createUuid(), team});
        });
    meetingItems_->addSeparator();
    connect(meetingItems_->addAction(FleetPaneModel::pickRoomItem), &QAction::triggered, this, [this] {
        state_.setMeetingSetup(MeetingInvite{QUuid::createUuid(), QString()});
    });
}

void FleetPane::refresh()
{
    // The time is read once and handed on, so all texts of one drawing are worded for the same
    // moment.
    const QDateTime now = env_.now();
    const QString flight = FleetPaneModel::flight(store_.inFlight());
    flight_->showText(flight);
    // The label may cut the line short, so the tooltip carries it in full.
    if (flight_->toolTip() != flight)
        flight_->setToolTip(flight);

    const FleetLayout l = layout();
    layoutButton_->setText(FleetLayouts::label(l));
    meetingButton_->setVisible(!store_.allMissions().isEmpty());
    rebuildMeetingMenu(store_.circles());
    const bool full = state_.chartFull();
    fullButton_->setIcon(Symbols::icon(full ? QStringLiteral("arrow.down.right.and.arrow.up.left")
                                            : QStringLiteral("arrow.up.left.and.arrow.down.right")));
    const QString tip = full ? QStringLiteral("Back to the chart beside your reading")
                             : QStringLiteral("Fill the window with the chart");
    fullButton_->setToolTip(tip);
    // The accessible name was set together with the first tooltip and has to follow it, or a
    // screen reader would announce the wrong action.
    fullButton_->setAccessibleName(tip);

    const QList<FleetNode> nodes = cache_.nodes(store_, now);
    std::optional<QString> page;
    // Only a mission page can give a focus; with any other selection, or none, page stays unset.
    if (state_.selection() && state_.selection()->kind() == HubState::Selection::Case::mission)
        page = state_.selection()->text();
    const QList<Agent> missions = store_.missions();
    const std::optional<Agent> shown = FleetPaneModel::shown(page, missions);
    // Passed on as a name because that is what the rows compare with; the outline tints the lead
    // whose agent has it.
    const std::optional<QString> focus = shown ? std::optional(shown->name) : std::nullopt;

    // The header is already up to date at this point. The chart is hidden rather than deleted, so
    // the same widget returns with the next nodes if the layout is still the same.
    if (nodes.isEmpty()) {
        if (chart_)
            chart_->hide();
        empty_->show();
        return;
    }
    empty_->hide();
    showChart(l, nodes, focus, now);
}

void FleetPane::showChart(FleetLayout l, const QList<FleetNode>& nodes, const std::optional<QString>& focus,
                          const QDateTime& now)
{
    // The chart is made anew only for another layout or when there is none; otherwise the widget
    // stays and keeps its own state, such as folded-out rows. The old one is deleted later by the
    // event loop, so it is still alive during this call.
    if (!chart_ || chartLayout_ != l) {
        // Only the chosen layout lives; the others keep nothing between draws.
        if (chart_)
            chart_->deleteLater();
        QWidget* parent = empty_->parentWidget();
        // Each layout says which node was clicked; the pane opens it.
        const auto made = [this](auto* chart) {
            // The parameter keeps the concrete chart type, which the connection needs: nodeOpened
            // is a signal of the chart classes, and QWidget has none.
            connect(chart, &std::remove_pointer_t<decltype(chart)>::nodeOpened, this, &FleetPane::pick);
            return chart;
        };
        switch (l) {
        case FleetLayout::board:
            chart_ = made(new FleetBoard(parent));
            break;
        case FleetLayout::table:
            chart_ = made(new FleetTable(parent));
            break;
        case FleetLayout::org:
            chart_ = made(new FleetOrg(store_, state_, defaults_, parent));
            break;
        case FleetLayout::teams:
            chart_ = made(new FleetTeams(store_, state_, defaults_, env_.missionInfo, parent));
            break;
        case FleetLayout::radial:
            chart_ = made(new FleetRadial(state_, defaults_, parent));
            break;
        // This branch is also how the outline itself gets made, as it has no case of its own.
        default:
            chart_ = made(new FleetOutline(parent));
            break;
        }
        // Recorded with the new widget, so that the next refresh in the same layout reuses it.
        chartLayout_ = l;
        area_->addWidget(chart_, 1);
    }
    chart_->show();
    // chart_ is a plain QWidget pointer and the draw() methods take different arguments, so the
    // type is found by casting. A new layout needs a case above and a branch here; without the
    // branch its widget would be shown but never given any nodes.
    if (auto* o = qobject_cast<FleetOutline*>(chart_))
        o->draw(nodes, focus, now);
    else if (auto* b = qobject_cast<FleetBoard*>(chart_))
        b->draw(nodes, focus, now);
    else if (auto* t = qobject_cast<FleetTable*>(chart_))
        t->draw(nodes, focus, now);
    else if (auto* org = qobject_cast<FleetOrg*>(chart_))
        org->draw(nodes, FleetPaneModel::relay(env_.persona()), gui::Shown::words(FleetModel::channels()), focus, now);
    else if (auto* teams = qobject_cast<FleetTeams*>(chart_))
        teams->draw(nodes, FleetPaneModel::relay(env_.persona()), gui::Shown::words(FleetModel::channels()), focus,
                    now);
    else if (auto* radial = qobject_cast<FleetRadial*>(chart_))
        radial->draw(nodes, env_.persona(), int(env_.look()), gui::Shown::words(FleetModel::channels()), focus, now);
}

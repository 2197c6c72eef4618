#pragma once
// The page that shows every standing agent as one chart: a header (the title, what is in
// flight, the layout menu, the meeting menu, the whole-window toggle and the close button),
// and the chart in the layout the user picked ("fleet.layout"). A click on a mission in any
// layout leaves the whole-window chart and opens that mission's page. It changes the window
// only through its state, and never writes the data home.
#include "base/fleet/fleet_layout.h"
#include "base/fleet/fleet_node_cache.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class AgentStore;
struct Agent;
class ElidedLabel;
class HubState;
class QLabel;
class QMenu;
class QToolButton;
class QVBoxLayout;
namespace platform {
class Defaults;
}

class FleetPane : public QWidget {
    Q_OBJECT
public:
    struct Env {
        platform::Defaults* defaults = nullptr; // the standard user defaults when null
        std::function<QDateTime()> now;         // the current time when unset
        std::function<QString()> persona{};     // Marlo::name when unset
        std::function<qint64()> look{};         // the setting "marlo.look" when unset
        // The about-this-mission card of the teams chart's popover; none: the header only opens.
        std::function<QWidget*(const Agent& agent, QWidget* parent)> missionInfo{};
    };
    FleetPane(AgentStore& store, HubState& state, Env env, QWidget* parent = nullptr);

    // Draws again from the store and the window state.
    void refresh();
    // What a click on a node does in every layout.
    void pick(const FleetNode& node);

    // The layouts the menu offers, in its order.
    static QList<FleetLayout> offered();
    // The layout drawn now (the outline for a stored value that names none).
    FleetLayout layout() const;
    void setLayout(FleetLayout layout);

    QLabel* flightLine() const;
    QToolButton* layoutMenu() const { return layoutButton_; }
    QToolButton* meetingMenu() const { return meetingButton_; }
    QToolButton* fullToggle() const { return fullButton_; }
    QToolButton* closeButton() const { return closeButton_; }
    QLabel* emptyText() const { return empty_; }
    // The chart widget of the present layout; null while the empty text shows.
    QWidget* chart() const { return chart_; }
    const FleetNodeCache& nodes() const { return cache_; }

private:
    void rebuildMeetingMenu(const QStringList& circles);
    void showChart(FleetLayout layout, const QList<FleetNode>& nodes, const std::optional<QString>& focus,
                   const QDateTime& now);

    AgentStore& store_;
    HubState& state_;
    Env env_;
    platform::Defaults& defaults_;
    FleetNodeCache cache_;
    ElidedLabel* flight_ = nullptr;
    QToolButton* layoutButton_ = nullptr;
    QToolButton* meetingButton_ = nullptr;
    QMenu* meetingItems_ = nullptr;
    QStringList meetingCircles_;
    QToolButton* fullButton_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QVBoxLayout* area_ = nullptr;
    QLabel* empty_ = nullptr;
    QPointer<QWidget> chart_;
    std::optional<FleetLayout> chartLayout_;
};

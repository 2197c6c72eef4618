#pragma once
// The top of a mission's page: what it is, when it ran and runs next, what it costs, its team, and the controls to pull, stop, pause and edit it.
//
// Every store or window-state publish calls refresh(): texts are set only when they changed, the
// roster and the tags are rebuilt only when their content did, and the two popovers (the
// mission's information, its quick edit) follow the window state's `inspect` and `quickEdit`.
#include "base/agent_window/mission_costs.h"
#include "base/agents/agent.h"
#include "base/look/clock_style.h"
#include "gui/agent_window/mission_info_view.h"
#include "gui/mission_editor/mission_quick_edit.h"
#include "gui/shell/page_view.h"

#include <QPointer>
#include <QWidget>

class FuelBar;
class IconTile;
class MissionClickRow;
class Popover;
class QHBoxLayout;
class QLabel;
class QToolButton;
class RosterView;
class RunControlView;
class StatusDot;

class MissionHeaderView : public QWidget {
    Q_OBJECT
public:
    MissionHeaderView(const Agent& agent, const PageContext& context, QWidget* parent = nullptr);
    // The store or the window state published; `agent` is the mission's agent as now read.
    void refresh(const Agent& agent);

    // The parts a person sees, for tests and screenshots.
    QString titleText() const;
    QString statusText() const;
    bool dotOn() const { return dotOn_; }
    QLabel* worthLine() const { return worth_; }
    QLabel* briefLine() const { return brief_; }
    QLabel* untilLine() const { return until_; }
    QLabel* failureNote() const { return failure_; }
    FuelBar* teamFuel() const { return fuel_; }
    RosterView* roster() const { return roster_; }
    MissionTagsView* tags() const { return tags_; }
    MissionClickRow* titleButton() const { return titleButton_; }
    MissionClickRow* statusRow() const { return statusRow_; }
    QToolButton* chatToggle() const { return chatToggle_; }
    QToolButton* actionsButton() const { return actions_; }
    RunControlView* runControl() const { return runControl_; }
    Popover* infoPopover() const { return infoPopover_; }
    Popover* quickPopover() const { return quickPopover_; }
    MissionInfoView* info() const { return info_; }
    MissionQuickEdit* quickEdit() const { return quick_; }

protected:
    // Popovers wanted while the page was still hidden open once it shows.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    MissionInfoEnv infoEnv() const;
    Clock::Context clock() const;
    void syncPopovers(bool closingOnly);
    void closeQuickEdit();
    void pull();

    Agent agent_;
    PageContext context_;
    MissionClickRow* titleButton_;
    QHBoxLayout* titleInner_;
    IconTile* icon_ = nullptr;
    QString iconShown_;
    QLabel* title_;
    MissionTagsView* tags_;
    QToolButton* chatToggle_;
    QToolButton* actions_;
    RunControlView* runControl_;
    MissionClickRow* statusRow_;
    StatusDot* dot_;
    bool dotOn_ = true;
    QLabel* status_;
    QLabel* failure_;
    QLabel* worth_;
    FuelBar* fuel_;
    QList<MissionCosts::Part> fuelShown_;
    QLabel* brief_;
    QLabel* until_;
    RosterView* roster_;
    Popover* infoPopover_;
    QPointer<MissionInfoView> info_;
    Popover* quickPopover_;
    QPointer<MissionQuickEdit> quick_;
    QPointer<QWidget> quickAnchor_; // what opened the quick edit; the status row when none
};

#pragma once
// The mission's tags (its kind, and its team when it has one) and the "about this mission"
// card the header's title button opens: icon, title and tags, the fact rows, the memory, and the
// checklist and edit buttons. Both redraw in place from the agent record and the store.
#include "base/agent_window/mission_header.h"
#include "base/agent_window/mission_info.h"
#include "base/agents/agent.h"

#include <QWidget>
#include <functional>

class AgentStore;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class IconTile;

class MissionTagsView : public QWidget {
    Q_OBJECT
public:
    explicit MissionTagsView(QWidget* parent = nullptr);
    void setMission(const Mission* mission);
    const QList<MissionInfoModel::Tag>& tags() const { return tags_; }

private:
    QHBoxLayout* row_;
    QList<MissionInfoModel::Tag> tags_;
    bool built_ = false;
};

// What the card reads of the page besides the agent and the store.
struct MissionInfoEnv {
    std::function<QString()> persona;
    MissionHeaderModel::NextRun nextRun;
    std::function<Clock::Context()> clock;
    std::function<Mission::Schedule::LabelContext()> labels;
};

namespace MissionInfoSeams {
// Opens the mission's checklist window (mission name, window title). Filled by
// src/app/wiring/checklist_wiring.cpp with the checklist board's window; while it is empty the
// card offers no "Checklist" button.
std::function<void(const QString& mission, const QString& title)>& checklist();
} // namespace MissionInfoSeams

class MissionInfoView : public QWidget {
    Q_OBJECT
public:
    // `edit`, when given, is the "Edit mission" button's action.
    MissionInfoView(const Agent& agent, AgentStore& store, MissionInfoEnv env, std::function<void()> edit = {},
                    QWidget* parent = nullptr);
    void refresh(const Agent& agent);

    const QList<MissionInfoModel::Row>& rows() const { return rows_; }
    QString title() const;
    QWidget* memory() const { return memoryPart_; }
    QPushButton* checklistButton() const { return checklist_; }
    QPushButton* editButton() const { return edit_; }

private:
    Agent agent_;
    AgentStore& store_;
    MissionInfoEnv env_;
    IconTile* icon_ = nullptr;
    QLabel* title_;
    MissionTagsView* tags_;
    QGridLayout* grid_;
    QList<MissionInfoModel::Row> rows_;
    bool built_ = false;
    QWidget* memoryPart_;
    QLabel* memoryText_;
    QPushButton* checklist_;
    QPushButton* edit_ = nullptr;
    QHBoxLayout* head_;
};

#pragma once
// One agent's panel, 380 points wide: who it is and its role, what it reads, its tools, its model
// and effort with a picker each, and one line of history over its own runs. A pick shows at once
// but is written to the mission only when the panel goes away (its popover closes), onto the
// mission as it is on disk then. The org and teams charts show it in a popover, and so does the
// mission page's roster (the app installs it as the roster's inspector).
#include "base/agents/agent.h"
#include "base/fleet/agent_inspector_model.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class AgentStore;
class IconTile;
class PopUp;
class QGridLayout;
class QLabel;
class QPushButton;

class AgentInspector : public QWidget {
    Q_OBJECT
public:
    struct Env {
        std::function<QString()> persona; // Marlo::name
        std::function<QString()> appName; // AppName::shown
        std::function<bool()> inTokens;   // Fuel::inTokens
        std::function<QDateTime()> now;
    };
    AgentInspector(const Agent& agent, const std::optional<QString>& member, AgentStore& store,
                   std::function<void()> openMission, std::function<void()> edit, Env env = {},
                   QWidget* parent = nullptr);
    ~AgentInspector() override;

    static constexpr int panelWidth = 380;

    // Draws again from the store.
    void refresh();
    // Writes the picks that differ from the mission; what the panel's going away does.
    void save();

    const AgentInspectorModel::Picks& picks() const { return picks_; }
    QString text(const QString& row) const; // a grid row's value by its label
    QString title() const;
    QString subtitle() const;
    PopUp* modelPicker() const { return model_; }
    PopUp* effortPicker() const { return effort_; }
    QPushButton* editButton() const { return editButton_; }
    QPushButton* openButton() const { return openButton_; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QLabel* addRow(const QString& label, int row);

    AgentInspectorModel model0_;
    AgentStore& store_;
    Env env_;
    AgentInspectorModel::Picks picks_;
    IconTile* tile_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QMap<QString, QLabel*> values_;
    PopUp* model_ = nullptr;
    PopUp* effort_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
};

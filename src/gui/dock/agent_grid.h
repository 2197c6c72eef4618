#pragma once
// The dock's agent grid: one tile per agent shown, two 84-point columns 8 apart, filled row by
// row. It follows the store's list without rebuilding: tiles are kept by agent name and given
// their new value, so only tiles whose value changed repaint, and a changed order or set only
// moves, adds or drops tiles.
#include "base/dock/agent_tile.h"

#include <QHash>
#include <QList>
#include <QWidget>

class QGridLayout;
namespace platform {
class Defaults;
}

namespace gui {

class AgentButton;

class AgentGrid : public QWidget {
    Q_OBJECT
public:
    AgentGrid(platform::Defaults* defaults, QWidget* parent = nullptr);

    // The tiles to show, in order.
    void setTiles(const QList<AgentTile>& tiles);
    const QList<AgentButton*>& buttons() const { return buttons_; }

signals:
    // A tile was clicked, with its agent's name.
    void tileClicked(const QString& name);

private:
    void place();
    platform::Defaults* defaults_;
    QGridLayout* grid_;
    QList<AgentButton*> buttons_;
};

} // namespace gui

/*
 * Keeps a set of buttons in step with a list of tiles: an unchanged order just passes the new
 * values on, while a different list reuses buttons by name and lays the grid out again.
 */
#include "gui/dock/agent_grid.h"

#include "base/dock/dock_rows.h"
#include "gui/dock/agent_button.h"

#include <QGridLayout>

namespace gui {

AgentGrid::AgentGrid(platform::Defaults* defaults, QWidget* parent) : QWidget(parent), defaults_(defaults)
{
    setObjectName(QStringLiteral("agentGrid"));
    setFixedWidth(DockRows::rowWidth);
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(DockRows::gridGap);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void AgentGrid::setTiles(const QList<AgentTile>& tiles)
{
    bool sameOrder = tiles.size() == buttons_.size();
    for (qsizetype i = 0; sameOrder && i < tiles.size(); ++i)
        sameOrder = buttons_[i]->tile().name == tiles[i].name;
    if (sameOrder) {
        for (qsizetype i = 0; i < tiles.size(); ++i)
            buttons_[i]->setTile(tiles[i]);
        return;
    }
    QHash<QString, AgentButton*> kept;
    for (AgentButton* b : std::as_const(buttons_))
        kept.insert(b->tile().name, b);
    QList<AgentButton*> next;
    for (const AgentTile& t : tiles) {
        // take() removes the match, so what is left in kept has no tile any more. From buttons A,
        // B, C and tiles C, A, D, the buttons C and A are reused, D is made and B deleted.
        AgentButton* b = kept.take(t.name);
        if (b) {
            b->setTile(t);
        } else {
            b = new AgentButton(t, defaults_, this);
            // The name is read at the click, so it follows a later setTile.
            connect(b, &QAbstractButton::clicked, this, [this, b] { emit tileClicked(b->tile().name); });
        }
        next << b;
    }
    for (AgentButton* gone : std::as_const(kept))
        delete gone;
    buttons_ = next;
    place();
}

void AgentGrid::place()
{
    // The old cells are emptied before new ones are filled, so no two buttons share a cell while
    // moving.
    for (AgentButton* b : std::as_const(buttons_))
        grid_->removeWidget(b);
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        const DockRows::Cell c = DockRows::cell(i);
        grid_->addWidget(buttons_[i], c.row, c.column, Qt::AlignLeft | Qt::AlignTop);
        buttons_[i]->show();
    }
    // An empty grid keeps no height of its own; its paddings stay (the row's).
    setFixedHeight(buttons_.isEmpty() ? 0 : grid_->sizeHint().height());
}

} // namespace gui

#pragma once
// The fleet as a grid of cards, one per mission: its icon and title, status, kind and
// schedule, sources, its team agents as coloured chips, and when it last ran and runs next.
// Columns are at least 220 points wide and share the width; a click anywhere on a card opens
// its mission. The cards are painted, only those in view.
#include "base/fleet/fleet_node.h"

#include <QDateTime>
#include <QScrollArea>
#include <functional>
#include <optional>

class FleetBoard : public QScrollArea {
    Q_OBJECT
public:
    explicit FleetBoard(QWidget* parent = nullptr);

    void draw(const QList<FleetNode>& nodes, const std::optional<QString>& focus, const QDateTime& now);
    const QList<FleetNode>& nodes() const { return nodes_; }
    // The cards' rectangles in the grid's own coordinates, in the order of the nodes.
    QList<QRectF> cards() const;
    QWidget* grid() const;

signals:
    // A node's card, row or box was clicked: the window opens its mission page.
    void nodeOpened(const FleetNode& node);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;
    void relayout();

    QList<FleetNode> nodes_;
    std::optional<QString> focus_;
    QDateTime now_;
    Canvas* canvas_;
};

#pragma once
// The fleet as an indented list: a row per mission's lead, its team agents folding out beneath
// it. A row keeps the dot, title, kind, sources and run texts on one line when they fit, else
// it takes two: the head, then the details wrapped on at most two lines. A click (or Return)
// on a lead's row opens its mission; a team agent's row does nothing. The rows are updated in
// place when their nodes change, so what is folded out stays so.
#include "base/fleet/fleet_node.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QSet>
#include <QTreeView>
#include <functional>
#include <optional>

class FleetOutlineModel : public QAbstractItemModel {
public:
    using QAbstractItemModel::QAbstractItemModel;
    // Replaces the nodes; rows whose node did not change are left alone.
    void setNodes(const QList<FleetNode>& nodes);
    const QList<FleetNode>& nodes() const { return nodes_; }
    const FleetNode* node(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<FleetNode> nodes_;
};

class FleetOutline : public QTreeView {
    Q_OBJECT
public:
    explicit FleetOutline(QWidget* parent = nullptr);

    // The nodes as of `now`, and the agent whose mission page the window shows.
    void draw(const QList<FleetNode>& nodes, const std::optional<QString>& focus, const QDateTime& now);
    FleetOutlineModel& outline() { return model_; }
    const std::optional<QString>& focus() const { return focus_; }
    const QDateTime& now() const { return now_; }
    // Whether the row of `index` keeps everything on one line at the present width.
    bool oneLine(const QModelIndex& index) const;
    // The width a row of that depth has.
    int rowWidth(const QModelIndex& index) const;

signals:
    // A node's card, row or box was clicked: the window opens its mission page.
    void nodeOpened(const FleetNode& node);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    FleetOutlineModel model_;
    std::optional<QString> focus_;
    QDateTime now_;
    int laidOutWidth_ = -1;
};

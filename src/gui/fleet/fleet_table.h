#pragma once
// The fleet as a plain table: a row per mission, a column per attribute of its lead, in the
// order given (no selection, no sorting). A click on a row's dot or title opens its mission;
// the focused mission's title is bold.
#include "base/fleet/fleet_node.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QTableView>
#include <functional>
#include <optional>

class FleetTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    enum Column { mission, kind, sources, schedule, last, next, status, count };

    void show(const QList<FleetNode>& nodes, const QDateTime& now);
    const QList<FleetNode>& nodes() const { return nodes_; }
    // A cell's text as it shows (the Mission cell's title).
    QString text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(nodes_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<FleetNode> nodes_;
    QDateTime now_;
};

class FleetTable : public QTableView {
    Q_OBJECT
public:
    explicit FleetTable(QWidget* parent = nullptr);

    void draw(const QList<FleetNode>& nodes, const std::optional<QString>& focus, const QDateTime& now);
    FleetTableModel& table() { return model_; }
    const std::optional<QString>& focus() const { return focus_; }
    // The part of a row's Mission cell that takes clicks: its dot and title, in the viewport.
    QRect missionStack(int row) const;

signals:
    // A node's card, row or box was clicked: the window opens its mission page.
    void nodeOpened(const FleetNode& node);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The Mission column as wide as its titles, the sources taking the rest.
    void fitMissionColumn();
    FleetTableModel model_;
    std::optional<QString> focus_;
};

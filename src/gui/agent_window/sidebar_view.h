#pragma once
// The agents window's sidebar: the list of rows the sidebar model builds, and its bottom bar
// with the filter menu and the shelf button. After a refresh it redraws only the rows whose
// content changed; it lays the list out again only when rows came, went or moved. A right click
// on a row shows the row's context menu, built afresh from the menu model at each opening.
#include "base/agent_window/sidebar_menus.h"
#include "base/agent_window/sidebar_model.h"

#include <QListWidget>
#include <QWidget>
#include <functional>

class QMenu;
class QTimer;
class QToolButton;

class SidebarRowView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarRowView(SidebarRow row, QWidget* parent = nullptr);
    const SidebarRow& row() const { return row_; }
    void setRow(const SidebarRow& row);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SidebarRow row_;
};

class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(HubState& state, QWidget* parent = nullptr);

    // Shows these rows, touching only what differs from the rows shown; highlights `current`.
    void setRows(const QList<SidebarRow>& rows, const HubState::Selection& current, bool bottomBar);
    const QList<SidebarRow>& rows() const { return rows_; }
    // When the relative times the rows tell would read otherwise, in ms from now: the rows are
    // made again then, and not before. None: they tell no time that moves.
    void setNextChange(std::optional<qint64> inMs);
    QTimer* relativeTimes() const { return tick_; }
    QListWidget* list() const { return list_; }
    // How many row views were redrawn or built by the last setRows (for the benchmark and tests).
    int lastTouched() const { return touched_; }
    QToolButton* trashButton() const { return trash_; }
    QToolButton* filterButton() const { return filter_; }

    // The context menu rows of a sidebar row. Unset, the shared agent store's menus with the
    // persona's current name and the desktop's services.
    using MenuFor = std::function<QList<MenuItem>(const SidebarRow&)>;
    void setMenuFor(MenuFor menuFor);
    // The context menu of the row at this position, or null when the row has none. The menu is
    // the caller's (parented to this view).
    QMenu* contextMenu(int row);
    // The services of the running application: the persona's settings pane (personaSettings()
    // below), the text question, the rename and the file viewer. Nothing fills setupAgain, so its
    // row is left out.
    static SidebarMenuServices standardServices();
    // Opens the settings window at the persona's pane; filled by
    // src/app/wiring/settings_wiring.cpp. Empty, the row is left out.
    static std::function<void()>& personaSettings();

signals:
    // The user chose a row.
    void chosen(const HubState::Selection& selection);

private:
    void rebuildFilterMenu();
    void highlight(const HubState::Selection& current);

    HubState& state_;
    QListWidget* list_;
    QWidget* bar_;
    QToolButton* filter_;
    QToolButton* trash_;
    QList<SidebarRow> rows_;
    bool updating_ = false;
    int touched_ = 0;
    QTimer* tick_ = nullptr;
    MenuFor menuFor_;
};

// The colour of a row's tone name.
QColor sidebarTone(const QString& tone, int look, const QPalette& palette);

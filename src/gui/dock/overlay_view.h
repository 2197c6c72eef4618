#pragma once
// The open dock: one 200-point column on the dock's background, its header (the mark that
// closes the dock, the name, the settings and pin buttons) over the rows the edition, the
// feature switches, the store and the installed features call for, in their fixed order. The
// rows are made once and shown or hidden as those change; the agent grid follows the store
// tile by tile. The column reports its height to the controller and scrolls when the screen
// is shorter.
#include "base/dock/dock_rows.h"
#include "gui/dock/dock_sources.h"

#include <QHash>
#include <QWidget>

class Overlay;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;

namespace gui {

class AgentGrid;
class HeaderButton;
class SessionButton;
class UnreadPill;
class VoiceTileView;

class OverlayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = DockRows::columnWidth;
    static constexpr int rowWidth = DockRows::rowWidth;

    OverlayView(Overlay& overlay, DockSources sources, QWidget* parent = nullptr);

    // The rows shown now, top to bottom.
    const QList<DockRows::Row>& rows() const { return shown_; }
    // The widget of a row (its padding around it), or null when this build has none.
    QWidget* row(DockRows::Row row) const { return slots_.value(row); }
    HeaderButton* pinButton() const { return pin_; }
    HeaderButton* settingsButton() const { return settings_; }
    AgentGrid* grid() const { return grid_; }
    UnreadPill* unreadPill() const { return pill_; }
    const QList<SessionButton*>& sessionButtons() const { return sessions_; }
    QLabel* caption() const { return caption_; }
    QScrollArea* scroller() const { return scroll_; }
    const DockSources& sources() const { return sources_; }
    // The inputs the rows are decided from, as they stand.
    DockInputs inputs() const;

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildHeader();
    void buildRows();
    QWidget* slot(DockRows::Row row, QWidget* content);
    void refresh();
    void paintGround();
    void refreshAgents();
    void refreshVoice();
    void report();
    QMenu* windowMenu();
    // The agents window at an agent a tile picked.
    void showAgent(const Agent& agent);

    Overlay& overlay_;
    DockSources sources_;
    QWidget* content_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* rowsLayout_;
    QHash<DockRows::Row, QWidget*> slots_;
    QList<DockRows::Row> shown_;
    QWidget* sessionsRow_ = nullptr;
    QList<SessionButton*> sessions_;
    HeaderButton* settings_ = nullptr;
    HeaderButton* pin_ = nullptr;
    QWidget* pinGap_ = nullptr;
    QWidget* settingsGap_ = nullptr;
    QLabel* caption_ = nullptr;
    AgentGrid* grid_ = nullptr;
    UnreadPill* pill_ = nullptr;
    VoiceTileView* voice_ = nullptr;
    bool reporting_ = false;
    bool toldNoPlace_ = false;
};

} // namespace gui

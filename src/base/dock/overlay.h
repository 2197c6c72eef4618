#pragma once
// The Dock overlay's controller: the floating icon and the dock, their open and shown state,
// their places, the icon's size and the pin beside the Claude window, all kept in the user's
// settings and applied to the two panels on every change. One live instance per process (made
// at start, its panels a turn later); models for pictures and the self-checks are made with
// `live` false and have no observers, timers or panels of their own.
//
// Places are screen points with the origin at the bottom-left of the primary screen, y up; an
// anchor is a panel's top-right corner.
#include "base/dock/overlay_panel.h"
#include "base/foundation/clock.h"
#include "base/shell/feature.h"
#include "base/shell/flavor.h"
#include "platform/ax.h"
#include "platform/geometry.h"
#include "platform/workspace.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Defaults;
class Desktop;
} // namespace platform

class Overlay : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::Desktop* desktop = nullptr;
        platform::Defaults* defaults = nullptr;
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        std::function<void(const QString&)> log;
        std::function<bool(Feature)> featureOn;
        // The last other application in front, where closing the dock gives the keyboard back.
        std::function<std::optional<platform::RunningApp>()> lastOtherApp;
        Flavor edition;
        // Builds the two panels and hands them over (attachPanels); the live overlay calls it
        // one turn after it is made.
        std::function<void(Overlay&)> makePanels;

        // The running app's (the installed desktop and its settings, the system clock, the main
        // scheduler, the log, the feature gate, OtherApp and the running edition; no panels), as
        // src/app/wiring/dock_wiring.cpp makes them.
        static Deps process();
    };

    // The Claude desktop app, followed while pinned.

    struct DragStart {
        platform::NsPoint mouse;
        platform::NsPoint anchor;
        bool icon = false;
    };
    struct MadeRoom {
        double width = 0;
        platform::NsRect set;
    };

    Overlay(Deps deps, bool live, QObject* parent = nullptr);
    ~Overlay() override;

    // The live overlay; null until it is made.
    static Overlay* current();

    // The macOS Dock's tile size, from its settings domain, held between 16 and 128.
    static double dockTileSize(platform::Desktop& desktop);

    // --- State -------------------------------------------------------------------------------
    double iconSize() const { return iconSize_; }
    bool expanded() const { return expanded_; }
    void setExpanded(bool on); // stores "dock.expanded"; toggle() is the normal way
    bool rowAbove() const { return rowAbove_; }
    void setRowAbove(bool on);
    double gridHeight() const { return gridHeight_; }
    void setGridHeight(double h);
    bool visible() const { return visible_; }
    void setVisible(bool on); // runs showOrHide()
    bool iconOn() const { return iconOn_; }
    void setIconOn(bool on);
    bool pinned() const { return pinned_; }
    void setPinned(bool on);
    // Whether pinning found no place on the screen for Claude's window (said once per process).
    bool pinUnplaced() const { return toldNoPlace_; }
    bool dockOpen() const { return visible_ && expanded_; }
    void setDockOpen(bool open);

    platform::NsPoint iconAnchor() const { return iconAnchor_; }
    void setIconAnchor(platform::NsPoint p) { iconAnchor_ = p; }
    platform::NsPoint anchor() const { return anchor_; }
    std::optional<platform::NsPoint> dockPlace() const { return dockPlace_; }
    void setDockPlace(std::optional<platform::NsPoint> p) { dockPlace_ = p; }
    platform::NsPoint pinOffset() const { return pinOffset_; }
    const std::optional<DragStart>& dragStart() const { return dragStart_; }
    void setDragStart(std::optional<DragStart> d) { dragStart_ = d; }
    std::optional<platform::NsRect> claudeFrame() const { return claudeFrame_; }
    const std::optional<MadeRoom>& madeRoom() const { return madeRoom_; }
    const std::optional<platform::RunningApp>& focusBefore() const { return focusBefore_; }
    QWindow* touchedLast() const { return touchedLast_; }
    // Whether the window levels lifted this window while this app was in front.
    bool isRaised(const QWindow* w) const;
    // Stands in for whether this application is active, during the self-checks.
    void setActiveForCheck(std::optional<bool> active) { activeForCheck_ = active; }
    bool isActive() const;
    bool live() const { return live_; }

    // --- Panels ------------------------------------------------------------------------------
    void attachPanels(std::unique_ptr<OverlayPanel> dock, std::unique_ptr<OverlayPanel> icon);
    OverlayPanel* panel() const { return panel_.get(); }
    OverlayPanel* iconPanel() const { return iconPanel_.get(); }

    // --- Operations --------------------------------------------------------------------------
    void toggle();
    void showOrHide();
    void relayout();
    // Moves the dock's anchor (a drag, the self-checks); nothing is stored until saveAnchor().
    void moveTo(platform::NsPoint p);
    void saveAnchor();
    // Stores the icon's place as it stands (a drag of the icon ends).
    void saveIconAnchor();
    // The scale the places are read and stored at: the primary screen's, 1 without one.
    double screenScale() const;
    // The user drags the pinned dock away; `mouse` is where the pointer is now.
    void unpinByDrag(platform::NsPoint mouse);
    // The union of the panels now shown; none when neither is.
    std::optional<platform::NsRect> shownFrame() const;
    platform::NsRect screenAt(platform::NsPoint p) const;

    // --- Pinned beside the Claude window ------------------------------------------------------
    void adoptCurrentHeight();
    void startPin();
    void stopPin();
    void pinTick();
    void makeRoom(const platform::NsRect& w, qint64 pid);
    void giveRoomBack();
    std::optional<platform::NsRect> frontWindowFrame(qint64 pid) const;
    std::optional<platform::AxElement> mainWindow(qint64 pid) const;
    bool setWindowWidth(qint64 pid, double width) const;
    std::optional<platform::RunningApp> claudeApp() const;
    // The last other application in front (none when unknown).
    std::optional<platform::RunningApp> lastOtherApp() const;

    // --- Window levels -----------------------------------------------------------------------
    void settleLevel();
    void became(QWindow* key);
    void touched(QWindow* window);
    void dockClicked();
    // This application's ordinary windows: not panels, with a title bar; the visible ones only
    // when asked.
    static QList<QWindow*> ordinaryWindows(bool visibleOnly = false);
    static bool isPanelWindow(const QWindow* w);
    static bool isTitled(const QWindow* w);

    platform::Desktop& desktop() const { return *deps_.desktop; }
    platform::Defaults& defaults() const { return *deps_.defaults; }

    // --- Giving way to alerts ------------------------------------------------------------------
    // The frames of our alerts that are up: while one is, a panel whose frame meets it stays
    // out of sight, so that nothing floats over the alert; each comes back once none is met.
    void giveWayTo(const QList<platform::NsRect>& alerts);
    const QList<platform::NsRect>& alerts() const { return alerts_; }
    // Whether `p`'s frame meets an alert that is up.
    bool givesWay(const OverlayPanel* p) const;

signals:
    // Published state moved (open, icon, pin, sizes); views re-read what they show.
    void changed();

private:
    void installObservers();
    void storePoint(const QString& key, platform::NsPoint p);
    // A place of the dock's or the icon's, with the scale it is in.
    void storePlace(bool icon, platform::NsPoint p);
    void later(std::function<void()> fn);
    void log(const QString& line) const;
    bool feature(Feature f) const;
    QSizeF dockContent() const;
    bool isOurPanel(const QWindow* w) const;

    Deps deps_;
    bool live_ = false;
    double iconSize_ = 64;
    bool expanded_ = true;
    bool rowAbove_ = true;
    double gridHeight_ = 600;
    bool visible_ = true;
    bool iconOn_ = true;
    bool pinned_ = false;
    mutable bool toldNoPlace_ = false;
    std::optional<foundation::TaskId> pinTimer_;
    std::optional<platform::NsRect> claudeFrame_;
    std::optional<MadeRoom> madeRoom_;
    platform::NsPoint pinOffset_;
    std::unique_ptr<OverlayPanel> panel_;
    std::unique_ptr<OverlayPanel> iconPanel_;
    platform::NsPoint iconAnchor_;
    platform::NsPoint anchor_;
    std::optional<platform::NsPoint> dockPlace_;
    std::optional<platform::RunningApp> focusBefore_;
    std::optional<DragStart> dragStart_;
    QPointer<QWindow> touchedLast_;
    struct DockTouch {
        qint64 atMs = 0;
        QList<QPointer<QWindow>> open;
    };
    std::optional<DockTouch> dockTouch_;
    QList<QPointer<QWindow>> raised_;
    std::optional<bool> activeForCheck_;
    std::optional<quint64> monitor_;
    QList<platform::NsRect> alerts_;
};

#pragma once
// The floating icon: the application's mark at the size of the Dock's tiles, with the count of
// unread runs or the working mark over its corner and the voice agent's glow. A click opens or
// closes the dock, a drag moves the icon; its tooltip says which and lists the unread runs.
#include "gui/dock/dock_icon.h"
#include "gui/dock/dock_sources.h"
#include "gui/dock/drag_area.h"

#include <QPointer>
#include <QString>

class Overlay;
class QTimer;

namespace gui {

class FloatingIconView : public DragArea {
    Q_OBJECT
public:
    FloatingIconView(Overlay& overlay, DockSources sources, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // "Open the dock. Drag to move", or "Close …" while it is open; with unread runs, a blank
    // line and their summary.
    static QString tip(bool open, const std::optional<QString>& unreadSummary = std::nullopt);
    // What the icon carries now.
    DockIcon::Signals marks() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    Overlay& overlay_;
    DockSources sources_;
    int side_ = 0;
    QTimer* pulse_;
    DockIcon::Signals shown_;
    QPointer<DockVoiceAgent> watched_;
};

} // namespace gui

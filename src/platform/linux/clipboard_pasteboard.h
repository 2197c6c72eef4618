#pragma once
// The general pasteboard over the system clipboard. Our writes go to QClipboard as MIME data;
// a change that another client makes moves the count once (our own echoes do not) and its
// items are read when first asked for. Linux holds one item. GUI thread only.
// On a Wayland session our writes are also made the Wayland selection through the compositor's
// data-control, and then the changes of other clients are counted from the Wayland selection
// alone (the X clipboard also changes when the compositor relays ours into it).
#include "platform/pasteboard.h"

#include <QObject>
#include <atomic>
#include <memory>

namespace platform::lnx {

class WaylandDataControl;

class ClipboardPasteboard final : public QObject, public MemoryPasteboard {
    Q_OBJECT
public:
    // `shared`: whether other clients see the clipboard (an X11 session); without it the
    // pasteboard works within this process and says so once.
    explicit ClipboardPasteboard(bool shared);
    ~ClipboardPasteboard() override;
    QList<PasteboardItem> items() const override;
    // Sets the Wayland selection too, on `display` (empty: WAYLAND_DISPLAY); false, with why,
    // where the compositor offers no data-control.
    bool shareWithWayland(const QString& display, QString* why);
    // Whether the compositor has made our last write the Wayland selection (a paste in a
    // Wayland app gets it from then on).
    bool waylandHoldsOurs() const;

protected:
    void changed() override;

private:
    void outsideChange();
    void waylandChange();
    bool shared_;
    std::unique_ptr<WaylandDataControl> wayland_;
    bool writing_ = false;
    mutable bool stale_ = false;
    std::atomic_flag told_;
};

} // namespace platform::lnx

#pragma once
// The Wayland clipboard set from our own connection to the compositor, through its data-control
// protocol (zwlr_data_control_manager_v1: KDE's KWin, wlroots' compositors). Our windows are X
// clients of XWayland, and a compositor's XWayland bridge takes an X client's clipboard over only
// while an X window has the focus (KWin 5.27 drops it otherwise), so a paste into the Wayland
// app in front would find the clipboard of before. Set here, the selection is the Wayland
// desktop's at once, whichever window has the focus.
//
// The connection lives on a worker thread of its own, which answers the pasting apps' requests
// for the data; calls come from any thread. Selections of other clients are told through
// `changedElsewhere`, on the thread of `context`.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace platform::lnx {

class WaylandDataControl {
public:
    using Item = QList<QPair<QString, QByteArray>>; // MIME type and its bytes

    // Connects to `display` (a socket name in XDG_RUNTIME_DIR or a whole path; empty:
    // WAYLAND_DISPLAY); null, with why in Linux words, where there is no display or it offers no
    // data-control. `changedElsewhere` runs on `context`'s thread when another client's
    // selection replaces ours or arrives.
    static std::unique_ptr<WaylandDataControl> open(const QString& display, QObject* context,
                                                    std::function<void()> changedElsewhere, QString* why);
    ~WaylandDataControl();
    WaylandDataControl(const WaylandDataControl&) = delete;
    WaylandDataControl& operator=(const WaylandDataControl&) = delete;

    // Makes `item` the Wayland selection (an empty item clears ours); answered on the worker.
    void set(const Item& item);
    // Whether the compositor took ours and nobody's replaced it since.
    bool holds() const;
    // The MIME type only our selections carry (with no bytes): put on our X clipboard as well, it
    // tells our own selection relayed by the compositor's XWayland bridge from another client's.
    QString marker() const;

    struct Worker;

private:
    explicit WaylandDataControl(std::unique_ptr<Worker> worker);
    std::unique_ptr<Worker> worker_;
};

} // namespace platform::lnx

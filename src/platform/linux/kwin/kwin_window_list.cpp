#include "platform/linux/kwin/kwin_window_list.h"

#include "platform/linux/kwin/kwin_frames.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

namespace platform::lnx {

KwinWindowList::KwinWindowList(std::shared_ptr<KwinFrames> frames, std::shared_ptr<WindowList> x11)
    : frames_(std::move(frames)), x11_(std::move(x11))
{
}

int KwinWindowList::levelOf(int kwinLayer)
{
    switch (kwinLayer) {
    case 0: // desktop
    case 1: // below
    case 2: // normal
    case 6: // a full-screen window in front
        return WindowLevel::normal;
    case 4: // kept above
        return WindowLevel::floating;
    case 3: // docks and panels
    case 5: // notifications
    case 7: // popups
        return WindowLevel::status;
    default: // critical notifications, on-screen displays, unmanaged windows
        return WindowLevel::screenSaver;
    }
}

QList<WindowInfo> KwinWindowList::onScreenWindows(bool excludeDesktop) const
{
    const QList<WindowInfo> x = x11_ ? x11_->onScreenWindows(excludeDesktop) : QList<WindowInfo>();
    if (!frames_ || !frames_->available())
        return x;
    QHash<quint64, WindowInfo> xById;
    for (const WindowInfo& w : x)
        xById.insert(w.number, w);
    const QList<KwinWindow> kwin = frames_->windows();
    QSet<quint64> managed;
    for (const KwinWindow& k : kwin)
        if (k.xid)
            managed.insert(k.xid);
    // X windows KWin does not manage (override-redirect menus and panels) stand in front, as
    // the X server's own list has them.
    QList<WindowInfo> out;
    for (const WindowInfo& w : x)
        if (!managed.contains(w.number))
            out << w;
    for (const KwinWindow& k : kwin) {
        if (k.minimized || (excludeDesktop && k.desktop))
            continue;
        if (k.xid) {
            if (const auto it = xById.constFind(k.xid); it != xById.constEnd())
                out << *it;
            continue;
        }
        WindowInfo w;
        // A number of its own, kept while the window lives: from KWin's id of it.
        const QByteArray digest = QCryptographicHash::hash(k.id.toUtf8(), QCryptographicHash::Sha1);
        for (int i = 0; i < 8; ++i)
            w.number = (w.number << 8) | quint8(digest.at(i));
        w.number |= quint64(1) << 63; // never an X window's
        w.ownerPid = k.pid;
        w.layer = levelOf(k.layer);
        w.bounds = k.surface;
        w.ownerName = k.resourceClass;
        w.title = k.caption;
        out << w;
    }
    return out;
}

} // namespace platform::lnx

#pragma once
// Our own connection to the X server Qt uses, shared by the X11 facilities: atoms, window
// properties, the window manager's presence, and events (root property changes, raw input)
// handed to listeners on the GUI thread. A second connection keeps our selections and event
// masks out of Qt's, and lets any thread ask for window properties.
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

class QSocketNotifier;

namespace platform::lnx {

class X11Connection : public QObject {
    Q_OBJECT
public:
    // The process's connection, opened on first use; null without an X11 session.
    static X11Connection* shared();
    ~X11Connection() override;

    xcb_connection_t* xcb() const { return c_; }
    quint32 root() const { return root_; }
    // The X screen number of root() (the N of _NET_SYSTEM_TRAY_SN).
    int screen() const { return screen_; }
    // Adds `mask` to the events this connection selects on the root window.
    void selectRootEvents(quint32 mask);
    quint32 atom(const char* name);
    // Whether an EWMH window manager runs: it names its check window on the root, and the window
    // names itself (_NET_SUPPORTING_WM_CHECK).
    bool hasWindowManager();

    QList<quint32> cardinals(quint32 window, const char* property, const char* type = "CARDINAL");
    QList<quint32> windows(quint32 window, const char* property) { return cardinals(window, property, "WINDOW"); }
    QList<quint32> atoms(quint32 window, const char* property) { return cardinals(window, property, "ATOM"); }
    QByteArray bytes(quint32 window, const char* property, const char* type);
    QString title(quint32 window);
    // WM_CLASS's class part.
    QString windowClass(quint32 window);
    // The process that owns a window: X-Resource's client id, else _NET_WM_PID; 0 unknown.
    qint64 pidOf(quint32 window);
    // The focus window when no window manager keeps an active window.
    quint32 inputFocus();
    void sendClientMessage(quint32 window, const char* type, QList<quint32> data);
    void flush();
    // The X server's major opcode of XInputExtension, 0 without it.
    int xinputOpcode() const { return xinput_; }

    // Listeners for every event read from the connection, on the GUI thread.
    using Listener = std::function<void(const xcb_generic_event_t*)>;
    int listen(Listener l);
    void unlisten(int id);
    // Reads what the server sent and hands it to the listeners.
    void drain();
    // Called after waiting for a reply on this connection, from any thread: xcb keeps the
    // events that came in meanwhile in its queue, where the socket notifier cannot see them,
    // so a hand-out of that queue is posted to the GUI thread (once, however many replies).
    void afterReply();

private:
    explicit X11Connection(xcb_connection_t* c, int screen);
    xcb_connection_t* c_;
    quint32 root_ = 0;
    int screen_ = 0;
    quint32 rootMask_ = 0;
    int xinput_ = 0;
    QMutex atomsLock_;
    QHash<QByteArray, quint32> atoms_;
    QHash<int, Listener> listeners_;
    int nextListener_ = 1;
    // Hands out what xcb already holds, without reading the socket.
    void drainQueued();
    void dispatch(xcb_generic_event_t* e);

    QSocketNotifier* notifier_ = nullptr;
    std::atomic_bool drainPosted_ = false;
};

} // namespace platform::lnx

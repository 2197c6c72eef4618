/*
 * Asks the X server questions and passes its events to listeners over one connection, opened on
 * first use and kept until the process ends. The property readers wait for the reply on the
 * calling thread, turn a failed one into an empty or zero result, and call afterReply(). Events
 * reach dispatch() in two ways: the socket notifier runs drain() for new data, and afterReply()
 * posts drainQueued() for what xcb queued during a wait. Listeners are kept without a lock, so
 * listen() and unlisten() belong on the GUI thread, where dispatch() runs.
 */
#include "platform/linux/x11/x11_connection.h"

#include "platform/linux/linux_session.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>

namespace platform::lnx {

namespace {
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* r) { return Reply<T>(r, &std::free); }
} // namespace

X11Connection* X11Connection::shared()
{
    // A failure is remembered too: later calls get null without another attempt.
    static X11Connection* instance = []() -> X11Connection* {
        if (!onX11())
            return nullptr;
        int screen = 0;
        xcb_connection_t* c = xcb_connect(nullptr, &screen);
        // xcb_connect returns an object even when it fails, so the error has to be asked for and
        // the object still released.
        if (!c || xcb_connection_has_error(c)) {
            if (c)
                xcb_disconnect(c);
            qInfo("platform: the X server could not be reached for a second connection");
            return nullptr;
        }
        // Never deleted: facilities held by the installed desktop use it until the process ends,
        // after the application object is gone. Its events are read on the GUI thread.
        auto* x = new X11Connection(c, screen);
        // The first caller may be on another thread; the notifier moves along as a child.
        x->moveToThread(QCoreApplication::instance()->thread());
        return x;
    }();
    return instance;
}

X11Connection::X11Connection(xcb_connection_t* c, int screen) : c_(c), screen_(screen)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The number comes from DISPLAY: ":0.1" gives 1, so one step leads to the second screen's
    // root.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    root_ = it.data ? it.data->root : 0;
    // This answer belongs to xcb's cache and must not be freed, unlike the replies.
    const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
    if (xi && xi->present) {
        auto v = reply(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 0), nullptr));
        if (v && v->major_version >= 2)
            xinput_ = xi->major_opcode;
    }
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Connection::drain);
    // The events a reply brought along are handed out as soon as the GUI thread is free; there
    // is no timer, so an idle app is not woken to look (see afterReply).
    afterReply();
}

X11Connection::~X11Connection() { xcb_disconnect(c_); }

quint32 X11Connection::atom(const char* name)
{
    // Held across the round trip, so threads racing for one name ask the server once. afterReply()
    // merely posts, so no listener runs under the lock. A failure is cached as 0.
    QMutexLocker l(&atomsLock_);
    const QByteArray key(name);
    if (auto it = atoms_.find(key); it != atoms_.end())
        return *it;
    auto r = reply(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(key.size()), key.constData()), nullptr));
    afterReply();
    const quint32 a = r ? r->atom : 0;
    atoms_.insert(key, a);
    return a;
}

QList<quint32> X11Connection::cardinals(quint32 window, const char* property, const char* type)
{
    QList<quint32> out;
    // The length counts 32-bit units, so a list is cut at 4096 values (16384 bytes). A property of
    // another type comes back without a value and gives an empty list.
    auto r = reply(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(property), atom(type), 0, 4096), nullptr));
    afterReply();
    if (!r || r->format != 32)
        return out;
    const auto* v = static_cast<const quint32*>(xcb_get_property_value(r.get()));
    // 12 bytes give 3 values: xcb packs them in 4 bytes each, even where long has 8.
    const int n = xcb_get_property_value_length(r.get()) / 4;
    for (int i = 0; i < n; ++i)
        out << v[i];
    return out;
}

QByteArray X11Connection::bytes(quint32 window, const char* property, const char* type)
{
    auto r = reply(
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(property), atom(type), 0, 4096), nullptr));
    afterReply();
    if (!r || r->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                      xcb_get_property_value_length(r.get()));
}

QString X11Connection::title(quint32 window)
{
    const QByteArray net = bytes(window, "_NET_WM_NAME", "UTF8_STRING");
    if (!net.isEmpty())
        return QString::fromUtf8(net);
    return QString::fromLatin1(bytes(window, "WM_NAME", "STRING"));
}

QString X11Connection::windowClass(quint32 window)
{
    // "instance\0class\0"
    const QList<QByteArray> parts = bytes(window, "WM_CLASS", "STRING").split('\0');
    // The bytes term, NUL, Term, NUL split into term, Term and an empty part; index 1 is the
    // class.
    return parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QString();
}

qint64 X11Connection::pidOf(quint32 window)
{
    // No window (None, PointerRoot: XWayland's focus while a Wayland app has the keys) has no
    // process; asked of the resource extension, None would mean every client, the server first.
    if (window <= 1)
        return 0;
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    auto r = reply(xcb_res_query_client_ids_reply(c_, xcb_res_query_client_ids(c_, 1, &spec), nullptr));
    afterReply();
    if (r) {
        for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem; xcb_res_client_id_value_next(&it))
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                && xcb_res_client_id_value_value_length(it.data) >= 1)
                return qint64(*xcb_res_client_id_value_value(it.data));
    }
    // Second choice, because the client writes this property itself, while the server determines
    // the id above.
    const QList<quint32> pid = cardinals(window, "_NET_WM_PID");
    return pid.isEmpty() ? 0 : qint64(pid.first());
}

bool X11Connection::hasWindowManager()
{
    const QList<quint32> check = windows(root_, "_NET_SUPPORTING_WM_CHECK");
    if (check.isEmpty() || check.first() == 0)
        return false;
    // A manager that ended leaves the root's property behind while other clients keep the server
    // up: only one running names itself on its own check window, which went with it.
    xcb_generic_error_t* error = nullptr;
    // If the window is gone, the server answers with an error and r is null. With 0x400001 on the
    // root, only the same 0x400001 read from that window counts as a running manager.
    auto r = reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, check.first(), atom("_NET_SUPPORTING_WM_CHECK"), atom("WINDOW"), 0, 1), &error));
    std::free(error);
    afterReply();
    return r && r->format == 32 && xcb_get_property_value_length(r.get()) == 4
           && *static_cast<const quint32*>(xcb_get_property_value(r.get())) == check.first();
}

quint32 X11Connection::inputFocus()
{
    auto r = reply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    afterReply();
    // May be None (0) or PointerRoot (1), which pidOf() answers with 0.
    return r ? r->focus : 0;
}

void X11Connection::sendClientMessage(quint32 window, const char* type, QList<quint32> data)
{
    xcb_client_message_event_t e;
    // Words that data does not fill stay 0. The message has room for five; further ones are
    // dropped.
    std::memset(&e, 0, sizeof e);
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = atom(type);
    for (int i = 0; i < 5 && i < data.size(); ++i)
        e.data.data32[i] = data[i];
    // Sent to the root with both substructure masks, as EWMH has requests reach the window
    // manager; the window meant is named inside the event.
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    flush();
}

void X11Connection::flush() { xcb_flush(c_); }

int X11Connection::listen(Listener l)
{
    const int id = nextListener_++;
    listeners_.insert(id, std::move(l));
    return id;
}

void X11Connection::unlisten(int id) { listeners_.remove(id); }

void X11Connection::dispatch(xcb_generic_event_t* e)
{
    // A copy, so a listener may add or remove listeners while it runs; one removed meanwhile still
    // gets this event. The event is freed afterwards, so listeners must copy what they keep.
    const QList<Listener> all = listeners_.values();
    for (const Listener& l : all)
        l(e);
    std::free(e);
}

void X11Connection::selectRootEvents(quint32 mask)
{
    if ((rootMask_ | mask) == rootMask_)
        return;
    // The server replaces this connection's mask as a whole, so the union is sent: 1 and later 4
    // sends 5, and 1 once more sends nothing.
    rootMask_ |= mask;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &rootMask_);
    flush();
}

void X11Connection::drain()
{
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_))
        dispatch(e);
}

void X11Connection::drainQueued()
{
    // Cleared before the queue is read, so a reply that comes in during the loop posts another run
    // instead of relying on this one.
    drainPosted_ = false;
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(c_))
        dispatch(e);
}

void X11Connection::afterReply()
{
    // exchange returns the former value: of three replies before the GUI thread gets to run, only
    // the first posts.
    if (drainPosted_.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &X11Connection::drainQueued, Qt::QueuedConnection);
}

} // namespace platform::lnx

/*
 * Puts data on the Wayland clipboard over a separate compositor connection and notices when
 * another client's data takes its place. open() connects, binds the seat and the data-control
 * manager, takes in the present selection and starts one worker thread. From then on that thread
 * alone uses the display: set() leaves an item under the lock and writes to an eventfd, and run()
 * wakes, makes a source for the item and later answers paste requests from sourceItem. Selection
 * events arrive in the same loop, update holds and, for a foreign selection, post
 * changedElsewhere. The thread has to be joined before the connection is torn down.
 */
#include "platform/linux/wayland/wayland_data_control.h"

#include <QCoreApplication>
#include <QPointer>

#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace platform::lnx {

namespace {

// The protocol's interfaces, as its XML describes them (requests and events in their order;
// signatures: n new object, o object, ?o object or none, s string, h file descriptor, a leading
// number the version that brought it).
extern const wl_interface managerInterface;
// Declared ahead because the type tables point at the interfaces, while the interfaces point at
// message tables that use those type tables.
extern const wl_interface deviceInterface;
extern const wl_interface sourceInterface;
extern const wl_interface offerInterface;

const wl_interface* const sourceArgType[] = {&sourceInterface};
const wl_interface* const deviceAndSeatTypes[] = {&deviceInterface, &wl_seat_interface};
const wl_interface* const offerArgType[] = {&offerInterface};
// libwayland looks up one type entry per argument, null for strings and descriptors. Two nulls
// cover the longest signature without objects here, "sh"; a message with three such arguments
// would need a longer array.
const wl_interface* const noArgTypes[] = {nullptr, nullptr};

// A message's position in its table is its opcode on the wire, so entries here and below must not
// be reordered or left out.
const wl_message managerRequests[] = {
    {"create_data_source", "n", const_cast<const wl_interface**>(sourceArgType)},
    {"get_data_device", "no", const_cast<const wl_interface**>(deviceAndSeatTypes)},
    {"destroy", "", const_cast<const wl_interface**>(noArgTypes)},
};
const wl_message deviceRequests[] = {
    {"set_selection", "?o", const_cast<const wl_interface**>(sourceArgType)},
    {"destroy", "", const_cast<const wl_interface**>(noArgTypes)},
    {"set_primary_selection", "2?o", const_cast<const wl_interface**>(sourceArgType)},
};
const wl_message deviceEvents[] = {
    {"data_offer", "n", const_cast<const wl_interface**>(offerArgType)},
    {"selection", "?o", const_cast<const wl_interface**>(offerArgType)},
    {"finished", "", const_cast<const wl_interface**>(noArgTypes)},
    {"primary_selection", "2?o", const_cast<const wl_interface**>(offerArgType)},
};
const wl_message sourceRequests[] = {
    {"offer", "s", const_cast<const wl_interface**>(noArgTypes)},
    {"destroy", "", const_cast<const wl_interface**>(noArgTypes)},
};
const wl_message sourceEvents[] = {
    {"send", "sh", const_cast<const wl_interface**>(noArgTypes)},
    {"cancelled", "", const_cast<const wl_interface**>(noArgTypes)},
};
const wl_message offerRequests[] = {
    {"receive", "sh", const_cast<const wl_interface**>(noArgTypes)},
    {"destroy", "", const_cast<const wl_interface**>(noArgTypes)},
};
const wl_message offerEvents[] = {
    {"offer", "s", const_cast<const wl_interface**>(noArgTypes)},
};

// The numbers are the interface version, the count of requests and, before the last pointer, the
// count of events. The counts have to match the tables, since libwayland checks incoming opcodes
// against them.
const wl_interface managerInterface = {"zwlr_data_control_manager_v1", 2, 3, managerRequests, 0, nullptr};
const wl_interface deviceInterface = {"zwlr_data_control_device_v1", 2, 3, deviceRequests, 4, deviceEvents};
const wl_interface sourceInterface = {"zwlr_data_control_source_v1", 1, 2, sourceRequests, 2, sourceEvents};
const wl_interface offerInterface = {"zwlr_data_control_offer_v1", 1, 2, offerRequests, 1, offerEvents};

// Indexes into the request tables above. The manager's own destroy is index 2, written as a plain
// number in ~Worker.
constexpr uint32_t createSource = 0, getDevice = 1; // manager
constexpr uint32_t setSelection = 0, destroyIt = 1; // device; destroy is 1 on every object
constexpr uint32_t offerMime = 0;                   // source
constexpr int compositorAnswerMs = 2000;            // the compositor's answers, and a reader's pace

using SteadyClock = std::chrono::steady_clock;

// Reads and dispatches the display's events until `done` or the time is up.
bool pumpDisplay(wl_display* d, const std::function<bool()>& done, int ms)
{
    // A fixed end, not a fresh timeout for each poll: unrelated events also wake the loop, and
    // after 500 ms of them a limit of 2000 ms leaves 1500 ms to wait.
    const auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        // prepare_read fails while events are still queued, so those are dispatched first. Once it
        // succeeds, read_events or cancel_read has to follow on every path, or a later read would
        // wait for this one.
        while (wl_display_prepare_read(d) != 0)
            if (wl_display_dispatch_pending(d) < 0)
                return false;
        wl_display_flush(d);
        const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count());
        pollfd p{wl_display_get_fd(d), POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) {
            wl_display_cancel_read(d);
            // Asked once more, since events dispatched before the wait may already have met the
            // condition.
            return done();
        }
        if (wl_display_read_events(d) < 0 || wl_display_dispatch_pending(d) < 0)
            return false;
    }
    return true;
}

bool displayRoundtrip(wl_display* d)
{
    // Like wl_display_roundtrip, but with a time limit. The compositor handles requests in order,
    // so its answer to the sync shows that what it sent for earlier requests has been dispatched
    // too.
    bool answered = false;
    static const wl_callback_listener listener{[](void* data, wl_callback* cb, uint32_t) {
        *static_cast<bool*>(data) = true;
        wl_callback_destroy(cb);
    }};
    wl_callback* cb = wl_display_sync(d);
    wl_callback_add_listener(cb, &listener, &answered);
    const bool ok = pumpDisplay(
        d, [&] { return answered; }, compositorAnswerMs);
    // The callback holds the address of a local variable; left alive after a timeout, a late
    // answer would write into a stack frame that is gone.
    if (!answered)
        wl_callback_destroy(cb);
    return ok;
}

// Writes all of `bytes` to a pasting app's pipe, giving a reader that stalls a few seconds.
void writeToReader(int fd, const QByteArray& bytes)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Runs inside the worker's dispatch, so nothing else is answered until it returns. The limit
    // is per stall, not for the whole transfer: a reader that makes room every 1900 ms is served
    // to the end, one that makes none for 2000 ms is dropped.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        // EAGAIN means the pipe is full, and poll waits for room. If a signal interrupts poll,
        // errno becomes EINTR and the next test retries. After a timeout, or with EPIPE from a
        // reader that has gone, neither test holds and the loop ends.
        if (n < 0 && errno == EAGAIN && ::poll(&p, 1, compositorAnswerMs) > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    ::close(fd);
}

} // namespace

// Owns the connection, its proxies, the eventfd and the thread. What open() sets before the thread
// starts is read without a lock afterwards; what changes hands later goes through lock or the
// atomic holds.
struct WaylandDataControl::Worker {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    wl_proxy* manager = nullptr;
    wl_proxy* device = nullptr;
    uint32_t managerVersion = 0;
    int wake = -1;
    std::thread thread;

    // Guards pending and stopping, which other threads write while the worker runs.
    std::mutex lock;
    // At most one item waits: a newer set() overwrites one the worker has not taken yet. No value
    // means nothing to do, while an empty Item means clear the selection.
    std::optional<Item> pending;
    bool stopping = false;

    // The worker's own from here.
    wl_proxy* source = nullptr;
    Item sourceItem;
    wl_proxy* offer = nullptr; // the newest offer the compositor introduced
    bool offerOurs = false;
    bool initial = true; // the selection the desktop had when we came
    std::atomic_bool holds = false;
    // A MIME type only our own sources offer: a selection that carries it is ours, relayed or not.
    QString marker;
    QPointer<QObject> context;
    std::function<void()> changedElsewhere;

    ~Worker()
    {
        // Also runs for a half-built worker when open() gives up, hence the test before each
        // release. The thread is joined first, since it uses the proxies and the eventfd released
        // below.
        if (thread.joinable()) {
            {
                std::lock_guard g(lock);
                stopping = true;
            }
            const uint64_t one = 1;
            (void)!::write(wake, &one, sizeof one);
            thread.join();
        }
        if (source)
            wl_proxy_marshal_flags(source, destroyIt, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
        if (offer)
            wl_proxy_marshal_flags(offer, destroyIt, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
        if (device)
            wl_proxy_marshal_flags(device, destroyIt, nullptr, wl_proxy_get_version(device), WL_MARSHAL_FLAG_DESTROY);
        if (manager)
            wl_proxy_marshal_flags(manager, 2, nullptr, wl_proxy_get_version(manager), WL_MARSHAL_FLAG_DESTROY);
        // The seat is bound at version 1, which has no release request, so only the client's proxy
        // is freed.
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        if (display) {
            // The destroy requests above are merely buffered; this sends them before the socket
            // closes.
            wl_display_flush(display);
            wl_display_disconnect(display);
        }
        if (wake >= 0)
            ::close(wake);
    }

    void tellElsewhere()
    {
        // Called on the thread that dispatches the display; the function is copied and runs later
        // in the event loop of context's thread. While open() is still waiting, context is unset
        // and nothing is posted.
        QPointer<QObject> c = context;
        if (!c || !changedElsewhere)
            return;
        QMetaObject::invokeMethod(
            c, [c, f = changedElsewhere] { f(); }, Qt::QueuedConnection);
    }

    void apply(const Item& item)
    {
        // The source before is let go only once the new one is the selection: let go first, the
        // compositor would clear the selection in between, for everyone.
        wl_proxy* before = std::exchange(source, nullptr);
        const auto letGo = [before] {
            if (before)
                wl_proxy_marshal_flags(before, destroyIt, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
        };
        // Stays false until the compositor reports the new selection back with the marker among
        // its types; having sent the request proves nothing yet.
        holds = false;
        if (item.isEmpty()) {
            wl_proxy_marshal_flags(device, setSelection, nullptr, wl_proxy_get_version(device), 0, nullptr);
            return letGo();
        }
        // The trailing null holds the place of the "n" argument, for which libwayland fills in the
        // new object's id.
        source = wl_proxy_marshal_flags(manager, createSource, &sourceInterface, wl_proxy_get_version(manager), 0,
                                        nullptr);
        sourceItem = item;
        // The members stand in the order of sourceEvents, because libwayland picks the handler by
        // opcode. Static, since the proxy keeps the pointer and not a copy.
        static const struct {
            void (*send)(void*, wl_proxy*, const char*, int32_t);
            void (*cancelled)(void*, wl_proxy*);
        } sourceListener{
            [](void* data, wl_proxy* s, const char* mime, int32_t fd) {
                auto* w = static_cast<Worker*>(data);
                QByteArray bytes;
                // The first entry of the requested type wins. The marker is not in sourceItem, so
                // a request for it gets zero bytes, as does one for an unknown type; the
                // descriptor is closed all the same, which the reader sees as the end of the data.
                if (s == w->source)
                    for (const auto& [type, b] : w->sourceItem)
                        if (type == QLatin1String(mime)) {
                            bytes = b;
                            break;
                        }
                writeToReader(fd, bytes);
            },
            [](void* data, wl_proxy* s) {
                auto* w = static_cast<Worker*>(data);
                // Forgetting the source here keeps apply() and ~Worker from destroying the same
                // proxy a second time.
                if (s == w->source) {
                    w->source = nullptr;
                    w->holds = false;
                }
                wl_proxy_marshal_flags(s, destroyIt, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
            },
        };
        wl_proxy_add_listener(
            source, reinterpret_cast<void (**)(void)>(const_cast<void*>(static_cast<const void*>(&sourceListener))),
            this);
        // The protocol accepts offers only before set_selection, so the types and then the marker
        // are announced first.
        for (const auto& [type, bytes] : item)
            wl_proxy_marshal_flags(source, offerMime, nullptr, 1, 0, type.toUtf8().constData());
        wl_proxy_marshal_flags(source, offerMime, nullptr, 1, 0, marker.toUtf8().constData());
        wl_proxy_marshal_flags(device, setSelection, nullptr, wl_proxy_get_version(device), 0, source);
        letGo();
    }

    void listenToDevice()
    {
        // For a selection the compositor introduces an offer, lists its types and then names that
        // offer in the selection event. If it lists text/plain alone, offerOurs stays false and
        // changedElsewhere is posted; if the marker follows, offerOurs and then holds turn true
        // and nobody is told.
        static const struct {
            void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
            void (*selection)(void*, wl_proxy*, wl_proxy*);
            void (*finished)(void*, wl_proxy*);
            void (*primary)(void*, wl_proxy*, wl_proxy*);
        } deviceListener{
            [](void* data, wl_proxy*, wl_proxy* introduced) {
                auto* w = static_cast<Worker*>(data);
                // Only the types of an offer are used, never its data, so a superseded one is
                // destroyed at once; otherwise they would pile up with each copy made on the
                // desktop.
                if (w->offer)
                    wl_proxy_marshal_flags(w->offer, destroyIt, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
                w->offer = introduced;
                w->offerOurs = false;
                static const struct {
                    void (*offer)(void*, wl_proxy*, const char*);
                } offerListener{[](void* d, wl_proxy* o, const char* mime) {
                    auto* ww = static_cast<Worker*>(d);
                    if (o == ww->offer && ww->marker == QLatin1String(mime))
                        ww->offerOurs = true;
                }};
                // Attached before the handler returns, because the type events come next and
                // libwayland drops events for a proxy without a listener.
                wl_proxy_add_listener(
                    introduced,
                    reinterpret_cast<void (**)(void)>(const_cast<void*>(static_cast<const void*>(&offerListener))), w);
            },
            [](void* data, wl_proxy*, wl_proxy* selected) {
                auto* w = static_cast<Worker*>(data);
                const bool ours = selected && selected == w->offer && w->offerOurs;
                // Set before the early return below, so an emptied selection makes it false as
                // well.
                w->holds = ours;
                // An emptied selection (its owner went away, or the bridge let its relay go)
                // brings nothing new to read: no one's copy.
                if (std::exchange(w->initial, false) || !selected)
                    return;
                if (!ours)
                    w->tellElsewhere();
            },
            [](void* data, wl_proxy*) { static_cast<Worker*>(data)->holds = false; },
            [](void* data, wl_proxy*, wl_proxy* primary) {
                // The primary selection is not ours to keep.
                auto* w = static_cast<Worker*>(data);
                if (primary && primary == w->offer)
                    w->offer = nullptr;
                if (primary)
                    wl_proxy_marshal_flags(primary, destroyIt, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
            },
        };
        wl_proxy_add_listener(
            device, reinterpret_cast<void (**)(void)>(const_cast<void*>(static_cast<const void*>(&deviceListener))),
            this);
    }

    void run()
    {
        // A pasting app that closed its end must not end the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Blocked for this thread only; write() then fails with EPIPE, which ends writeToReader.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            // The same order of prepare, flush, poll and read or cancel as in pumpDisplay, with
            // the eventfd as a second reason to wake and no time limit. The flush also sends what
            // apply() buffered in the turn before.
            while (wl_display_prepare_read(display) != 0)
                if (wl_display_dispatch_pending(display) < 0)
                    return lost();
            wl_display_flush(display);
            pollfd p[2] = {{wl_display_get_fd(display), POLLIN, 0}, {wake, POLLIN, 0}};
            // After EINTR both revents are still the zeros set above, so the read is cancelled and
            // the loop starts over.
            if (::poll(p, 2, -1) < 0 && errno != EINTR) {
                wl_display_cancel_read(display);
                return lost();
            }
            // A hangup or error leads to a read too: read_events then fails and ends the loop,
            // where a mere cancel would poll the dead socket again and again.
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (wl_display_read_events(display) < 0)
                    return lost();
            } else {
                wl_display_cancel_read(display);
            }
            if (wl_display_dispatch_pending(display) < 0)
                return lost();
            if (p[1].revents & POLLIN) {
                // One read returns the sum of the writes and resets it: two quick set() calls may
                // leave 2 here, and just the later item is applied.
                uint64_t n = 0;
                (void)!::read(wake, &n, sizeof n);
                std::optional<Item> next;
                {
                    std::lock_guard g(lock);
                    if (stopping)
                        return;
                    next = std::exchange(pending, std::nullopt);
                }
                if (next)
                    apply(*next);
            }
        }
    }

    void lost()
    {
        // run() returns after this, so the thread is over: items set later stay in pending and
        // holds() keeps answering false.
        holds = false;
        qInfo("platform: the Wayland clipboard is no longer set through the compositor's data-control (the "
              "connection ended)");
    }
};

WaylandDataControl::WaylandDataControl(std::unique_ptr<Worker> worker) : worker_(std::move(worker)) {}

WaylandDataControl::~WaylandDataControl() = default;

std::unique_ptr<WaylandDataControl> WaylandDataControl::open(const QString& display, QObject* context,
                                                             std::function<void()> changedElsewhere, QString* why)
{
    // Each null result goes through here, and the Worker's destructor then undoes as much as was
    // built.
    const auto refuse = [why](const QString& reason) -> std::unique_ptr<WaylandDataControl> {
        if (why)
            *why = reason;
        return nullptr;
    };
    auto w = std::make_unique<Worker>();
    const QByteArray name = display.toLocal8Bit();
    w->display = wl_display_connect(name.isEmpty() ? nullptr : name.constData());
    if (!w->display)
        return refuse(QStringLiteral("no Wayland display to connect to"));
    w->registry = wl_display_get_registry(w->display);
    static const wl_registry_listener registryListener{
        [](void* data, wl_registry* r, uint32_t id, const char* iface, uint32_t version) {
            auto* ww = static_cast<Worker*>(data);
            // The first seat announced is taken and later ones are passed over. It serves only as
            // an argument of get_data_device, for which version 1 is enough.
            if (!ww->seat && qstrcmp(iface, wl_seat_interface.name) == 0)
                ww->seat = static_cast<wl_seat*>(wl_registry_bind(r, id, &wl_seat_interface, 1));
            else if (!ww->manager && qstrcmp(iface, managerInterface.name) == 0) {
                // The device is created with the manager's version, so it is version 1 as well.
                ww->managerVersion = std::min<uint32_t>(version, 1);
                ww->manager = static_cast<wl_proxy*>(wl_registry_bind(r, id, &managerInterface, ww->managerVersion));
            }
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(w->registry, &registryListener, w.get());
    // The globals are announced during this wait; only after it does a missing manager or seat
    // mean that the compositor has none.
    if (!displayRoundtrip(w->display))
        return refuse(QStringLiteral("the Wayland compositor did not answer"));
    if (!w->manager)
        return refuse(QStringLiteral("the Wayland compositor offers no data-control (zwlr_data_control_manager_v1)"));
    if (!w->seat)
        return refuse(QStringLiteral("the Wayland compositor has no seat"));
    w->device = wl_proxy_marshal_flags(w->manager, getDevice, &deviceInterface, wl_proxy_get_version(w->manager), 0,
                                       nullptr, w->seat);
    w->listenToDevice();
    // The desktop's selection as it is now comes first; it is no one's change.
    if (!displayRoundtrip(w->display))
        return refuse(QStringLiteral("the Wayland compositor did not answer"));
    // Cleared even if no selection event came, or the first later copy would be taken for the
    // initial one and not told.
    w->initial = false;
    // With process id 4242 the marker ends in pid=4242, so the selection of a second running
    // instance counts as another client's.
    w->marker = QStringLiteral("application/x-zephle-source;pid=%1").arg(QCoreApplication::applicationPid());
    w->context = context;
    w->changedElsewhere = std::move(changedElsewhere);
    w->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (w->wake < 0)
        return refuse(QStringLiteral("no event descriptor for the clipboard's worker"));
    // Started last, since the worker reads the fields above without a lock. The pointer stays
    // valid when w is moved, because the Worker itself stays where it is on the heap.
    Worker* raw = w.get();
    w->thread = std::thread([raw] { raw->run(); });
    return std::unique_ptr<WaylandDataControl>(new WaylandDataControl(std::move(w)));
}

void WaylandDataControl::set(const Item& item)
{
    {
        // Stored before the wake-up: woken first, the worker could find nothing and leave the item
        // lying until the next write.
        std::lock_guard g(worker_->lock);
        worker_->pending = item;
    }
    const uint64_t one = 1;
    (void)!::write(worker_->wake, &one, sizeof one);
}

bool WaylandDataControl::holds() const { return worker_->holds; }

QString WaylandDataControl::marker() const { return worker_->marker; }

} // namespace platform::lnx

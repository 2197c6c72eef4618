/*
 * Asks sway for its layout tree over a Unix socket and turns the JSON answer into a flat list of
 * windows plus the process that has the focus. Both public questions take lock_ and call
 * refresh(), which reuses the last reading while it is fresh and otherwise goes through ask() and
 * parse(). A failed reading is stored as no value, which callers can tell apart from an empty
 * list.
 */
#include "platform/linux/sway/sway_tree.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::lnx {

namespace {
constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicSize = 6;
// After the magic come two 32-bit numbers, the payload's length and the message type, so a header
// is 14 bytes. The magic's size is spelled out because sizeof would count its terminating zero.
constexpr qsizetype headerSize = magicSize + 8;
constexpr quint32 getTree = 4;
// A tree of a few hundred windows is well under this; more is no answer of sway's.
constexpr quint32 largestAnswer = 16 * 1024 * 1024;
// Sway's containers nest a few levels deep (output, workspace, splits); far deeper is no tree.
constexpr int deepest = 64;

// The steady clock keeps deadlines and ages right when the system time is changed.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A missing or mistyped member reads as 0, so a node without a rectangle gives an empty one.
AxRect rectOf(const QJsonValue& v)
{
    const QJsonObject r = v.toObject();
    return AxRect{r.value(QLatin1String("x")).toDouble(), r.value(QLatin1String("y")).toDouble(),
                  r.value(QLatin1String("width")).toDouble(), r.value(QLatin1String("height")).toDouble()};
}

// Reads exactly `size` bytes by `deadline`; false when the socket ends or is too slow.
bool readAll(int fd, char* into, qsizetype size, qint64 deadline)
{
    qsizetype got = 0;
    while (got < size) {
        // Each wait gets only the time still left, so an answer that trickles in cannot stretch
        // the total past the deadline.
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            return false;
        const ssize_t n = ::read(fd, into + got, size_t(size - got));
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

// Walks the tree depth first. Nodes without a pid are containers: they add nothing themselves, but
// their children are still visited.
void collect(const QJsonObject& node, int depth, QList<KwinWindow>& out, qint64& focused)
{
    if (depth > deepest)
        return;
    const qint64 pid = node.value(QLatin1String("pid")).toInteger();
    // Comes before the shell test so that an X client's focus is noted although its window is not
    // listed.
    if (pid > 0 && node.value(QLatin1String("focused")).toBool())
        focused = pid;
    // A window of a Wayland client; an X client's (shell "xwayland") places itself.
    if (pid > 0 && node.value(QLatin1String("shell")).toString() == QLatin1String("xdg_shell")) {
        KwinWindow w;
        w.id = QString::number(node.value(QLatin1String("id")).toInteger());
        w.pid = pid;
        w.resourceClass = node.value(QLatin1String("app_id")).toString();
        w.caption = node.value(QLatin1String("name")).toString();
        w.surface = rectOf(node.value(QLatin1String("rect")));
        // The title bar sway draws stands above the window's own surface.
        const AxRect deco = rectOf(node.value(QLatin1String("deco_rect")));
        // With a surface at y 130, 700 high, and a title bar of 30, the frame starts at y 100 and
        // is 730 high.
        w.frame = AxRect{w.surface.x, w.surface.y - deco.height, w.surface.width, w.surface.height + deco.height};
        w.active = node.value(QLatin1String("focused")).toBool();
        // Out of sight (the scratchpad, another workspace) is as good as minimised here.
        w.minimized = !node.value(QLatin1String("visible")).toBool(true);
        out << w;
    }
    // Sway keeps floating windows in a list apart from the tiled ones, so both have to be walked.
    for (const char* list : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(QLatin1String(list)).toArray())
            collect(child.toObject(), depth + 1, out, focused);
}
} // namespace

SwayTree::SwayTree(QString socketPath) : socket_(std::move(socketPath)) {}

// `focused` gets 0 when no window has the focus and is left untouched when the JSON is refused. An
// object without windows gives an empty list, not none.
std::optional<QList<KwinWindow>> SwayTree::parse(const QByteArray& json, qint64* focused)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QList<KwinWindow> out;
    qint64 front = 0;
    collect(doc.object(), 0, out, front);
    if (focused)
        *focused = front;
    // The window with the focus first, as KWin's report puts the front one first.
    std::stable_partition(out.begin(), out.end(), [](const KwinWindow& w) { return w.active; });
    return out;
}

// Opens a connection for one question and closes it again; any failure on the way gives no value.
std::optional<QByteArray> SwayTree::ask(quint32 type) const
{
    const QByteArray path = QFile::encodeName(socket_);
    sockaddr_un address{};
    // The path must leave room for the terminating zero, which the zeroed address supplies. Linux
    // has 108 bytes there, so 107 is the longest path taken.
    if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    // One deadline covers reading both the header and the body.
    const qint64 deadline = nowMs() + answerMs;
    std::optional<QByteArray> answer;
    QByteArray request(magic, magicSize);
    // A length of 0, as the question has no payload, then the type. Both go out in the machine's
    // own byte order, which the protocol uses.
    const quint32 header[2] = {0, type};
    request.append(reinterpret_cast<const char*>(header), sizeof header);
    char head[headerSize];
    // Each step runs only if the one before it succeeded. MSG_NOSIGNAL turns a closed socket into
    // an error instead of a SIGPIPE that would end the process.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()
        && readAll(fd, head, headerSize, deadline) && std::memcmp(head, magic, magicSize) == 0) {
        quint32 size = 0, kind = 0;
        // Copied out because a char buffer need not be aligned for a 32-bit read.
        std::memcpy(&size, head + magicSize, 4);
        std::memcpy(&kind, head + magicSize + 4, 4);
        QByteArray body(qsizetype(size), Qt::Uninitialized);
        // The answer must carry the type that was asked for, or it is dropped.
        if (kind == type && size <= largestAnswer && readAll(fd, body.data(), body.size(), deadline))
            answer = body;
    }
    ::close(fd);
    return answer;
}

// Call with lock_ held. A reading stored at 5000 ms serves calls up to 5099, and the call at 5100
// asks again.
void SwayTree::refresh()
{
    if (readAtMs_ >= 0 && nowMs() - readAtMs_ < freshMs)
        return;
    const std::optional<QByteArray> tree = ask(getTree);
    lastFocused_ = 0;
    last_ = tree ? parse(*tree, &lastFocused_) : std::nullopt;
    // Taken after the answer, and after a failure too, so a sway that stays silent is not asked
    // again by every call in a burst.
    readAtMs_ = nowMs();
}

std::optional<QList<KwinWindow>> SwayTree::waylandWindowsOf(qint64 pid)
{
    std::optional<QList<KwinWindow>> all;
    {
        QMutexLocker locker(&lock_);
        refresh();
        // Copied under the lock so that the filtering below can run without it.
        all = last_;
    }
    if (!all)
        return std::nullopt;
    QList<KwinWindow> out;
    for (const KwinWindow& w : *all)
        if (w.pid == pid)
            out << w;
    // An empty list says that sway answered and this process has no Wayland window.
    return out;
}

std::optional<qint64> SwayTree::focusedPid()
{
    QMutexLocker locker(&lock_);
    refresh();
    // A focus of 0 means that no node with a pid had it, which is reported like a failed reading.
    if (!last_ || lastFocused_ <= 0)
        return std::nullopt;
    return lastFocused_;
}

} // namespace platform::lnx

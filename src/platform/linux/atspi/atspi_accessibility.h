#pragma once
// Other applications' controls through AT-SPI 2 over Qt D-Bus. An element is the application's
// process and its object on the accessibility bus; each request is one or a few blocking D-Bus
// calls on this thread's own connection, each waiting at most the element's messaging timeout.
// A stopped process answers "cannot complete" at once, and one that let a request time out does
// so for a short while, each said once in the log; our own process is not asked from the GUI
// thread, which would have to answer the very call it is blocked in. A bulk read sends the calls
// of a whole level of the tree at once and waits for their answers together, since a toolkit
// answers a call far faster than a round trip through the bus takes.
#include "platform/ax.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QPoint>
#include <QVariantList>
#include <memory>
#include <optional>

class QDBusArgument;

namespace platform::lnx {

class AtspiBus;

class AtspiAccessibility final : public Accessibility {
public:
    static constexpr quint64 backendId = 0xA7;
    // After a request timed out, the process's requests answer at once for this long.
    static constexpr int hungPauseMs = 3000;
    // Elements looked at when an application's focused element or menu bar is searched for.
    static constexpr int focusSearchBudget = 4000;
    // Focused elements an application's collection is asked for, at most (Qt marks a dozen).
    static constexpr int focusMatchesMost = 64;

    explicit AtspiAccessibility(std::shared_ptr<AtspiBus> bus);
    ~AtspiAccessibility() override;

    AxElement application(qint64 pid) const override;
    AxElement systemWide() const override;
    AxResult attribute(const AxElement& element, const QString& name) override;
    int setAttribute(const AxElement& element, const QString& name, const AxValue& value) override;
    int perform(const AxElement& element, const QString& action) override;
    AxResult elementAtPosition(const AxElement& app, AxPoint point) override;
    QList<AxNode> snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                           const AxDescend& descend = {}) override;
    void together(const QList<std::function<void()>>& reads) override;
    // On a Wayland session only X clients under XWayland place their windows on the screen.
    bool placesOnScreen(qint64 pid) const override;

    // Calls sent together by a bulk read, at most: each waits its timeout from when it is sent,
    // so the last of them must not wait behind too many others in a busy app.
    static constexpr int callsInFlight = 256;
    // Rounds of calls a level's reads may take before the rest are read one call at a time (a
    // read that walks, as the focused element's search, would take a round per step).
    static constexpr int bulkRounds = 8;
    // Rounds of calls reads made together may take: a hit test goes down the tree and up
    // again, a call a step, before the rest are read one call at a time.
    static constexpr int togetherRounds = 64;
    // Hit tests sent together, at most: Chromium answers one in tens of milliseconds on a long
    // page, one after the other, so more would wait past their timeout behind each other.
    static constexpr int hitsInFlight = 32;
    // Of a node with more children than this, a bulk read takes only those that show, which the
    // app picks out itself where it can (AT-SPI's collection): Chromium takes as long to list
    // five thousand children as to answer thousands of other calls, and each would be read.
    static constexpr int longList = 256;

    // An object on the bus: the connection's name and the object's path.
    struct Ref {
        QString bus;
        QString path;
        bool operator==(const Ref&) const = default;
    };

private:
    struct Reply {
        int error = AxError::failure;
        QVariantList args;
    };
    // The answers of a bulk read's calls, and the calls its reads still wait for.
    struct Batch;
    struct Proc {
        QString bus;
        qint64 hungUntilMs = 0;
        qint64 stoppedCheckedMs = 0;
        bool stopped = false;
        bool toldHung = false;
        bool toldStopped = false;
        // Whether its toolkit leaves the showing state to its windows (GTK 4); unknown at first.
        std::optional<bool> marksNoShowing;
    };

    // Where an element lives; none with the error when its process has no accessible
    // connection or the node is unknown.
    std::optional<Ref> ref(const AxElement& e, int* error);
    AxElement elementOf(const Ref& r, const AxElement& from);
    std::optional<QString> busOf(qint64 pid, int* error);
    std::optional<qint64> pidOf(const QString& bus, const AxElement& from);
    std::optional<qint64> askPid(QDBusConnection& c, const QString& bus);
    // This thread's connection; none, said once, when there is no bus.
    std::optional<QDBusConnection> connected();
    quint64 nodeOf(const QString& path);
    QString pathOf(quint64 node);

    // One call on an element's object, bounded by its timeout.
    Reply call(const AxElement& on, const QString& interface, const QString& method, const QVariantList& args = {});
    Reply property(const AxElement& on, const QString& interface, const QString& name);
    Reply answer(const QDBusMessage& reply, qint64 pid, double timeout);
    // Sends the calls the batch's reads wait for, together, and keeps their answers.
    void flush(Batch& batch);
    // A read inside a bulk read: the result, or none while one of its calls is unanswered.
    template <typename Read> auto batched(Batch& batch, Read&& read) -> std::optional<decltype(read())>;
    // A gate before any call to the process: stopped, lately hung, or ourselves on the GUI thread.
    int refusal(qint64 pid);
    int busError(const QDBusMessage& reply, qint64 pid, double timeout);

    // Typed reads.
    std::optional<quint32> role(const AxElement& e, int* error);
    std::optional<quint64> states(const AxElement& e, int* error);
    QList<AxElement> children(const AxElement& e, int* error);
    // The children a bulk read goes on into: all of them, or of a long list those that show, at
    // most `most`; with `countFirst` the list is asked for only once its length is known.
    AxResult walkedChildren(const AxElement& e, int most, bool countFirst);
    std::optional<AxElement> parent(const AxElement& e, int* error);
    // An element's place on the root, in device pixels.
    std::optional<QList<int>> extents(const AxElement& e, int* error);
    // The place as the toolkit gives it (GTK 4: in its window's frame).
    std::optional<QList<int>> frameExtents(const AxElement& e, int* error);
    // What a GTK 4 element's place is moved by to be on the root: where its window's frame sits.
    std::optional<QPoint> windowOrigin(const AxElement& e, int* error);
    // The window an element is in (itself for a window), `depth` levels up from where it began.
    std::optional<AxElement> windowElementOf(const AxElement& e, int depth, int* error);
    std::optional<QString> keyBinding(const AxElement& e, int* error);

    AxResult roleAttribute(const AxElement& e);
    AxResult valueAttribute(const AxElement& e);
    AxResult keyAttribute(const AxElement& e, const QString& name);
    AxResult stateAttribute(const AxElement& e, int bit);
    AxResult positionOrSize(const AxElement& e, bool position);
    // An application's "AXHelp", for an app missing from the registry altogether: what brings
    // it there (GTK 2 and Qt 5 join the bus only when told so at their start, GTK 3 and 4 when
    // the bus ran as they started and their bridge was not switched off); no value while it is
    // there.
    AxResult applicationAttribute(const AxElement& app, const QString& name);
    std::optional<QString> absentWhy(qint64 pid);
    AxResult systemWideAttribute(const AxElement& sys, const QString& name);

    // The application's focused window: its main window.
    std::optional<AxElement> focusedWindow(const AxElement& app, int* error);
    // The window the user used last: the active one, else the app's highest showing one in the
    // window manager's stacking, else the first showing one.
    std::optional<AxElement> mainWindow(const AxElement& app, int* error);
    // The focused element under `root`: the editable text that shows, the deepest where several
    // are marked focused, else the deepest focused element that shows.
    std::optional<AxElement> focusedIn(const AxElement& root, int* error);
    // A collection's match rule for elements that have every one of `states`.
    static QDBusArgument statesRule(quint64 states);
    // Whether the process's toolkit marks its shown widgets visible but never showing (GTK 4).
    bool marksNoShowing(qint64 pid);
    // Shown on the screen as far as the element's toolkit says.
    bool shows(const AxElement& e, quint64 set);
    std::optional<AxElement> menuBarIn(const AxElement& window, int* error);
    int resize(const AxElement& e, double width, double height);
    // Text put in at the caret through the element's editable text, replacing its selection.
    int insertAtCaret(const AxElement& e, const QString& text);
    // The toolkit the element's application is written with ("GTK", "Qt", "Chromium").
    QString toolkit(const AxElement& e);

    std::shared_ptr<AtspiBus> bus_;
    QMutex lock_;
    QHash<qint64, Proc> procs_;
    QHash<QString, qint64> pids_;
    qint64 scannedMs_ = -1;
    QHash<QString, quint64> interned_;
    // A GTK 4 element's window, by process and node.
    QHash<QPair<qint64, quint64>, quint64> windowNodes_;
    QList<QString> internedPaths_;
    std::atomic_flag toldNoBus_;
    std::atomic_flag toldSelf_;
    // The bulk read this thread is in the middle of, if any.
    static thread_local Batch* batch_;
};

} // namespace platform::lnx

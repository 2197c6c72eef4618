#pragma once
// Other applications' user interfaces as accessibility elements, in the vocabulary the rules
// are written in: attribute names ("AXRole", "AXValue"), roles ("AXTextArea"), actions
// ("AXPress") and the platform's error codes. Requests block and are thread-safe; every one
// carries the messaging timeout of the element it is made on, so a hung application costs its
// caller that long and no more.
#include "platform/geometry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <variant>

namespace platform {

namespace AxError {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int illegalArgument = -25201;
inline constexpr int invalidElement = -25202;
inline constexpr int cannotComplete = -25204;
inline constexpr int attributeUnsupported = -25205;
inline constexpr int actionUnsupported = -25206;
inline constexpr int apiDisabled = -25211;
inline constexpr int noValue = -25212;
} // namespace AxError

struct AxSize {
    double width = 0, height = 0;
    bool operator==(const AxSize&) const = default;
};

// An element of some application: a value that any thread may copy and compare. Identity is
// the backend, the process and the backend's node; the timeout travels with it and is passed on
// to every element read from it.
struct AxElement {
    static constexpr double defaultTimeout = 6.0;

    quint64 backend = 0; // 0: no element
    qint64 pid = 0;      // -1: the system-wide element
    quint64 node = 0;    // 0: the application element itself
    double timeout = defaultTimeout;

    bool isNull() const { return backend == 0; }
    bool operator==(const AxElement& o) const { return backend == o.backend && pid == o.pid && node == o.node; }
};
size_t qHash(const AxElement& e, size_t seed = 0);

// One attribute's value, with the type the application gave it; nothing is coerced.
using AxValue
    = std::variant<std::monostate, QString, bool, qint64, double, AxPoint, AxSize, AxElement, QList<AxElement>>;

struct AxResult {
    int error = AxError::failure;
    AxValue value;

    bool ok() const { return error == AxError::success; }
    template <typename T> const T* get() const { return ok() ? std::get_if<T>(&value) : nullptr; }
    // The string value, empty when absent or of another type.
    QString string() const;
    bool operator==(const AxResult&) const = default;
};

// One node of a bulk read: its element, where it hangs, and the asked attributes in the order
// they were asked.
struct AxNode {
    AxElement element;
    int parent = -1; // index in the snapshot; -1 for the root
    int depth = 0;
    QList<AxResult> values;
    bool operator==(const AxNode&) const = default;
};

// Whether a bulk read goes on into a node's children, given the node with its values read; an
// empty one goes into every node's. It is called in the middle of the read, so it looks at the
// node and asks the platform nothing.
using AxDescend = std::function<bool(const AxNode&)>;

class Accessibility {
public:
    virtual ~Accessibility() = default;

    virtual AxElement application(qint64 pid) const = 0;
    virtual AxElement systemWide() const = 0;
    // The timeout for requests made on this element and on every element reached from it.
    static void setMessagingTimeout(AxElement& element, double seconds) { element.timeout = seconds; }

    virtual AxResult attribute(const AxElement& element, const QString& name) = 0;
    // "AXSelectedText" puts a string in place of the selection, or at the caret without one,
    // through the element's own editable text: no key and no clipboard.
    virtual int setAttribute(const AxElement& element, const QString& name, const AxValue& value) = 0;
    virtual int perform(const AxElement& element, const QString& action) = 0;
    // The deepest element of `app` under a point, in single precision as the platform takes it.
    virtual AxResult elementAtPosition(const AxElement& app, AxPoint point) = 0;

    // Whether the positions this process's elements give are places on the screen. A Wayland
    // compositor tells its clients nothing of where their windows are, so theirs lie within
    // their own window there, and nothing may be drawn over them by those numbers.
    virtual bool placesOnScreen(qint64 pid) const
    {
        Q_UNUSED(pid);
        return true;
    }

    // Breadth first from `root` through "AXChildren", at most `maxNodes` nodes, each with the
    // asked attributes, leaving out the children of the nodes `descend` refuses. Equal to the
    // single reads it stands for, except that of a node with very many children a backend may
    // give only those that show; backends may answer it in bulk.
    virtual QList<AxNode> snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                                   const AxDescend& descend = {});
    // Runs each of the reads, which backends may answer in bulk: the requests they make are
    // sent together and a read is run again once its answers are in. So a read only reads,
    // and keeps what it read where its last run leaves it. Equal to running them in turn.
    virtual void together(const QList<std::function<void()>>& reads);
};

// Without an accessibility backend: every request answers "cannot complete", and the first one
// says so in the log.
class NoAccessibility final : public Accessibility {
public:
    explicit NoAccessibility(QString why) : why_(std::move(why)) {}
    AxElement application(qint64 pid) const override;
    AxElement systemWide() const override;
    AxResult attribute(const AxElement& element, const QString& name) override;
    int setAttribute(const AxElement& element, const QString& name, const AxValue& value) override;
    int perform(const AxElement& element, const QString& action) override;
    AxResult elementAtPosition(const AxElement& app, AxPoint point) override;
    QList<AxNode> snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                           const AxDescend& descend = {}) override;

private:
    int refuse();
    QString why_;
    std::atomic_flag told_;
};

} // namespace platform

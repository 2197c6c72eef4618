#pragma once
// Watching input: global monitors see what the user does in other applications (never
// consuming it), local ones what reaches our own windows and may consume it. Event kinds and
// masks are the platform's numbers; handlers run on the GUI thread.
#include "platform/geometry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWindow;

namespace platform {

namespace InputMask {
inline constexpr quint64 leftMouseDown = 1ull << 1;
inline constexpr quint64 keyDown = 1ull << 10;
inline constexpr quint64 flagsChanged = 1ull << 12;
} // namespace InputMask

struct InputEvent {
    enum Type { leftMouseDown = 1, keyDown = 10, flagsChanged = 12 };
    Type type = keyDown;
    int keyCode = 0;    // the platform's virtual key code
    QString characters; // with the modifiers applied
    QString charactersIgnoringModifiers;
    quint64 flags = 0;         // device-independent flags plus device bits
    QWindow* window = nullptr; // local events: the window it reached
    NsPoint location;          // the pointer
    bool operator==(const InputEvent&) const = default;
};

using MonitorToken = quint64;

class Monitors {
public:
    virtual ~Monitors() = default;
    // None when the user has not allowed input monitoring (or the platform cannot watch).
    virtual std::optional<MonitorToken> addGlobal(quint64 mask, std::function<void(const InputEvent&)> handler) = 0;
    // The handler answers true to consume the event.
    virtual MonitorToken addLocal(quint64 mask, std::function<bool(const InputEvent&)> handler) = 0;
    virtual void remove(MonitorToken token) = 0;
};

// Local monitors as an event filter on the application: key presses, modifier changes and
// left-button presses that reach our windows, in the platform's codes. Shared by every backend,
// since our own windows are real Qt windows on all of them.
class LocalMonitors : public QObject {
    Q_OBJECT
public:
    LocalMonitors();
    ~LocalMonitors() override;
    MonitorToken add(MonitorToken token, quint64 mask, std::function<bool(const InputEvent&)> handler);
    bool remove(MonitorToken token);

    // The platform's event for a Qt key press; none for keys the table does not know.
    static std::optional<InputEvent> fromQtKey(int qtKey, quint32 nativeVirtualKey, Qt::KeyboardModifiers mods,
                                               const QString& text);
    static quint64 flagsOf(Qt::KeyboardModifiers mods);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool dispatch(const InputEvent& e, quint64 maskBit);
    struct Entry {
        MonitorToken token;
        quint64 mask;
        std::function<bool(const InputEvent&)> handler;
    };
    QList<Entry> entries_;
    quint64 lastFlags_ = 0;
    bool installed_ = false;
};

// Local monitors shared, global ones left to the backend.
class MonitorsBase : public Monitors {
public:
    std::optional<MonitorToken> addGlobal(quint64 mask, std::function<void(const InputEvent&)> handler) final;
    MonitorToken addLocal(quint64 mask, std::function<bool(const InputEvent&)> handler) final;
    void remove(MonitorToken token) final;

protected:
    // False when the monitor is refused.
    virtual bool startGlobal(MonitorToken token, quint64 mask, std::function<void(const InputEvent&)> handler) = 0;
    virtual void stopGlobal(MonitorToken token) = 0;

private:
    LocalMonitors local_;
    MonitorToken next_ = 1;
};

// Global monitors refused (no way to watch other applications), said once.
class NoGlobalMonitors final : public MonitorsBase {
public:
    explicit NoGlobalMonitors(QString why) : why_(std::move(why)) {}

protected:
    bool startGlobal(MonitorToken token, quint64 mask, std::function<void(const InputEvent&)> handler) override;
    void stopGlobal(MonitorToken) override {}

private:
    QString why_;
    bool told_ = false;
};

} // namespace platform

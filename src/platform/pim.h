#pragma once
// The calendar's permission, and scripts sent to other applications (Mail, Terminal).
// Completions run once on the GUI thread, never inside the call.
#include <QString>
#include <functional>
#include <optional>

namespace platform {

class Calendar {
public:
    virtual ~Calendar() = default;
    // 0 not determined, 1 restricted, 2 denied, 3 full access, 4 write only.
    virtual int calendarStatus() const = 0;
    virtual void requestCalendarFullAccess(std::function<void(bool granted)> done) = 0;
};

struct ScriptPermission {
    enum Kind { permitted, denied, other };
    Kind kind = other;
    int code = 0; // -1743 when denied
    bool operator==(const ScriptPermission&) const = default;
};

struct ScriptResult {
    bool ok = false;
    QString text;              // the result, or the error's message
    std::optional<int> number; // the error's number, when it has one
    bool operator==(const ScriptResult&) const = default;
};

class Scripts {
public:
    virtual ~Scripts() = default;
    virtual ScriptPermission canSend(const QString& bundleId) = 0;
    // Runs off the GUI thread; `done` comes back on it.
    virtual void run(const QString& source, std::function<void(ScriptResult)> done) = 0;
};

} // namespace platform

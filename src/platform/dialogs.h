#pragma once
// Alerts: a message, an informative text and buttons in order, answered with the index
// of the button chosen. The alert runs its own event loop on the GUI thread and returns when
// the user has answered.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

struct Alert {
    QString message;
    QString informative;
    // In order; the first is the default button. Empty: one confirming "OK".
    QStringList buttons;
    // Bring the application to the front before the alert is shown.
    bool activate = false;

    bool operator==(const Alert&) const = default;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The index of the button chosen, or -1 when the alert ended otherwise (closed, no display).
    virtual int alert(const Alert& alert) = 0;
    // The same alert without holding up the application: it returns at once and `answered`
    // gets the index later, on the GUI thread (at most once; never after the alert was taken
    // down with the returned call). Alerts that can only be modal answer before returning.
    virtual std::function<void()> show(const Alert& alert, std::function<void(int)> answered)
    {
        answered(this->alert(alert));
        return [] {};
    }

    // The process's alerts: none until the windowed application installs its own, and then
    // every alert ends at once with -1 (a headless process has no one to ask).
    static Dialogs& current();
    static void install(std::shared_ptr<Dialogs> dialogs);
};

} // namespace platform

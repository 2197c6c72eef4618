#pragma once
// Keys the desktop itself binds for the app, for sessions where no app may watch the keys
// typed in other apps (Wayland): the app names its shortcuts once, the desktop binds them with
// the user's approval and keeps them, and tells the app when one is pressed and let go. Where
// global key monitors work (X11) the features watch the keys themselves and this stays unused.
#include <QList>
#include <QObject>
#include <QString>

namespace platform {

// One shortcut the app asks for: its id, what the desktop's settings call it, and the keys it
// would like, in the desktop shortcut notation ("CTRL+ALT+H"; empty: the user picks).
struct Hotkey {
    QString id;
    QString description;
    QString preferredTrigger;
    bool operator==(const Hotkey&) const = default;
};

class Hotkeys : public QObject {
    Q_OBJECT
public:
    enum class State {
        unknown,     // not asked yet
        asking,      // the desktop is being asked (the user may be approving)
        bound,       // every shortcut asked for is bound
        refused,     // the user declined
        unavailable, // this desktop binds no keys for apps
    };

    // Asks for these shortcuts beside those asked for before (one of the same id is replaced);
    // calls made in one turn of the event loop are asked together. Answers come as stateChanged.
    virtual void bind(const QList<Hotkey>& keys) = 0;
    virtual State state() const = 0;
    // Why the shortcuts cannot be had, in the desktop's words; empty while they can.
    virtual QString why() const = 0;
    // What the desktop says a bound shortcut is pressed with ("Meta+Alt+H"); empty when it has
    // no keys yet or is not bound.
    virtual QString trigger(const QString& id) const = 0;

signals:
    void pressed(const QString& id);
    void released(const QString& id);
    void stateChanged();
};

// A desktop that binds no keys for apps, said once.
class NoHotkeys final : public Hotkeys {
    Q_OBJECT
public:
    explicit NoHotkeys(QString why) : why_(std::move(why)) {}
    void bind(const QList<Hotkey>&) override;
    State state() const override { return State::unavailable; }
    QString why() const override { return why_; }
    QString trigger(const QString&) const override { return {}; }

private:
    QString why_;
    bool told_ = false;
};

} // namespace platform

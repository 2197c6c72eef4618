#pragma once
// The simulated desktop's own shortcuts, as a Wayland desktop with the GlobalShortcuts portal
// binds them: none until a test (or the scene's "shortcuts": true) offers them; then every
// shortcut asked for is bound to the keys it asked for, and press() and release() are the
// user's keys.
#include "platform/hotkeys.h"

#include <QHash>

namespace platform::sim {

class SimHotkeys final : public Hotkeys {
    Q_OBJECT
public:
    void bind(const QList<Hotkey>& keys) override
    {
        for (const Hotkey& k : keys)
            triggers_.insert(k.id, k.preferredTrigger);
        if (offered_ && !keys.isEmpty()) {
            bound_ = true;
            emit stateChanged();
        } else if (!offered_ && !told_) {
            told_ = true;
            qInfo("platform: desktop shortcuts not available (%s)", qPrintable(why()));
        }
    }
    State state() const override { return !offered_ ? State::unavailable : bound_ ? State::bound : State::unknown; }
    QString why() const override
    {
        return offered_ ? QString() : QStringLiteral("the simulated desktop binds no shortcuts");
    }
    QString trigger(const QString& id) const override { return bound_ ? triggers_.value(id) : QString(); }

    void setOffered(bool on)
    {
        offered_ = on;
        emit stateChanged();
    }
    // The user presses and lets go of a bound shortcut's keys.
    void press(const QString& id)
    {
        if (bound_ && triggers_.contains(id))
            emit pressed(id);
    }
    void release(const QString& id)
    {
        if (bound_ && triggers_.contains(id))
            emit released(id);
    }

private:
    QHash<QString, QString> triggers_;
    bool offered_ = false;
    bool bound_ = false;
    bool told_ = false;
};

} // namespace platform::sim

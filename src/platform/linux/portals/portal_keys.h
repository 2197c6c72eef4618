#pragma once
// Keys into other apps on a Wayland session, where no client may post a key to another: the
// desktop's RemoteDesktop portal carries them, keyboard only, once the user approved it. The
// approval is asked for the first time a key is posted (that key is refused, and the paste it
// was for waits on the clipboard); the portal's restore token is kept in a file of the user's
// (mode 0600, its folder 0700), so a later start is let in without asking again.
#include "platform/keys.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

namespace platform::lnx {

class PortalKeys final : public QObject, public Keys {
    Q_OBJECT
public:
    // The portal on `bus` (the session bus); `tokenFile` holds the restore token between starts.
    PortalKeys(QDBusConnection bus, QString tokenFile, QObject* parent = nullptr);

    bool post(const KeyEvent& event) override;
    // X clients under XWayland take the X server's keys, with nothing to approve: while
    // `xFocused` says one of them has the keyboard, keys go there.
    void setXKeys(std::shared_ptr<Keys> keys, std::function<bool()> xFocused);
    bool reachesApps() const override { return false; }

    enum class State { none, asking, ready, refused };
    State state() const { return state_; }
    // Asks the portal for the keyboard now (nothing while asked or ready); `done` hears whether
    // it was granted. A refusal is not asked again in this process.
    void start(std::function<void(bool granted)> done = {});
    // Why keys are not carried, in Linux words; empty when they are.
    QString why() const { return why_; }

    // Time the user has to answer the approval dialog.
    static constexpr int approvalMs = 120'000;

signals:
    void stateChanged();

private slots:
    void onClosed();

private:
    void createSession();
    void selectDevices();
    void startSession();
    void fail(const QString& why);
    void ended(bool granted);
    void notify(quint32 keysym, bool down);
    void sendNext();

    QDBusConnection bus_;
    QString tokenFile_;
    QString session_;
    uint version_ = 0;
    State state_ = State::none;
    QString why_;
    QList<std::function<void(bool)>> waiting_;
    std::shared_ptr<Keys> xKeys_;
    std::function<bool()> xFocused_;
    // Key events not yet sent, and whether one waits for the portal's answer.
    QList<QPair<quint32, bool>> pending_;
    bool inFlight_ = false;
};

} // namespace platform::lnx

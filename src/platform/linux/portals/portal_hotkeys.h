#pragma once
// Shortcuts through the desktop's GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts:
// KDE Plasma 5.27 and later, GNOME 48 and later): one portal session for the app's life, the
// shortcuts listed first and bound only when the desktop does not have them yet, so the user
// approves once and the desktop keeps them; Activated and Deactivated are a press and a release.
#include "platform/hotkeys.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QSet>
#include <QVariantMap>
#include <functional>

namespace platform::lnx {

class PortalHotkeys final : public Hotkeys {
    Q_OBJECT
public:
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    // The session's token: KDE Plasma 5 keeps an unsandboxed app's shortcuts under it.
    static inline const QString sessionToken = QStringLiteral("zephle_shortcuts");

    // `sessionAddress` empty: this session's bus.
    explicit PortalHotkeys(QString sessionAddress = {});
    ~PortalHotkeys() override;

    void bind(const QList<Hotkey>& keys) override;
    State state() const override { return state_; }
    QString why() const override { return why_; }
    QString trigger(const QString& id) const override { return triggers_.value(id); }

private slots:
    // The signals carry a timestamp and, in newer portals, options too: neither is needed.
    void activated(const QDBusObjectPath& session, const QString& id);
    void deactivated(const QDBusObjectPath& session, const QString& id);
    void shortcutsChanged(const QDBusObjectPath& session, const QDBusArgument& shortcuts);

private:
    // A portal call whose answer is dropped once this object is gone; a failed call answers
    // 2 with the error as results["message"].
    void ask(const QString& method, const QVariantList& args, const QVariantMap& options, int timeoutMs,
             std::function<void(uint response, const QVariantMap& results)> done);
    void createSession();
    void reopenSession();
    static constexpr uint success = 0, cancelled = 1;
    static constexpr int callMs = 5000;         // no question is asked
    static constexpr int answerMs = 10 * 60000; // the user is asked
    void list();
    void bindMissing();
    void take(const QVariantMap& results);
    void setState(State s, const QString& why = {});
    void unavailable(const QVariantMap& results, const QString& step);

    QDBusConnection bus_;
    QList<Hotkey> wanted_;
    QString session_;
    QHash<QString, QString> triggers_;
    State state_ = State::unknown;
    QString why_;
    quint64 generation_ = 0;
    bool asked_ = false;
    bool creating_ = false;
    QSet<QString> givenAtStart_; // the ids the session was opened with
};

} // namespace platform::lnx

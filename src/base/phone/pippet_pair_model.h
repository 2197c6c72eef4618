#pragma once
// The pairing window's own state and every text it shows: the routes looked up for the link,
// why there are none, the lookup under way, the simulator switch, and the lines made from the
// phone service, the relay, the iCloud record and the ringer. Nothing here is saved.
#include "base/phone/pippet.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <functional>
#include <optional>

class PippetPairModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        Pippet* pippet = nullptr;
        std::function<QString()> marloName;
        // The relay's address (empty: no relay) and its status word ("Connected", ...).
        std::function<QString()> relayUrl;
        std::function<QString()> relayStatus;
        // The iCloud pairing record: whether this build can publish one at all, and why not;
        // the switch, its status line, and turning it.
        std::function<bool()> icloudAvailable;
        std::function<QString()> icloudUnavailable;
        std::function<bool()> icloudEnabled;
        std::function<QString()> icloudStatus;
        std::function<void(bool on)> setIcloud;
        // Rings every phone that can be rung; unset, a phone's row has no Call.
        std::function<void(const QString& reason)> ring;
        // The ringer's status line, empty when it has nothing to say.
        std::function<QString()> ringStatus;
        // The push key file, none when it is missing, and the folder it belongs in.
        std::function<std::optional<QString>()> pushKeyFile;
        QString pushKeyDir;
        QString homeFolder;
        std::function<QDateTime()> now;
    };
    explicit PippetPairModel(Deps deps, QObject* parent = nullptr);
    // Over the running app's services, as src/app/wiring/phone_wiring.cpp gives them.
    static Deps process();

    const QList<Pippet::Route>& routes() const { return routes_; }
    const std::optional<QString>& problem() const { return problem_; }
    bool checking() const { return checking_; }
    bool simulator() const { return simulator_; }
    void setSimulator(bool on);
    // The routes that go into the link: the looked-up ones, or, for the simulator, this
    // machine's server on localhost alone.
    QList<Pippet::Route> shownRoutes() const;

    // A missing or expired code is replaced; the routes are looked up again.
    void load();
    // "New code": a new code, then load().
    void newCode();

    enum class Box { spinner, spent, link, noLink };
    Box box() const;
    // The link the QR code carries, when there is one.
    std::optional<QString> link() const;
    // The spent panel's title: "Paired!" once a phone is paired, else "This code ran out.".
    QString spentTitle() const;
    // The box's text without a link: the lookup's problem, else "No address for this computer yet.".
    QString noLinkText() const;
    QString introduction() const;
    QString callsButton() const;
    // "Works once, until <time>." while there is a code.
    std::optional<QString> expiry() const;
    QString reachability() const;
    // The ringing line under the phones, none when there is nothing to say (or no phone).
    std::optional<QString> ringing() const;
    // The line under a phone's name: "Paired <when> · last seen <when>".
    QString phoneLine(const PippetDevice& device) const;
    // The iCloud switch is shown only where a record can be published; elsewhere one line says
    // why there is none.
    bool icloudShown() const { return deps_.icloudAvailable(); }
    bool icloudOn() const { return deps_.icloudEnabled(); }
    void setIcloud(bool on);
    // The line under the switch, or the one in its place.
    QString icloudLine() const { return icloudShown() ? deps_.icloudStatus() : deps_.icloudUnavailable(); }
    bool canCall() const { return bool(deps_.ring); }
    // "Call" on a phone's row: a test ring of every phone that can be rung.
    void call();
    static inline const QString testReason = QStringLiteral("this is a test call from your computer. Can you hear me?");
    // The Call button's help: "<name> rings this iPhone like a phone call".
    QString callHelp() const { return deps_.marloName() + QStringLiteral(" rings this iPhone like a phone call"); }
    Pippet& pippet() const { return *deps_.pippet; }

signals:
    void changed();

private:
    Deps deps_;
    QList<Pippet::Route> routes_;
    std::optional<QString> problem_;
    bool checking_ = true;
    bool simulator_ = false;
};

/*
 * Prepares what the pairing window shows. load() makes sure there is a live code and starts the
 * route lookup, whose callback stores the result; the getters work out their answers from that
 * state and the phone service at each call. A view therefore has to read them again whenever
 * changed() is emitted.
 */
#include "base/phone/pippet_pair_model.h"

#include "base/foundation/relative_date.h"
#include "base/foundation/wired.h"
#include "base/phone/apns.h"
#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/ring.h"
#include "base/phone/status_server.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

// Hooks left unset get harmless defaults here, so the getters can call them without testing. Only
// ring stays empty, because canCall() and call() test for it. The phone service has no default and
// must not be null: it is used from the first connect on.
PippetPairModel::PippetPairModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    if (!deps_.marloName)
        deps_.marloName = [] { return QStringLiteral("Marlo"); };
    if (!deps_.relayUrl)
        deps_.relayUrl = [] { return QString(); };
    if (!deps_.relayStatus)
        deps_.relayStatus = [] { return QString(); };
    if (!deps_.icloudAvailable)
        deps_.icloudAvailable = [] { return false; };
    if (!deps_.icloudUnavailable)
        deps_.icloudUnavailable = [] { return QString(); };
    if (!deps_.icloudEnabled)
        deps_.icloudEnabled = [] { return false; };
    if (!deps_.icloudStatus)
        deps_.icloudStatus = [] { return QString(); };
    if (!deps_.setIcloud)
        deps_.setIcloud = [](bool) {};
    if (!deps_.ringStatus)
        deps_.ringStatus = [] { return QString(); };
    if (!deps_.pushKeyFile)
        deps_.pushKeyFile = [] { return std::optional<QString>(); };
    if (!deps_.now)
        deps_.now = [] { return QDateTime::currentDateTime(); };
    // Changes made elsewhere, such as a phone pairing and spending the code, reach the view
    // through these two connections.
    connect(deps_.pippet, &Pippet::codeChanged, this, &PippetPairModel::changed);
    connect(deps_.pippet, &Pippet::devicesChanged, this, &PippetPairModel::changed);
}

PippetPairModel::Deps PippetPairModel::process() { return wired::make<Deps>("PippetPairModel::Deps"); }

void PippetPairModel::setIcloud(bool on)
{
    // changed() follows whatever the hook did, so the view reads the switch back from
    // icloudEnabled() instead of assuming it turned.
    deps_.setIcloud(on);
    emit changed();
}

void PippetPairModel::call()
{
    if (deps_.ring)
        deps_.ring(testReason);
}

void PippetPairModel::setSimulator(bool on)
{
    if (simulator_ == on)
        return;
    // No new lookup is needed: shownRoutes() chooses at each call, and routes_ keeps the looked-up
    // routes for when the switch goes off again.
    simulator_ = on;
    emit changed();
}

QList<Pippet::Route> PippetPairModel::shownRoutes() const
{
    if (!simulator_)
        return routes_;
    return {{{QStringLiteral("kind"), QStringLiteral("tailnet")},
             {QStringLiteral("url"), QStringLiteral("http://localhost:%1").arg(StatusServer::port)}}};
}

void PippetPairModel::load()
{
    checking_ = true;
    const auto& code = deps_.pippet->code();
    // The comparison is strict, so a code that expires at 12:10:00 is still kept at exactly
    // 12:10:00 and replaced just after.
    if (!code || code->exp < deps_.now())
        deps_.pippet->newCode();
    // checking_ is set and announced before the lookup starts, so the spinner shows at once and a
    // callback, however early, can only clear it afterwards.
    emit changed();
    deps_.pippet->routes(this, [this](QList<Pippet::Route> routes, std::optional<QString> problem) {
        routes_ = routes;
        problem_ = problem;
        checking_ = false;
        emit changed();
    });
}

void PippetPairModel::newCode()
{
    deps_.pippet->newCode();
    // load() finds the code just made still valid and keeps it, so this adds only the fresh route
    // lookup.
    load();
}

PippetPairModel::Box PippetPairModel::box() const
{
    // The order decides. While a lookup runs, routes_ may still hold the previous result, so the
    // spinner comes before any link; a missing code comes next, so that it reads as spent and not
    // as a missing address.
    if (checking_)
        return Box::spinner;
    if (!deps_.pippet->code())
        return Box::spent;
    return link() ? Box::link : Box::noLink;
}

std::optional<QString> PippetPairModel::link() const { return deps_.pippet->pairURL(shownRoutes()); }

QString PippetPairModel::spentTitle() const
{
    return deps_.pippet->devices().isEmpty() ? QStringLiteral("This code ran out.") : QStringLiteral("Paired!");
}

QString PippetPairModel::noLinkText() const
{
    return problem_.value_or(QStringLiteral("No address for this computer yet."));
}

QString PippetPairModel::introduction() const
{
    return QStringLiteral("Open Pippet on your iPhone and scan this. Then you can call ") + deps_.marloName()
           + QStringLiteral(" from your phone, through Tailscale, straight to this Linux computer.");
}

QString PippetPairModel::callsButton() const { return QStringLiteral("Turn on Calls with ") + deps_.marloName(); }

std::optional<QString> PippetPairModel::expiry() const
{
    const auto& code = deps_.pippet->code();
    if (!code)
        return std::nullopt;
    return QStringLiteral("Works once, until ") + QLocale().toString(code->exp.time(), QLocale::ShortFormat) + u'.';
}

QString PippetPairModel::reachability() const
{
    if (!deps_.relayUrl().isEmpty())
        return QStringLiteral("Through Pathwick (") + deps_.relayStatus().toLower()
               + QStringLiteral("), and Tailscale when your iPhone is on it.");
    return QStringLiteral("Your iPhone needs the Tailscale app, connected to the same tailnet as this computer.");
}

std::optional<QString> PippetPairModel::ringing() const
{
    // The first match wins: no phone, no line; then the ringer's own status; then silence when the
    // key file is there. The instructions remain for a missing key with nothing else to report.
    if (deps_.pippet->devices().isEmpty())
        return std::nullopt;
    if (const QString status = deps_.ringStatus(); !status.isEmpty())
        return status;
    if (deps_.pushKeyFile())
        return std::nullopt;
    QString dir = deps_.pushKeyDir;
    // With home "/home/a", the folder "/home/a/keys" is shown as "~/keys". An empty home is
    // skipped because replacing an empty text would insert "~" between the characters.
    if (!deps_.homeFolder.isEmpty())
        dir.replace(deps_.homeFolder, QStringLiteral("~"));
    return QStringLiteral("Needs the APNs key: put AuthKey_<KEYID>.p8 in ") + dir + QStringLiteral(" so ")
           + deps_.marloName() + QStringLiteral(" can ring your iPhone.");
}

QString PippetPairModel::phoneLine(const PippetDevice& d) const
{
    // The time is read once, so both phrases are measured from the same moment. Seconds become
    // milliseconds before the cast, which keeps the fraction: 1700000000.5 gives 1700000000500.
    const QDateTime now = deps_.now();
    const auto when
        = [&](double s) { return foundation::relativeDate(QDateTime::fromMSecsSinceEpoch(qint64(s * 1000)), now); };
    return QStringLiteral("Paired ") + when(d.paired_at) + QStringLiteral(" \u00B7 last seen ") + when(d.last_seen);
}

/*
 * Registers makers for the phone side of the app and gives the start its hooks. Requests come in
 * through the local server or the relay and reach the phone service, which passes talk requests on
 * to the talk; the local server also reaches the talk directly. These objects refer to one another
 * in circles, so most links are lambdas that call shared() only when used. Where a maker takes an
 * address instead, the other object is made along with it, and such links must not form a loop.
 */
#include "app/wiring/phone_wiring.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/agents/chat_tools.h"
#include "base/fleet/telegram_presence.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/clock.h"
#include "base/foundation/notifications.h"
#include "base/foundation/wired.h"
#include "base/look/clock_style.h"
#include "base/look/fuel.h"
#include "base/phone/apns.h"
#include "base/phone/broker.h"
#include "base/phone/broker_route.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/phone_settings.h"
#include "base/phone/phone_talk.h"
#include "base/phone/pippet.h"
#include "base/phone/pippet_pair_model.h"
#include "base/phone/relay_holder.h"
#include "base/phone/ring.h"
#include "base/phone/status_page.h"
#include "base/phone/status_server.h"
#include "base/phone/talk_library.h"
#include "base/shell/app_name.h"
#include "base/shell/edition_features.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/location.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "base/shell/shell_settings.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/zephle.h"
#include "base/speech/speech_settings.h"
#include "base/speech/voice.h"
#include "platform/desktop.h"
#include "platform/net_info.h"
#include "platform/os_info.h"
#include "platform/power.h"
#include "platform/records.h"

#include <QCoreApplication>
#include <QDir>
#include <QSslCertificate>

namespace wiring {

// No maker runs here, so the order of the assignments does not matter, but the function has to run
// before the first use of these objects.
void installPhone()
{
    // The pairing window shows the phone service, the relay, the iCloud record, the ringing and
    // the push key, each the process's one.
    wired::maker<PippetPairModel::Deps>() = [] {
        PippetPairModel::Deps d;
        // Taken as an address, so making these deps also makes the phone service; the relay, the
        // iCloud record and the ringing wait until a lambda asks.
        d.pippet = &Pippet::shared();
        d.marloName = [] { return Marlo::name(); };
        d.relayUrl = [] { return Broker::shared().url(); };
        d.relayStatus = [] { return Broker::shared().status(); };
        d.icloudAvailable = [] { return ICloudPair::shared().available(); };
        d.icloudUnavailable = [] { return ICloudPair::shared().unavailableText(); };
        d.icloudEnabled = [] { return ICloudPair::shared().enabled(); };
        d.icloudStatus = [] { return ICloudPair::shared().status(); };
        d.setIcloud = [](bool on) { ICloudPair::shared().setEnabled(on); };
        d.ring = [](const QString& reason) { Ring::shared().call(reason); };
        d.ringStatus = [] { return Ring::shared().status(); };
        // The folder is read once, while the key file is asked for at each call, so a key added
        // later is found.
        d.pushKeyDir = APNs::shared().dir();
        d.pushKeyFile = [] { return APNs::shared().keyFile(); };
        d.homeFolder = QDir::homePath();
        return d;
    };
    // The local server answers the phone service, the talk page and the status page, and follows the
    // features' switches and the overlay network.
    wired::maker<StatusServer*>() = [] {
        StatusServer::Deps d;
        d.featureOn = [](Feature f) { return Features::on(f); };
        d.overlayAddress = [] { return platform::Desktop::current().netInfo().overlayAddress(); };
        d.overlayNames = [](std::function<void(QStringList)> done) {
            PhoneTalk::askTailnetNames(PhoneTalk::defaultTool, std::move(done));
        };
        d.pippet = [](const HttpRequest& r, StatusServer::Done done) { Pippet::shared().handle(r, std::move(done)); };
        // The false tells the talk that the request came straight from the local server; the phone
        // service passes true for the requests it hands over.
        d.talk = [](const HttpRequest& r, StatusServer::Done done) {
            PhoneTalk::shared().handle(r, false, std::move(done));
        };
        d.pippetBody = [](const HttpRequest& r) { return Pippet::shared().bodyLimit(r); };
        d.talkBody = [](const HttpRequest& r) { return PhoneTalk::shared().bodyLimit(r); };
        d.talkRefusal = [](const HttpRequest& r) { return PhoneTalk::shared().refusal(r); };
        // The library is made once and lives inside the closure, so it lasts as long as the
        // server's deps.
        d.talkLibrary
            = [library = TalkLibrary(TalkLibrary::bundled())](const QString& name) { return library.answer(name); };
        // Static, so the closures below need no capture and the two holders outlive this maker.
        // Each has its own builder, and StatusPage::Deps::process() is asked again whenever a
        // builder runs.
        static StatusPage::OncePerSecond page(foundation::Clock::system(),
                                              [] { return StatusPage::page(StatusPage::Deps::process()).toUtf8(); });
        static StatusPage::OncePerSecond json(foundation::Clock::system(),
                                              [] { return StatusPage::statusJson(StatusPage::Deps::process()); });
        d.page = [] { return page.get(); };
        d.statusJson = [] { return json.get(); };
        d.log = [](const QString& line) { Log::line(line); };
        auto* server = new StatusServer(std::move(d));
        // Queued on the main scheduler rather than called here, so the server begins to follow
        // after the maker has returned it.
        foundation::Scheduler::main().after(0, [server] { server->follow(); });
        // The overlay network coming up, going or changing its interface: its names again.
        platform::NetInfo& net = platform::Desktop::current().netInfo();
        // The server is the context object, so the connection ends with it. Connecting before
        // startWatching() means a change reported right at the start is not missed.
        QObject::connect(&net, &platform::NetInfo::pathChanged, server, [server] { server->overlayChanged(); });
        net.startWatching();
        QObject::connect(&foundation::Notifications::center(), &foundation::Notifications::posted, server,
                         [server](const QString& name) {
                             // The center posts notes of other names too; only a change of
                             // features makes the server follow again.
                             if (name == Features::changedNote)
                                 server->follow();
                         });
        return server;
    };

    // The phone service pairs devices through the relay, the iCloud record, the ringing and the talk.
    wired::maker<Pippet*>() = [] {
        // Lambdas that capture this reference bind to the desktop itself and not to the local
        // name, so they stay valid after the maker returns, for as long as that desktop lives.
        platform::Desktop& desktop = platform::Desktop::current();
        Pippet::Deps d;
        d.dir = Pippet::defaultDir();
        d.log = [](const QString& line) { Log::line(line); };
        d.phoneOn = [] { return Features::on(Feature::phone); };
        d.flavor = Flavor::current();
        d.appName = AppName::shown();
        // A bundle without this key gives an empty version instead of failing.
        d.version = desktop.bundle().string(QStringLiteral("CFBundleShortVersionString")).value_or(QString());
        d.hostName = [&desktop] { return desktop.osInfo().hostName(); };
        d.marloName = [] { return Marlo::name(); };
        d.marloLook = [&desktop] { return int(shell_settings::personaLook.get(desktop.standardDefaults())); };
        d.marloUpdated = [&desktop] { return shell_settings::personaUpdated.get(desktop.standardDefaults()); };
        d.avatarFile = [] { return Marlo::avatarFile(); };
        d.writeAvatar = [] { Marlo::writeAvatar(); };
        d.textTurns = [] {
            // Can be null. Text turns are reported when there is no voice, or when the voice has
            // no whisper model; a voice with a model gives false.
            const Voice* voice = Voice::shared();
            return !voice || !voice->whisperModel();
        };
        d.relay.route = [] { return Broker::shared().route(); };
        d.relay.registerPeer = [](const QString& identity, const QString& key, const QString& deviceId) {
            return Broker::shared().registerPeer(identity, key, deviceId);
        };
        d.relay.forget = [](const QString& deviceId) { Broker::shared().forget(deviceId); };
        d.relay.pushPolicy = [] { Broker::shared().pushPolicy(); };
        d.icloud.code = [] { return ICloudPair::shared().code(); };
        d.icloud.used = [] { ICloudPair::shared().used(); };
        d.ring.answered
            = [](const QString& call, const QString& deviceId) { return Ring::shared().answered(call, deviceId); };
        d.ring.declined = [](const QString& call, const QString& deviceId, const QString& why) {
            Ring::shared().declined(call, deviceId, why);
        };
        // Looks only for a push key file; whether a device is paired plays no part in this answer.
        d.ring.canRing = [] { return APNs::shared().keyFile().has_value(); };
        // The talk's check is split into its host and its problem, so the phone service needs no
        // type of the talk. Done is captured by copy because the answer may come after this call
        // returns.
        d.tailnetCheck = [](std::function<void(std::optional<QString>, std::optional<QString>)> done) {
            PhoneTalk::shared().tailnetCheck([done](PhoneTalk::Check c) { done(c.host, c.problem); });
        };
        d.call.turnInProgress = [] { return PhoneTalk::shared().turnInProgress(); };
        d.call.interrupt = [] { PhoneTalk::shared().interrupt(); };
        // Seconds become milliseconds, so 90 gives 90000. The widening comes before the
        // multiplication, since a 32-bit product would overflow from 2147484 seconds on.
        d.call.forgetWhere = [](int seconds) { PhoneTalk::shared().forgetWhere(qint64(seconds) * 1000); };
        d.call.releaseAwake = [] { return PhoneTalk::shared().releaseAwake(); };
        d.call.trace = [](const QString& line) { PhoneTalk::shared().trace(line); };
        d.call.setCallReason = [](const std::optional<QString>& reason) { PhoneTalk::shared().setCallReason(reason); };
        d.call.startCall = [] { PhoneTalk::shared().startCall(); };
        // The same handler as the local server's talk route, with true to mark a request that came
        // through the phone service.
        d.call.talk
            = [](const HttpRequest& r, Pippet::Done done) { PhoneTalk::shared().handle(r, true, std::move(done)); };
        return new Pippet(std::move(d));
    };

    // The relay carries the pairing codes and the phone service's requests; one app holds it at a time.
    wired::maker<Broker*>() = [] {
        platform::Desktop& desktop = platform::Desktop::current();
        // The holder and the relay both use the phone service's folder, so apps that share this
        // folder look for the claim in the same place.
        const QString dir = Pippet::defaultDir();
        RelayHolder::Deps h;
        h.dir = dir;
        h.pid = QCoreApplication::applicationPid();
        h.app = desktop.bundle().identifier.value_or(QStringLiteral("Zephle"));
        h.name = AppName::shown();
        // Whole seconds, rounded down: 1999 ms gives 1.
        h.nowSeconds = [] { return foundation::Clock::system().nowMs() / 1000; };
        h.workspace = &desktop.workspace();
        h.processes = &desktop.processes();
        // Tells only whether the variable is set, which is true even for an empty value, and is
        // read once when the relay is made.
        h.folderGiven = qEnvironmentVariableIsSet("ZEPHLE_PIPPET_DIR");
        h.claims = &RelayHolder::bundleClaims;
        // Four closures below share the one holder, each with its own copy of the pointer, so it
        // lives until the last of them goes. After the move, h must not be used again.
        auto holder = std::make_shared<RelayHolder>(std::move(h));

        Broker::Deps d;
        d.dir = dir;
        d.url = [] { return BrokerRoute::url(); };
        d.clock = &foundation::Clock::system();
        d.scheduler = &foundation::Scheduler::main();
        d.log = [](const QString& line) { Log::line(line); };
        // Asks about the edition alone; phoneOn below asks for the feature's current state, which
        // can change while the app runs.
        d.editionAllows = [] { return editionOffers(Flavor::current(), Feature::phone); };
        d.phoneOn = [] { return Features::on(Feature::phone); };
        // Gives none, one or two codes, the phone service's before the iCloud record's. Each
        // carries its expiry along, and nothing is filtered by it here.
        d.codes = [] {
            QList<Broker::Code> codes;
            if (const auto& code = Pippet::shared().code())
                codes << Broker::Code{code->value, code->exp};
            if (const auto& code = ICloudPair::shared().code())
                codes << Broker::Code{code->value, code->exp};
            return codes;
        };
        // Requests from the relay go to the same handler as those from the local server, so a
        // change to the phone service's answers affects both ways in.
        d.handle = [](const HttpRequest& request, std::function<void(HttpAnswer)> done) {
            Pippet::shared().handle(request, std::move(done));
        };
        d.holder.other = [holder] { return holder->otherHolder(); };
        d.holder.claim = [holder] { holder->claim(); };
        d.holder.release = [holder] { holder->release(); };
        d.holder.holds = [holder] { return holder->holdsClaim(); };
        // After the relay restarts, the iCloud record is published again.
        d.restarted = [] { ICloudPair::shared().publish(); };
        auto* broker = new Broker(std::move(d), QCoreApplication::instance());
        // Quitting gives the claim up; the connection ends with the process.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, broker, &Broker::quitting);
        return broker;
    };

    // Ringing a phone goes through the push service to the paired devices.
    wired::maker<Ring*>() = [] {
        Ring::Deps d;
        // Both addresses are taken now, so making the ringing also makes the push service and the
        // phone service. The phone service's maker mentions Ring only inside lambdas, which keeps
        // the two from asking for each other while being made. Turning one of those lambdas into a
        // stored pointer would close the loop.
        d.apns = &APNs::shared();
        d.pippet = &Pippet::shared();
        d.marloName = [] { return Marlo::name(); };
        d.hostName = [] { return platform::Desktop::current().osInfo().hostName(); };
        d.log = [](const QString& line) { Log::line(line); };
        return new Ring(std::move(d), QCoreApplication::instance());
    };

    // The push service's key folder, topic, host and team.
    wired::maker<APNs*>() = [] {
        APNs::Deps d;
        d.dir = APNs::defaultDir();
        d.homeFolder = QDir::homePath();
        d.topic = APNs::topicFor(Flavor::current() == Flavor::lumora);
        // Asked at each call, so a changed setting takes effect without a new service. A non-empty
        // variable wins and is used as it stands; unset or empty, it leaves the choice to the
        // setting, trimmed of surrounding spaces.
        d.baseUrl = [] {
            const QString own = qEnvironmentVariable("ZEPHLE_APNS_URL");
            return own.isEmpty() ? phone_settings::pushHost.get().trimmed() : own;
        };
        d.issuer = [] { return phone_settings::pushTeam.get().trimmed(); };
        // Read once when the service is made, so a later change of this setting needs a new start.
        // With an empty path the authorities keep their default.
        if (const QString authority = phone_settings::pushAuthority.get(); !authority.isEmpty())
            d.authorities = QSslCertificate::fromPath(authority);
        return new APNs(std::move(d), QCoreApplication::instance());
    };

    // The iCloud record publishes a pairing code, pushed through the relay.
    wired::maker<ICloudPair*>() = [] {
        platform::Desktop& desktop = platform::Desktop::current();
        ICloudPair::Deps d;
        d.records = &desktop.records();
        d.defaults = &desktop.standardDefaults();
        d.flavor = Flavor::current();
        // Copied when the maker runs, while the edition, the switch and the host name are asked
        // for at each use.
        d.entitlements = desktop.bundle().entitlements;
        d.editionAllows = [] { return editionOffers(Flavor::current(), Feature::phone); };
        d.phoneOn = [] { return Features::on(Feature::phone); };
        d.pushPolicy = [] { Broker::shared().pushPolicy(); };
        d.routes = [](QObject* context, Pippet::RoutesDone done) { Pippet::shared().routes(context, std::move(done)); };
        d.hostName = [&desktop] { return desktop.osInfo().hostName(); };
        d.hex = [](int n) { return Pippet::shared().hex(n); };
        d.log = [](const QString& line) { Log::line(line); };
        auto* pair = new ICloudPair(std::move(d), QCoreApplication::instance());
        // The pair is the context object here and below, so both connections end with it.
        QObject::connect(&desktop.power(), &platform::Power::didWake, pair, &ICloudPair::woke);
        // A policy or switch that turns phones off takes the code back; turning them on again
        // publishes a new one.
        QObject::connect(&foundation::Notifications::center(), &foundation::Notifications::posted, pair,
                         [pair](const QString& name) {
                             if (name != Features::changedNote)
                                 return;
                             const bool on = Features::on(Feature::phone) && pair->enabled();
                             // Starts only when the wish and the state differ. With phones on and
                             // a code out, a switch of some other feature compares true with true
                             // and leaves the code alone; with phones off and a code still out,
                             // false against true calls start().
                             if (on != pair->code().has_value())
                                 pair->start();
                         });
        return pair;
    };

    // The talk settles its runs in the agent store and serves the bundle's pages; it takes the
    // assistant's calls.
    wired::maker<PhoneTalk*>() = [] {
        PhoneTalk::Deps d;
        d.refreshLocation = [] { Location::shared().refresh(false); };
        // Finds the run by its id, marks it seen and returns a text only for a failure. No value
        // can mean that the run succeeded, that no run has this id, or that the failed run's
        // meta.json could not be read, so callers cannot tell these apart.
        d.settleRun = [](const QString& run, bool failed) -> std::optional<QString> {
            AgentStore& store = AgentStore::shared();
            // Comes before the search so that a run which has only just been recorded can be
            // found.
            store.refresh();
            for (const QList<Run>& runs : store.runs())
                for (const Run& r : runs)
                    if (r.id == run) {
                        // Done before looking at the outcome, so a failed run counts as seen too,
                        // even when no reason can be read for it.
                        store.markSeen({r});
                        if (!failed)
                            return std::nullopt;
                        const auto meta = foundation::readFile(r.dir + QStringLiteral("/meta.json"));
                        return meta ? PhoneTalk::failure(*meta) : std::nullopt;
                    }
            return std::nullopt;
        };
        // Reads the raw stored value, so a choice that was never made gives an empty string
        // instead of a default.
        d.recognizerChoice = [] {
            const std::optional<QVariant> v
                = platform::Desktop::current().standardDefaults().object(speech_settings::recognizer.key);
            // The type is checked because QVariant would convert other types as well: a stored
            // number 3 would come back as the text "3", where this gives an empty string.
            return v && v->typeId() == QMetaType::QString ? v->toString() : QString();
        };
        // The two pages come with the bundle (Resources/talk), read once; "Marlo" stands where
        // the persona's name goes.
        const auto bundled = [](const char* file) {
            // The resources path is optional. A bundle without one and a file that cannot be read
            // both end in the short built-in page below, so the talk has something to show either
            // way.
            const auto& resources = platform::Desktop::current().bundle().resourcesPath;
            const auto bytes = resources
                                   ? foundation::readFile(*resources + QStringLiteral("/talk/") + QLatin1String(file))
                                   : std::nullopt;
            return bytes ? QString::fromUtf8(*bytes)
                         : QStringLiteral("<!doctype html><meta charset=\"utf-8\"><title>Marlo</title>"
                                          "<p>This build's bundle has no talk page.</p>");
        };
        // The capture runs the read now, while the talk is being made, so requests return the held
        // text without touching the disk.
        d.page = [page = bundled("talk.html")] { return page; };
        d.expiredPage = [page = bundled("expired.html")] { return page; };
        auto* talk = new PhoneTalk(std::move(d));
        // The current hooks are copied, changed in one field and put back, so the ones set
        // elsewhere are kept. Code that later installs a fresh set would drop the talk's calls.
        Marlo::Hooks hooks = Marlo::hooks();
        hooks.calls = talk;
        Marlo::useHooks(hooks);
        // A tool of the assistant switched: the next turn opens a session that has it.
        QObject::connect(&ChatTools::shared(), &ChatTools::changed, talk, &PhoneTalk::toolsChanged);
        return talk;
    };
    // The page and its document read the agent store, the usage limits and the bridge's presence.
    wired::maker<StatusPage::Deps>() = [] {
        StatusPage::Deps d;
        d.store = &AgentStore::shared();
        d.clock = &foundation::Clock::system();
        // The clock style and the limits file are values fixed when these deps are made, while the
        // tokens and the bridge's state are asked for at each call.
        d.uses24 = Clock::uses24();
        d.inTokens = [] { return Fuel::inTokens(); };
        d.limitsFile = Zephle::read(QStringLiteral("usage/limits.jsonl"));
        // The store's publications, counted from the first document on; one cache for the page
        // and the document alike.
        static quint64 published = 0;
        // A static's initialiser runs once, so the connection is made once however often this
        // maker runs. A second connection would count each publication twice.
        static const bool counting = [] {
            QObject::connect(&AgentStore::shared(), &AgentStore::changed, &AgentStore::shared(), [] { ++published; });
            return true;
        }();
        Q_UNUSED(counting);
        // Starts at 0 and grows by one with each change the store reports, so an unchanged number
        // means that no publication came in between.
        d.storeRevision = [] { return published; };
        static const std::shared_ptr<StatusPage::StoreCache> cache = std::make_shared<StatusPage::StoreCache>();
        d.cache = cache;
        // The bridge installs its presence when the start makes it.
        d.telegramEnabled = [] {
            // Null until the bridge has installed itself; until then the answer is false, and the
            // name below has no value.
            const TelegramPresence* t = TelegramPresence::installed();
            return t && t->enabled();
        };
        d.botName = []() -> std::optional<QString> {
            const TelegramPresence* t = TelegramPresence::installed();
            return t ? t->botName() : std::nullopt;
        };
        return d;
    };
}

// Only fills the hooks; the start decides when they run, and they need installPhone() to have
// stored the makers first.
void phoneStart(StartupServices& s)
{
    // Asking for the server is enough, because its maker queues the first follow(); the relay and
    // the iCloud record have to be started explicitly.
    s.statusServer = [] { StatusServer::shared(); };
    s.relayStart = [] { Broker::shared().start(); };
    s.iCloudPairStart = [] { ICloudPair::shared().start(); };
}

} // namespace wiring

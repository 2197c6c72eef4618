/*
 * Builds the Telegram bridge with the parts around it, and hands each the functions and services
 * it needs from the rest of the app. installTelegram() only stores makers and callbacks; the
 * objects are made when Telegram::shared() first calls the assembly. A part is constructed after
 * the ones its Deps point to, and links that would run the other way are closed with setters once
 * both ends exist. Many callbacks look up a shared object when they run, while others hold raw
 * pointers to parts the bridge owns. The set-up window and the first-run offer are wired here as
 * well.
 */
#include "app/wiring/telegram_wiring.h"

#include "base/agent_window/report_forwarding.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/fleet/telegram_presence.h"
#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/foundation/wired.h"
#include "base/guard/prerequisites.h"
#include "base/phone/phone_talk.h"
#include "base/shell/app_name.h"
#include "base/shell/feature.h"
#include "base/shell/features.h"
#include "base/shell/location.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "base/shell/marlo_setup.h"
#include "base/shell/policy.h"
#include "base/shell/startup_schedule.h"
#include "base/shell/zephle.h"
#include "base/speech/voice.h"
#include "base/telegram/marlo_setup_model.h"
#include "base/telegram/marlo_setup_offer.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_briefs.h"
#include "base/telegram/telegram_commands.h"
#include "base/telegram/telegram_drafts.h"
#include "base/telegram/telegram_file.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_reports.h"
#include "base/telegram/telegram_settings.h"
#include "base/telegram/telegram_turns.h"
#include "base/telegram/telegram_voice.h"
#include "gui/shell/marlo_window.h"
#include "gui/telegram/marlo_name_field.h"
#include "gui/telegram/marlo_setup_view.h"
#include "gui/telegram/marlo_setup_window.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/opener.h"
#include "platform/pasteboard.h"

#include <QCoreApplication>

namespace wiring {

namespace {

// The bridge's own: the data home, the settings, the system clock, the GUI thread's timers and
// the desktop's services.
Telegram::Deps telegramDeps()
{
    // Addresses taken from the desktop are kept as raw pointers, so its services have to outlive
    // the bridge, which is a child of the application object.
    platform::Desktop& desktop = platform::Desktop::current();
    Telegram::Deps d;
    d.home = Zephle::home();
    d.defaults = &desktop.standardDefaults();
    d.clock = &foundation::Clock::system();
    d.scheduler = &foundation::Scheduler::main();
    d.deadlines = &foundation::Scheduler::main();
    d.processes = &desktop.processes();
    d.power = &desktop.power();
    d.netInfo = &desktop.netInfo();
    d.pid = QCoreApplication::applicationPid();
    d.appName = AppName::shown();
    // The address and the authority's path are read through d.defaults, so that field has to be
    // filled first.
    d.apiBase = telegram_settings::apiBase.get(*d.defaults);
    // A self-hosted Bot API server signed by an authority of its own.
    const QString authority = telegram_settings::apiAuthority.get(*d.defaults);
    // With no path set the list keeps its default. A path that yields no readable PEM certificate
    // gives an empty list, not an error.
    if (!authority.isEmpty())
        d.authorities = QSslCertificate::fromPath(authority);
    // Functions, not values, so every call sees the switch, the policy and the persona's name as
    // they stand then; the app name above is copied once.
    d.featureOn = [] { return Features::on(Feature::telegram); };
    d.disabledByPolicy = [] { return Policy::shared().disabled.contains(featureId(Feature::telegram)); };
    d.switchFeatureOn = [] { Features::shared().setSwitch(Feature::telegram, true); };
    d.personaName = [] { return Marlo::name(); };
    d.log = [](const QString& line) { Log::line(line); };
    return d;
}

// The assistant's set-up window: its steps reach the bridge, its inbox's pairing and reports,
// and the engine's mission draft.
MarloSetupModel::Deps marloSetupDeps()
{
    platform::Desktop& desktop = platform::Desktop::current();
    MarloSetupModel::Deps d;
    d.defaults = &desktop.standardDefaults();
    d.pasteboard = &desktop.pasteboards().general();
    d.scheduler = &foundation::Scheduler::main();
    d.now = [] { return foundation::Clock::system().nowSeconds(); };
    d.avatarFile = Marlo::avatarFile();
    // This makes the bridge if there is none yet, and with it the shared inbox and reports that
    // the functions below turn to.
    d.telegram = &Telegram::shared();
    d.pairingCode = [] { return TelegramInbox::shared().pairingCode().value; };
    d.draftMission = [](const QString& goal, std::function<void(std::optional<QJsonObject>)> done) {
        AgentEngine::shared().draftMission(goal, std::move(done));
    };
    d.saveAndPull = [](const Mission& mission) { return MarloSetupModel::saveAndPull(AgentStore::shared(), mission); };
    d.awaitFirstReport = [](const QString& agent) {
        // As a pull asked from Telegram: its result is sent when it ends. Seconds since 2001.
        constexpr double referenceEpoch = 978'307'200;
        // Turns the clock's seconds into the count from 2001 by taking the offset away:
        // 1,000,000,000 becomes 21,692,800. Passing the clock's value unchanged would put the
        // start of the watch decades ahead.
        TelegramInbox::shared().watchPull(agent, QStringLiteral("First goal"),
                                          foundation::Clock::system().nowSeconds() - referenceEpoch);
    };
    d.switchMissionsOn = [] { Features::shared().setSwitch(Feature::missions, true); };
    d.share = [](const QString& text) {
        // The shared reports are a pointer that is null until the bridge has been assembled; the
        // text is then dropped without an answer to the caller.
        if (TelegramReports* reports = TelegramReports::shared())
            reports->share(text);
    };
    return d;
}

// The parts' own, each given the bridge and the parts it reports through.
TelegramInbox::Deps inboxDeps(Telegram& telegram)
{
    platform::Desktop& desktop = platform::Desktop::current();
    TelegramInbox::Deps d;
    d.telegram = &telegram;
    d.defaults = &desktop.standardDefaults();
    d.clock = &foundation::Clock::system();
    d.scheduler = &foundation::Scheduler::main();
    d.home = Zephle::home();
    // Looked up once, and left at its default when no such folder can be had. The briefs, commands
    // and drafts ask for the folder at each use instead.
    if (const auto folder = foundation::privateTempFolder())
        d.photoFolder = *folder;
    d.appName = AppName::shown();
    d.languageOf = [](const QString& text) {
        // Looked up at every call, since the voice may be installed after the bridge. Until there
        // is one, the static function answers.
        const Voice* voice = Voice::shared();
        return voice ? voice->languageOf(text) : Voice::languageOf(text, QStringLiteral("en"));
    };
    d.recognizerLabel = [] {
        const Voice* voice = Voice::shared();
        return voice ? voice->recognizerLabel() : QStringLiteral("Apple");
    };
    d.log = [](const QString& line) { Log::line(line); };
    // Walks the runs of all agents, because a run id alone does not name its agent. An id that
    // occurs twice under one agent still gives that agent. With "r1" under both "mail" and "news",
    // the second match returns nothing; an id found nowhere leaves the result empty too.
    d.agentOfRun = [](const QString& runID) -> std::optional<QString> {
        std::optional<QString> found;
        const auto& runs = AgentStore::shared().runs();
        for (auto it = runs.begin(); it != runs.end(); ++it)
            for (const Run& run : it.value())
                if (run.id == runID) {
                    // Ids are unique per agent only: a press that could mean two runs rates none.
                    if (found && *found != it.key())
                        return std::nullopt;
                    found = it.key();
                }
        return found;
    };
    d.rate = [](const QString& agent, const QString& runID, const QString& verdict) {
        AgentStore& store = AgentStore::shared();
        // value() returns a copy of the agent's list, so the run stays valid while rate() works on
        // the store. An unknown agent gives an empty list, and nothing is rated.
        for (const Run& run : store.runs().value(agent))
            if (run.id == runID) {
                store.rate(run, verdict);
                // The first match ends the search: within one agent an id stands for one run.
                return;
            }
    };
    return d;
}

// The briefs get the inbox as a pointer, so it has to be built before them.
TelegramBriefs::Deps briefsDeps(Telegram& telegram, TelegramInbox& inbox)
{
    TelegramBriefs::Deps d;
    // Handed over as a function so that assembling the bridge does not itself ask for the agent
    // store, which is made a turn later.
    d.store = []() -> AgentStore& { return AgentStore::shared(); };
    d.inbox = &inbox;
    d.clock = &foundation::Clock::system();
    d.scheduler = &foundation::Scheduler::main();
    // The pointer is captured by value and holds for as long as the bridge, which owns the briefs.
    d.persona = [t = &telegram] { return t->personaName(); };
    d.tempFolder = [] { return foundation::privateTempFolder(); };
    d.modelArgs = [] { return AgentEngine::modelArgs(QStringLiteral("agents")); };
    d.log = [](const QString& line) { Log::line(line); };
    return d;
}

// The commands act on the inbox and the briefs directly, so both come first; the inbox gets its
// way back to the commands through setCommand().
TelegramCommands::Deps commandsDeps(Telegram& telegram, TelegramInbox& inbox, TelegramBriefs& briefs)
{
    TelegramCommands::Deps d;
    d.telegram = &telegram;
    d.inbox = &inbox;
    d.briefs = &briefs;
    d.store = []() -> AgentStore& { return AgentStore::shared(); };
    d.engine = []() -> AgentEngine& { return AgentEngine::shared(); };
    d.clock = &foundation::Clock::system();
    d.appName = AppName::shown();
    // Switched on and allowed are passed as separate questions, so a feature that is merely off
    // can be told from one that may not be used.
    d.callsOn = [] { return Features::on(Feature::phone); };
    d.callsAllowed = [] { return Features::allowed(Feature::phone); };
    d.callLink = [](std::function<void(std::optional<QString>, QString)> done) {
        PhoneTalk::shared().callLink(std::move(done));
    };
    d.tempFolder = [] { return foundation::privateTempFolder(); };
    d.modelArgs = [] { return AgentEngine::modelArgs(QStringLiteral("agents")); };
    d.log = [](const QString& line) { Log::line(line); };
    return d;
}

// Leaves scheduleBrief unset; makeTelegram() adds it before the reports are constructed.
TelegramReports::Deps reportsDeps(Telegram& telegram, TelegramInbox& inbox)
{
    TelegramReports::Deps d;
    d.telegram = &telegram;
    d.inbox = &inbox;
    // The name a report goes under. A mission's title wins, then the persona's name for "chat",
    // then the agent's own name capitalised. As missions are searched first, an agent called
    // "chat" that had a mission would appear under that mission's title.
    d.label = [](const QString& agent) {
        for (const Agent& a : AgentStore::shared().allMissions())
            if (a.name == agent && a.mission)
                return a.mission->title;
        if (agent == QStringLiteral("chat"))
            return Marlo::name();
        return AgentStore::capitalized(agent);
    };
    d.log = [](const QString& line) { Log::line(line); };
    return d;
}

// The turns run on the assistant's own agent, "chat".
TelegramTurns::Deps turnsDeps(Telegram& telegram, TelegramInbox& inbox)
{
    TelegramTurns::Deps d;
    d.telegram = &telegram;
    d.inbox = &inbox;
    d.scheduler = &foundation::Scheduler::main();
    // Model, missions and persona are asked for when needed, so a change made while the bridge is
    // running is picked up.
    d.model = [] { return AgentEngine::model(QStringLiteral("chat")); };
    d.missions = [] { return AgentStore::shared().allMissions(); };
    d.personaName = [] { return Marlo::name(); };
    d.appName = AppName::shown();
    d.refreshLocation = [] { Location::shared().refresh(false); };
    d.log = [](const QString& line) { Log::line(line); };
    return d;
}

// A draft is launched through the agent store, with the same "chat" model as the turns.
TelegramDrafts::Deps draftsDeps(Telegram& telegram, TelegramInbox& inbox)
{
    TelegramDrafts::Deps d;
    d.telegram = &telegram;
    d.inbox = &inbox;
    d.launch = [](const QStringList& args, Launcher::Started started, const QStringList& temps) {
        AgentStore::shared().zephle(args, std::move(started), temps);
    };
    d.model = [] { return AgentEngine::model(QStringLiteral("chat")); };
    d.tempFolder = [] { return foundation::privateTempFolder(); };
    d.log = [](const QString& line) { Log::line(line); };
    return d;
}
// The bridge first, then its parts, each given the others' operations it calls: the inbox
// hands commands, turns, drafts and owed runs on; the turns speak through the voice; the
// reports schedule briefs. Then the bridge goes where the rest of the app looks for it.
Telegram* makeTelegram()
{
    // The application object owns the bridge, and the bridge owns each part made below. The
    // lambdas that hold raw pointers from one part to another rely on this shared lifetime.
    auto* t = new Telegram(telegramDeps(), QCoreApplication::instance());
    TelegramVoice::Deps vd;
    vd.telegram = t;
    auto* voice = new TelegramVoice(std::move(vd), t);
    TelegramVoice::setShared(voice);
    TelegramInbox::Deps in = inboxDeps(*t);
    // Has to be set before the Deps are moved into the inbox on construction, which is why the
    // voice is made first.
    in.transcribe = [voice](const QString& fileID, std::function<void(std::optional<QString>)> done) {
        voice->transcribe(fileID, std::move(done));
    };
    auto* inbox = new TelegramInbox(std::move(in), t);
    auto* briefs = new TelegramBriefs(briefsDeps(*t, *inbox), t);
    auto* commands = new TelegramCommands(commandsDeps(*t, *inbox, *briefs), t);
    // The commands need a finished inbox, and the inbox needs the commands, so this direction is
    // set afterwards. The turns, drafts and owed runs below are joined in the same way.
    inbox->setCommand(
        [commands](const QString& text, std::function<void(bool)> done) { commands->command(text, std::move(done)); });
    TelegramReports::Deps out = reportsDeps(*t, *inbox);
    out.scheduleBrief = [briefs] { briefs->scheduleBrief(); };
    auto* reports = new TelegramReports(std::move(out), t);
    inbox->setOwedRuns([reports] {
        AgentStore& store = AgentStore::shared();
        // The store may not have its runs yet when the inbox asks for the owed ones, so the
        // catch-up waits for the load. The captured reference is to the shared store itself and
        // stays good after this lambda returns.
        store.whenLoaded(reports, [reports, &store] { reports->catchUp(store); });
    });
    auto* turns = new TelegramTurns(turnsDeps(*t, *inbox), t);
    turns->setVoiceReply(
        [voice](const QString& answer, std::function<void()> done) { voice->sendVoice(answer, std::move(done)); });
    inbox->setTurnRunner([turns] { turns->next(); });
    t->setSessionCloser([turns](bool fresh) { turns->closeSession(fresh); });
    auto* drafts = new TelegramDrafts(draftsDeps(*t, *inbox), t);
    inbox->setDraftReply([drafts](qint64 chat, const QString& to) { drafts->draftReply(chat, to); });
    // The bridge gets the inbox's handlers only after the inbox has its commands, turns, drafts
    // and owed runs, so nothing reaches it half joined.
    t->setHandlers(inbox->handlers());
    TelegramInbox::setShared(inbox);
    TelegramTurns::setShared(turns);
    TelegramReports::setShared(reports);
    // The store is made a turn after launch, before this turn's work.
    foundation::Scheduler::main().after(0, [reports] { AgentStore::shared().setReporter(reports); });
    // The hooks are read, changed and put back whole, so those set elsewhere, such as the voice
    // agent's, are kept.
    Marlo::Hooks hooks = Marlo::hooks();
    hooks.telegram = t;
    Marlo::useHooks(hooks);
    TelegramPresence::installed() = t;
    // aboutToQuit is sent while the application object and its children still exist, so the bridge
    // can finish before it is destroyed.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, t, &Telegram::quitting);
    return t;
}

} // namespace

void installTelegram()
{
    // Stores the function without calling it, so no bridge is made during installation.
    Telegram::assembly() = makeTelegram;
    wired::maker<MarloSetupModel::Deps>() = marloSetupDeps;
    wired::maker<gui::MarloSetupView::Env>() = [] {
        gui::MarloSetupView::Env e;
        e.appName = [] { return AppName::shown(); };
        e.persona = [] { return Marlo::name(); };
        e.open = [](const QUrl& url) { platform::Desktop::current().opener().open(url); };
        e.confirmDisconnect = [] {
            const QString persona = Marlo::name();
            platform::Alert a;
            a.message = QStringLiteral("Disconnect this bot?");
            a.informative = persona
                            + " stops answering there and forgets the bot's token and its owner. The bot itself "
                              "stays in Telegram.";
            a.buttons = {QStringLiteral("Disconnect"), QStringLiteral("Cancel")};
            // alert() answers with the button's index: 0 is Disconnect, and any other answer
            // leaves the bot connected.
            if (platform::Dialogs::current().alert(a) == 0)
                Telegram::shared().disconnect();
        };
        // Asks about the file and not the bridge, so the question does not bring a bridge into
        // being.
        e.configured = [] { return TelegramFile::configured(TelegramFile::path()); };
        e.avatarFile = Marlo::avatarFile();
        return e;
    };
    wired::maker<MarloNameField::Env>() = [] {
        MarloNameField::Env e;
        e.defaults = &platform::Desktop::current().standardDefaults();
        e.rename = [](const QString& name) { Marlo::rename(name); };
        return e;
    };
    // A report card's "Send to my phone (Telegram)", disabled while the bridge is off; the
    // bridge is made at its first use (the start makes it anyway).
    ReportOutlets::Telegram& out = ReportOutlets::shared().telegram;
    out.enabled = [] { return Telegram::shared().enabled(); };
    out.share = [](const QString& text) {
        // Called for its effect: the assembly sets the shared reports, which the next line would
        // otherwise find null if nothing had used the bridge before.
        Telegram::shared();
        if (TelegramReports* reports = TelegramReports::shared())
            reports->share(text);
    };
}

void telegramStart(StartupServices& s)
{
    // The bridge exists from launch; its own first turn starts it when it is switched on.
    s.telegram = [] { Telegram::shared(); };
}

void telegramMenus(MenuContext&)
{
    // The persona window's content is the set-up view over a model of its own, which lives exactly
    // as long as its window's content (also one drawn for a picture).
    MarloWindow::useContent([](QWidget* parent) -> QWidget* {
        // Made without a parent, because the frame that is to own it is built around a view that
        // already needs the model.
        auto* model = new MarloSetupModel(MarloSetupModel::Deps::process());
        QWidget* frame
            = MarloSetupWindow::content(new gui::MarloSetupView(*model, gui::MarloSetupView::Env::process()), parent);
        // The view keeps using the model by reference, so the model is tied to the frame and not
        // deleted on its own.
        model->setParent(frame);
        return frame;
    });
    // The first-run offer opens that window once, after the welcome.
    MarloSetup::install([] {
        MarloSetupOffer::Deps d;
        d.allowed = [] { return Features::allowed(Feature::telegram); };
        d.configured = [] { return TelegramFile::configured(TelegramFile::path()); };
        d.defaults = &platform::Desktop::current().standardDefaults();
        d.scheduler = &foundation::Scheduler::main();
        d.show = [] { MarloWindow::show(); };
        // This launch's prerequisite check has answered by now: the offer follows its alert.
        d.agentThere = [] { return !Setup::claudeMissing(); };
        MarloSetupOffer::offer(d);
    });
}

} // namespace wiring

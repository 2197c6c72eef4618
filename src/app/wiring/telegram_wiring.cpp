#include "app/wiring/telegram_wiring.h"

#include "base/agent_window/report_forwarding.h"
#include "base/agents/agent_store.h"
#include "base/fleet/telegram_presence.h"
#include "base/foundation/clock.h"
#include "base/shell/marlo.h"
#include "base/shell/startup_schedule.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_briefs.h"
#include "base/telegram/telegram_commands.h"
#include "base/telegram/telegram_drafts.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_reports.h"
#include "base/telegram/telegram_turns.h"
#include "base/telegram/telegram_voice.h"
#include "gui/telegram/marlo_setup_window.h"

#include <QCoreApplication>

namespace wiring {

namespace {

// The bridge first, then its parts, each given the others' operations it calls: the inbox
// hands commands, turns, drafts and owed runs on; the turns speak through the voice; the
// reports schedule briefs. Then the bridge goes where the rest of the app looks for it.
Telegram* makeTelegram()
{
    auto* t = new Telegram(Telegram::Deps::process(), QCoreApplication::instance());
    TelegramVoice::Deps vd;
    vd.telegram = t;
    auto* voice = new TelegramVoice(std::move(vd), t);
    TelegramVoice::setShared(voice);
    TelegramInbox::Deps in = TelegramInbox::Deps::process(*t);
    in.transcribe = [voice](const QString& fileID, std::function<void(std::optional<QString>)> done) {
        voice->transcribe(fileID, std::move(done));
    };
    auto* inbox = new TelegramInbox(std::move(in), t);
    auto* briefs = new TelegramBriefs(TelegramBriefs::Deps::process(*t, *inbox), t);
    auto* commands = new TelegramCommands(TelegramCommands::Deps::process(*t, *inbox, *briefs), t);
    inbox->setCommand(
        [commands](const QString& text, std::function<void(bool)> done) { commands->command(text, std::move(done)); });
    TelegramReports::Deps out = TelegramReports::Deps::process(*t, *inbox);
    out.scheduleBrief = [briefs] { briefs->scheduleBrief(); };
    auto* reports = new TelegramReports(std::move(out), t);
    inbox->setOwedRuns([reports] {
        AgentStore& store = AgentStore::shared();
        store.whenLoaded(reports, [reports, &store] { reports->catchUp(store); });
    });
    auto* turns = new TelegramTurns(TelegramTurns::Deps::process(*t, *inbox), t);
    turns->setVoiceReply(
        [voice](const QString& answer, std::function<void()> done) { voice->sendVoice(answer, std::move(done)); });
    inbox->setTurnRunner([turns] { turns->next(); });
    t->setSessionCloser([turns](bool fresh) { turns->closeSession(fresh); });
    auto* drafts = new TelegramDrafts(TelegramDrafts::Deps::process(*t, *inbox), t);
    inbox->setDraftReply([drafts](qint64 chat, const QString& to) { drafts->draftReply(chat, to); });
    t->setHandlers(inbox->handlers());
    TelegramInbox::setShared(inbox);
    TelegramTurns::setShared(turns);
    TelegramReports::setShared(reports);
    // The store is made a turn after launch, before this turn's work.
    foundation::Scheduler::main().after(0, [reports] { AgentStore::shared().setReporter(reports); });
    Marlo::Hooks hooks = Marlo::hooks();
    hooks.telegram = t;
    Marlo::useHooks(hooks);
    TelegramPresence::installed() = t;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, t, &Telegram::quitting);
    return t;
}

} // namespace

void installTelegram()
{
    Telegram::assembly() = makeTelegram;
    // A report card's "Send to my phone (Telegram)", disabled while the bridge is off; the
    // bridge is made at its first use (the start makes it anyway).
    ReportOutlets::Telegram& out = ReportOutlets::shared().telegram;
    out.enabled = [] { return Telegram::shared().enabled(); };
    out.share = [](const QString& text) {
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

void telegramMenus(MenuContext&) { MarloSetupWindow::install(); }

} // namespace wiring

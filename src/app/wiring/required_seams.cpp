/*
 * Pairs a readable name with a yes-or-no test for each slot the wiring has to fill, then runs the
 * tests and collects the names of those that fail. Most entries go through made(), which finds a
 * maker slot by its type; the rest ask an assembly, a report outlet, the settings maker or the log
 * hook directly. The table is built afresh on each call and no result is kept, so the answer is
 * the state of the slots at that moment. A test shows that something was installed, not that it
 * works.
 */
#include "app/wiring/required_seams.h"

#include "base/agent_window/report_forwarding.h"
#include "base/agents/agent_store.h"
#include "base/checklist/checklist_runner.h"
#include "base/commands/commands_model.h"
#include "base/dock/overlay.h"
#include "base/enhance/ask_flow.h"
#include "base/foundation/wired.h"
#include "base/guard/permissions.h"
#include "base/guard/welcome.h"
#include "base/guard/welcome_model.h"
#include "base/guide/checks/check_run.h"
#include "base/history/draxel.h"
#include "base/history/history_model.h"
#include "base/history/session_actions.h"
#include "base/history/take_to_chat.h"
#include "base/look/appearance.h"
#include "base/paste/other_app.h"
#include "base/paste/paste_deps.h"
#include "base/paste/paster.h"
#include "base/phone/apns.h"
#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/phone_talk.h"
#include "base/phone/pippet.h"
#include "base/phone/pippet_pair_model.h"
#include "base/phone/ring.h"
#include "base/phone/status_page.h"
#include "base/phone/status_server.h"
#include "base/shell/features.h"
#include "base/shell/location.h"
#include "base/shell/mac_access.h"
#include "base/snippets/expander.h"
#include "base/status/status_model.h"
#include "base/telegram/marlo_setup_model.h"
#include "base/telegram/telegram.h"
#include "base/usage/usage_deps.h"
#include "gui/dock/dock_sources.h"
#include "gui/enhance/enhance_view.h"
#include "gui/guard/reset_hint_view.h"
#include "gui/guard/welcome_view.h"
#include "gui/guide/guide_host.h"
#include "gui/history/history_view.h"
#include "gui/settings/settings_window.h"
#include "gui/shell/marlo_window.h"
#include "gui/status/status_window.h"
#include "gui/telegram/marlo_name_field.h"
#include "gui/telegram/marlo_setup_view.h"

#include <functional>

namespace wiring {

namespace {

// One row of the table. The name and the test are tied together only by standing in the same row,
// so a test changed without its name would report the wrong slot.
struct Seam {
    // Held as a bare pointer and not copied, so it has to outlive the row; the string literals
    // used below last as long as the program. It is read as Latin-1, which limits the characters a
    // name can use.
    const char* name;
    // True when the slot holds something. It is run by emptySeams() and not when the row is built,
    // so building the table before the wiring would not fix the answer.
    std::function<bool()> filled;
};

// What a service of the running app is made with (its `process()` takes it).
template <class T> Seam made(const char* name)
{
    // Tests the maker slot for T without calling it, so no service is built by the check. T has to
    // be exactly the type the wiring assigns to: installShell() fills wired::maker<Features*>(),
    // so the row asks for Features* and not Features. The type decides what is tested and the text
    // is only what gets reported, and the compiler does not compare the two.
    return {name, [] { return bool(wired::maker<T>()); }};
}

// Every slot that installProcessWiring() must fill. A new required slot is added here.
QList<Seam> requiredSeams()
{
    // The tests that capture this leave the function inside the returned list. That holds because
    // the name is a reference to the shared outlets, which is what the capture refers to; a local
    // copy captured the same way would be gone by the time the tests run.
    const ReportOutlets& outlets = ReportOutlets::shared();
    return {
        {"Telegram::assembly (the bridge with its inbox, turns and reports)",
         [] { return bool(Telegram::assembly()); }},
        {"Paster::assembly (the paste route with its chat hook)", [] { return bool(Paster::assembly()); }},
        {"ReportOutlets::paste (a report card's \"Paste into Claude\")", [&outlets] { return outlets.paste.ready(); }},
        {"ReportOutlets::telegram (a report card's \"Send to my phone (Telegram)\")",
         [&outlets] { return outlets.telegram.ready(); }},
        {"ReportOutlets::speech (a report card's \"Read aloud\")", [&outlets] { return outlets.speech.ready(); }},
        {"SettingsWindow::sourcesMaker (every pane's services)", [] { return bool(SettingsWindow::sourcesMaker()); }},
        {"wired::log (the log line naming a maker nothing installed)", [] { return bool(wired::log()); }},
        made<Features*>("Features (the feature gate)"),
        made<Appearance*>("Appearance (the light or dark choice applied to every window)"),
        made<AgentStore::Deps>(
            "AgentStore::Deps (the shared agent store's folders, engine launcher, schedule and voice)"),
        made<Expander::Deps>("Expander::Deps (the snippet expander's desktop, paste route and feature gate)"),
        made<OtherApp*>("OtherApp (the app a person was in before this one)"),
        made<PasteDeps>("PasteDeps (the paste route's desktop, settings, time, log and notice)"),
        made<CommandsModel::Deps>("CommandsModel::Deps (the Claude commands' menus and engine)"),
        made<Overlay::Deps>("Overlay::Deps (the Dock overlay)"),
        made<HistoryModel::Deps>("HistoryModel::Deps (the history window's engine and settings)"),
        made<SessionActions::Deps>("SessionActions::Deps (a history session's Open, Copy, Reveal and Terminal)"),
        made<Draxel::Deps>("Draxel::Deps (the history's \"Open Draxel\")"),
        made<TakeToChat::Deps>("TakeToChat::Deps (\"Take to Chat\")"),
        made<Location::Deps>("Location::Deps (the shared location)"),
        made<MacAccess::Deps>("MacAccess::Deps (calendar and Mail access)"),
        made<StatusModel::Deps>("StatusModel::Deps (the live status card's time)"),
        made<UsageDeps>("UsageDeps (the usage window's engine and settings)"),
        made<ChecklistRunner::Deps>("ChecklistRunner::Deps (the board's engine)"),
        made<AskFlow::Deps>("AskFlow::Deps (the ask panel's question to the chat agent)"),
        made<Permissions*>("Permissions (the watcher of accessibility and screen access)"),
        made<Welcome::Env>("Welcome::Env (the first-run welcome's decision)"),
        made<WelcomeModel::Deps>("WelcomeModel::Deps (the Welcome window's permissions)"),
        made<Guide::CheckRun::Deps>("Guide::CheckRun::Deps (the guide's self-checks' engine runs)"),
        made<PippetPairModel::Deps>("PippetPairModel::Deps (the pairing window's services)"),
        made<StatusPage::Deps>("StatusPage::Deps (the local server's status page)"),
        made<StatusServer*>("StatusServer (the local server for the phone)"),
        made<Pippet*>("Pippet (the phone service: pairing, devices, calls)"),
        made<Broker*>("Broker (the relay to paired phones)"),
        made<Ring*>("Ring (ringing a paired phone)"),
        made<APNs*>("APNs (the push service)"),
        made<ICloudPair*>("ICloudPair (the iCloud pairing record)"),
        made<PhoneTalk*>("PhoneTalk (the phone's talk with the assistant)"),
        made<MarloSetupModel::Deps>("MarloSetupModel::Deps (the assistant's set-up window)"),
        made<gui::DockSources>("DockSources (the dock's tiles)"),
        made<gui::MarloPage::Env>("MarloPage::Env (the persona's window)"),
        made<gui::MarloSetupView::Env>("MarloSetupView::Env (the assistant's set-up steps)"),
        made<MarloNameField::Env>("MarloNameField::Env (the persona's name field)"),
        made<EnhanceView::Deps>("EnhanceView::Deps (the Enhance window's view)"),
        made<GuideHost::Deps>("GuideHost::Deps (the screen guide's host)"),
        made<HistoryView::Env>("HistoryView::Env (the history window's actions)"),
        made<StatusWindow::Env>("StatusWindow::Env (the live status window's sessions)"),
        made<gui::WelcomeView::Env>("WelcomeView::Env (the Welcome window's controls)"),
        made<gui::ResetHintView::Env>("ResetHintView::Env (the permissions' reset hint)"),
    };
}

} // namespace

// Goes through the whole table rather than stopping at the first gap, so one failed start can name
// everything that is absent. If installStatus() were skipped and nothing else filled its two
// slots, the result would hold the StatusModel::Deps text followed by the StatusWindow::Env text.
QStringList emptySeams()
{
    QStringList empty;
    // The temporary list lives until the loop ends, so the references to its rows stay valid
    // throughout.
    for (const Seam& seam : requiredSeams())
        if (!seam.filled())
            empty.append(QString::fromLatin1(seam.name));
    return empty;
}

} // namespace wiring

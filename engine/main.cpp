// The stand-in engine program: one short process per piece of agent work. The launching
// subcommands prepare a run folder, start a detached worker and print where the run is.
#include "commands/commands.h"
#include "data_home.h"
#include "files.h"
#include "mcp_server.h"
#include "worker.h"

#include <QCoreApplication>

namespace {
// Standard error carries exactly one line per refusal; Qt's own warnings stay out of it.
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(quiet);
    engine::keepFilesPrivate();
    QCoreApplication app(argc, argv);
    const QStringList all = app.arguments();
    if (all.size() < 2)
        return engine::refuse({2, QStringLiteral("no subcommand")});
    const QString sub = all.at(1);
    const QStringList args = all.mid(2);
    // What interrupted writes left in the home goes now and then; the detached workers and
    // the tool server are this program's own children and leave it to the commands.
    if (sub != QLatin1String("worker") && sub != QLatin1String("worker-lead") && sub != QLatin1String("mcp"))
        engine::sweepHomeDaily(engine::DataHome::fromEnvironment().home);

    if (sub == QLatin1String("pull"))
        return engine::pullCommand(args);
    if (sub == QLatin1String("stop"))
        return engine::stopCommand(args);
    if (sub == QLatin1String("run"))
        return engine::runCommand(args);
    if (sub == QLatin1String("follow"))
        return engine::followCommand(args);
    if (sub == QLatin1String("decide"))
        return engine::decideCommand(args);
    if (sub == QLatin1String("draft-mission"))
        return engine::draftMissionCommand(args);
    if (sub == QLatin1String("plugins"))
        return engine::pluginsCommand(args);
    if (sub == QLatin1String("mission-init"))
        return engine::missionInitCommand(args);
    if (sub == QLatin1String("board"))
        return engine::boardCommand(args);
    if (sub == QLatin1String("warm"))
        return engine::warmCommand(args);
    if (sub == QLatin1String("live"))
        return engine::liveCommand(args);
    if (sub == QLatin1String("toolbox"))
        return engine::toolboxCommand(args);
    if (sub == QLatin1String("limits"))
        return engine::limitsCommand(args);
    if (sub == QLatin1String("usage"))
        return engine::usageCommand(args);
    if (sub == QLatin1String("stats"))
        return engine::statsCommand(args);
    if (sub == QLatin1String("commands"))
        return engine::commandsCommand(args);
    if (sub == QLatin1String("history"))
        return engine::historyCommand(args);
    if (sub == QLatin1String("session"))
        return engine::sessionCommand(args);
    if (sub == QLatin1String("app-sidebar"))
        return engine::appSidebarCommand(args);
    if (sub == QLatin1String("app-accounts"))
        return engine::appAccountsCommand(args);
    if (sub == QLatin1String("app-session"))
        return engine::appSessionCommand(args);
    if (sub == QLatin1String("brief"))
        return engine::briefCommand(args);
    if (sub == QLatin1String("checklist"))
        return engine::checklistCommand(args);
    if (sub == QLatin1String("usps-keys"))
        return engine::uspsKeysCommand(args);
    // Internal modes, started only by this program itself.
    if (sub == QLatin1String("worker") && args.size() == 1)
        return engine::runWorker(args.at(0));
    if (sub == QLatin1String("worker-lead") && args.size() == 1)
        return engine::runLead(args.at(0));
    if (sub == QLatin1String("mcp") && args.size() == 1 && engine::validAgentName(args.at(0)))
        return engine::runMcpServer(args.at(0));
    return engine::refuse({2, "unknown subcommand " + sub});
}

#pragma once
// The subcommands. Each takes the arguments after its name and gives the exit status; a
// refusal prints one "zephle: <reason>" line on standard error and nothing on standard output.
#include "../command_line.h"
#include "../data_home.h"
#include "../mission.h"
#include "../run_folder.h"
#include "../run_launcher.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace engine {

int pullCommand(const QStringList& args);
int stopCommand(const QStringList& args);
int runCommand(const QStringList& args);
int followCommand(const QStringList& args);
int warmCommand(const QStringList& args);
int liveCommand(const QStringList& args);
int toolboxCommand(const QStringList& args);
int decideCommand(const QStringList& args);
int draftMissionCommand(const QStringList& args);
int pluginsCommand(const QStringList& args);
int missionInitCommand(const QStringList& args);
int boardCommand(const QStringList& args);
int limitsCommand(const QStringList& args);
int usageCommand(const QStringList& args);
int statsCommand(const QStringList& args);
int commandsCommand(const QStringList& args);
int historyCommand(const QStringList& args);
int sessionCommand(const QStringList& args);
int appSidebarCommand(const QStringList& args);
int appAccountsCommand(const QStringList& args);
int appSessionCommand(const QStringList& args);
int briefCommand(const QStringList& args);
int checklistCommand(const QStringList& args);
int uspsKeysCommand(const QStringList& args);

// Shared by the subcommands.
// `text` with every key or token in it (Anthropic and GitHub keys, AWS access key ids, JSON Web
// Tokens) replaced by "[removed]".
QString withoutCredentials(const QString& text);
int refuse(const Failure& failure);
// "agents/<agent>/runs/<id> working": the first word names the run folder (relative to the
// data home, so blanks in the home's path cannot split it), the blank ends it.
int printStarted(const DataHome& home, const RunFolder& run);

// A folder name with a blank (or any white space) would split the run line the app reads at
// blanks, so no run of it could be followed: such an agent is refused, saying why.
std::optional<Failure> checkAgentName(const QString& name);

struct AgentInfo {
    QString name;
    QString dir; // the folder holding persona.md
    QString persona;
    bool hidden = false;
    std::optional<Mission> mission;
    bool missionUnreadable = false;
    QString missionError; // why mission.json does not decode
};
std::optional<AgentInfo> loadAgent(const DataHome& home, const QString& name);

// A question or chat turn (run, follow): the persona, mission and style as instructions,
// the agent's tools (none for the enhancer, guide, briefing and drafts).
RunRequest chatRequest(const DataHome& home, const AgentInfo& agent, const QString& text, const QString& kind,
                       const std::optional<QString>& model, const std::optional<QString>& resume);

// Checks that --image and --context, when given, name readable files.
std::optional<Failure> checkInputFiles(const CommandLine& cl);
// Starts an answer run with the command line's --image and --context copied in, and prints
// where it is; the shared end of run and follow.
int startAnswer(const DataHome& home, RunRequest request, const CommandLine& cl);

} // namespace engine

// board [<circle>] [--with <lead,lead/member,...>] [--agenda <text>] [--model <m>]
// A team meeting: one run of the assistant ("chat", kind "board") that reads the attendees'
// latest reports, the leads' memory and the team objectives, and writes the notes with the
// decisions put to the user as "D1", "D2" ... lines.
#include "commands.h"

#include "../files.h"
#include "../prompts.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>

namespace engine {

namespace {

const QString kChat = QStringLiteral("chat");
// A report or memory longer than this is cut: one meeting reads many of them at once.
constexpr qsizetype kMaxPiece = 8000;

struct Lead {
    QString name;
    Mission mission;
};

struct Attendee {
    const Lead* lead = nullptr;
    std::optional<QString> member; // a team agent of the lead
    QString display;
};

std::optional<QString> nonBlank(const std::optional<QString>& s)
{
    if (!s || s->trimmed().isEmpty())
        return std::nullopt;
    return s->trimmed();
}

// Every mission lead of the data home that is neither hidden nor archived, by folder name.
QList<Lead> missionLeads(const DataHome& home)
{
    QList<Lead> out;
    QStringList names = QDir(home.agentsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    for (const QString& name : std::as_const(names)) {
        if (name == QLatin1String("_trash"))
            continue;
        const auto agent = loadAgent(home, name);
        if (!agent || !agent->mission || agent->hidden || QFileInfo::exists(home.agentHome(name) + "/archived"))
            continue;
        out.append({name, *agent->mission});
    }
    return out;
}

QString leadDisplay(const Lead& l) { return nonBlank(l.mission.role).value_or(l.mission.title.simplified()); }

QList<Attendee> attendeesFor(const QList<Lead>& leads, const std::optional<QString>& circle,
                             const std::optional<QString>& with)
{
    QList<Attendee> out;
    auto findLead = [&](const QString& name) -> const Lead* {
        for (const Lead& l : leads)
            if (l.name == name)
                return &l;
        return nullptr;
    };
    if (with) {
        QStringList seen;
        for (const QString& raw : with->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString entry = raw.trimmed();
            if (entry.isEmpty() || seen.contains(entry))
                continue;
            seen << entry;
            const qsizetype slash = entry.indexOf(QLatin1Char('/'));
            const Lead* lead = findLead(slash < 0 ? entry : entry.left(slash));
            if (!lead)
                continue; // a mission that has gone since the invitation
            if (slash < 0) {
                out.append({lead, std::nullopt, leadDisplay(*lead)});
                continue;
            }
            const QString member = entry.mid(slash + 1);
            for (const Satellite& s : lead->mission.satellites) {
                if (s.name == member) {
                    out.append({lead, member, member});
                    break;
                }
            }
        }
        return out;
    }
    for (const Lead& l : leads) {
        const auto own = nonBlank(l.mission.circle);
        const bool invited
            = circle ? own && own->compare(*circle, Qt::CaseInsensitive) == 0 : own || nonBlank(l.mission.role);
        if (invited)
            out.append({&l, std::nullopt, leadDisplay(l)});
    }
    return out;
}

// The text of the newest finished pull of the lead (no member) or of one of its team agents.
std::optional<std::pair<QString, QString>> latestReport(const DataHome& home, const QString& lead,
                                                        const std::optional<QString>& member)
{
    static const QStringList pullKinds{QStringLiteral("pull"), QStringLiteral("report"), QStringLiteral("check")};
    const QString runs = home.runsDir(lead);
    QStringList ids = QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(ids.begin(), ids.end(), std::greater<>());
    for (const QString& id : std::as_const(ids)) {
        if (!validRunId(id))
            continue;
        const RunFolder run(runs + "/" + id);
        if (run.read(QStringLiteral("status")) != QLatin1String("done")
            || !pullKinds.contains(run.read(QStringLiteral("kind")).value_or(QString())))
            continue;
        if (run.read(QStringLiteral("satellite")) != member)
            continue;
        const auto text = readText(run.file(QStringLiteral("result.md")));
        if (text && !text->trimmed().isEmpty())
            return std::pair{id, text->trimmed()};
    }
    return std::nullopt;
}

QString cut(const QString& text)
{
    return text.size() <= kMaxPiece ? text : text.left(kMaxPiece) + QStringLiteral("\n[…cut]");
}

QString briefing(const DataHome& home, const QList<Attendee>& attendees, const std::optional<QString>& circle)
{
    QString out;
    if (circle) {
        Mission team;
        team.circle = *circle;
        out += "# The team " + *circle + "\n\n";
        if (const auto objective = nonBlank(teamObjective(home, team)))
            out += "Team objective: " + *objective + "\n\n";
    }
    for (const Attendee& a : attendees) {
        const Mission& m = a.lead->mission;
        out += "## " + a.display + "\n\n";
        if (a.member) {
            out += "Team agent " + *a.member + " of the mission " + m.title.simplified() + " (folder " + a.lead->name
                   + ").\n\n";
        } else {
            out += "Mission: " + m.title.simplified() + " (folder " + a.lead->name + ").\n";
            if (const auto role = nonBlank(m.role))
                out += "Role: " + *role + "\n";
            if (const auto team = nonBlank(m.circle))
                out += "Team: " + *team + "\n";
            if (!circle)
                if (const auto objective = nonBlank(teamObjective(home, m)))
                    out += "Objective: " + *objective + "\n";
            out += "\n";
        }
        if (const auto report = latestReport(home, a.lead->name, a.member))
            out += "### Latest report (" + report->first + ")\n\n" + cut(report->second) + "\n\n";
        else
            out += "No report yet.\n\n";
        if (!a.member)
            if (const auto memory = nonBlank(readText(home.agentHome(a.lead->name) + "/memory.md")))
                out += "### What it remembers\n\n" + cut(*memory) + "\n\n";
    }
    return out.trimmed() + "\n";
}

QString meetingPreamble(const QList<Attendee>& attendees)
{
    QStringList names;
    for (const Attendee& a : attendees)
        names << a.display;
    return "You are running a meeting of the user's agents: " + names.join(QStringLiteral(", "))
           + ". "
             "Their latest reports, what they remember and their objectives come below as context. "
             "Write the meeting notes in Markdown: what each one brings, where they agree or pull apart, and what "
             "should happen next. Put every decision the user has to make on its own line that begins \"D1\", "
             "\"D2\" and so on, naming the agents it concerns by their mission folder, title or role. "
             "The agenda comes last.";
}

} // namespace

int boardCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(
        QStringLiteral("board"), args, 0, {},
        {QStringLiteral("--with"), QStringLiteral("--agenda"), QStringLiteral("--model")}, &failure, 1);
    if (!cl)
        return refuse(failure);
    // An empty circle names no team.
    const std::optional<QString> circle = cl->operands.isEmpty() ? std::nullopt : nonBlank(cl->operands.at(0));
    const auto agenda = cl->option(QStringLiteral("--agenda"));

    const DataHome home = DataHome::fromEnvironment();
    const auto chat = loadAgent(home, kChat);
    if (!chat)
        return refuse({1, "no agent named " + kChat});
    const QList<Lead> leads = missionLeads(home);
    const QList<Attendee> attendees = attendeesFor(leads, circle, cl->option(QStringLiteral("--with")));
    if (attendees.isEmpty())
        return refuse({1, QStringLiteral("no one to meet")});

    const QString input = agenda && !agenda->trimmed().isEmpty() ? *agenda : QStringLiteral("Team meeting");
    RunRequest request = chatRequest(home, *chat, input, QStringLiteral("board"),
                                     cl->nonEmpty(QStringLiteral("--model")), std::nullopt);
    request.job.preamble = meetingPreamble(attendees);

    QString error;
    auto run = prepareRun(home, request, &error);
    if (!run)
        return refuse({1, error});
    QStringList names;
    for (const Attendee& a : attendees)
        names << a.display;
    bool ok = run->write(QStringLiteral("attendees"), names.join(QStringLiteral(", ")))
              // The reports are the users' own reading: private like every copied context.
              && run->write(QStringLiteral("context.md"), briefing(home, attendees, circle), 0600);
    if (circle)
        ok = ok && run->write(QStringLiteral("circle"), *circle);
    if (agenda)
        ok = ok && run->write(QStringLiteral("agenda"), *agenda);
    if (!ok || !launchWorker(*run, QStringLiteral("worker"), input)) {
        discardRun(*run);
        return refuse({1, QStringLiteral("cannot start the meeting")});
    }
    return printStarted(home, *run);
}

} // namespace engine

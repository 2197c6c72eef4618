/*
 * Builds the texts handed to the agent: its standing instructions and the requests for mission
 * pulls. modeStyle yields the style section that systemPrompt takes, and teamObjective yields the
 * objective that pullRequest and leadRequest take. Only those two read files, afresh on each call;
 * the rest assemble strings from their arguments and keep no state. Optional parts bring their own
 * blank lines, so a part left out leaves no gap.
 */
#include "prompts.h"

#include "files.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

namespace engine {

std::optional<QString> modeStyle(const DataHome& home)
{
    const auto name = readAttribute(home.home + "/mode");
    // The name is matched against bare file names below, so one with a slash is refused rather
    // than treated as a path.
    if (!name || name->isEmpty() || name->contains(QLatin1Char('/')))
        return std::nullopt;
    // The snippet may sit in any subfolder. The first match wins and the iterator promises no
    // order, so snippet names should be unique across subfolders.
    QDirIterator it(home.home + "/lenses", {*name + ".md"}, QDir::Files, QDirIterator::Subdirectories);
    if (!it.hasNext())
        return std::nullopt;
    const auto text = readText(it.next());
    if (!text)
        return std::nullopt;
    // "# name\n\n> summary\n\n<body>": the body is what follows the heading and the summary.
    QStringList lines = text->split(QLatin1Char('\n'));
    // Stops at the first line that is not blank, a "# " heading or a "> " quote: "# calm", "", ">
    // Short.", "", "Speak softly." leaves "Speak softly.", while a "## " heading already counts as
    // body.
    while (!lines.isEmpty()
           && (lines.first().trimmed().isEmpty() || lines.first().startsWith(QLatin1String("# "))
               || lines.first().startsWith(QLatin1String("> "))))
        lines.removeFirst();
    const QString body = lines.join(QLatin1Char('\n')).trimmed();
    // An empty body counts as no style, so systemPrompt never writes the style heading with
    // nothing under it.
    if (body.isEmpty())
        return std::nullopt;
    return body;
}

QString systemPrompt(const QString& persona, const std::optional<Mission>& mission, const std::optional<QString>& style)
{
    QString out = persona.trimmed();
    if (mission) {
        out += "\n\n## Your mission: " + mission->title;
        if (!mission->brief.trimmed().isEmpty())
            out += "\n\n" + mission->brief.trimmed();
    }
    if (style)
        out += "\n\n## The style you talk in\n\n" + *style;
    return out;
}

std::optional<QString> teamObjective(const DataHome& home, const Mission& mission)
{
    if (mission.circle) {
        if (const auto bytes = readBytes(home.home + "/teams.json")) {
            // Text that does not parse gives an empty object, so a broken teams.json ends in the
            // mission's own objective, as a missing one does.
            const QJsonObject teams = QJsonDocument::fromJson(*bytes).object();
            for (auto it = teams.begin(); it != teams.end(); ++it) {
                if (it.key().compare(*mission.circle, Qt::CaseInsensitive) != 0)
                    continue;
                const QJsonValue o = it.value().toObject().value(QLatin1String("objective"));
                // A match without a usable objective does not end the search: keys such as "Ops"
                // and "ops" both match, and the later one may have it.
                if (o.isString() && !o.toString().trimmed().isEmpty())
                    return o.toString().trimmed();
            }
        }
    }
    return mission.objective;
}

namespace {
QString sourceLines(const Sources& s)
{
    QStringList lines;
    if (!s.reddit.isEmpty()) {
        QStringList subs;
        // Both "cpp" and "r/cpp" come out as "r/cpp".
        for (const QString& r : s.reddit)
            subs << (r.startsWith(QLatin1String("r/")) ? r : "r/" + r);
        lines << "- Reddit: " + subs.join(QStringLiteral(", "));
    }
    if (s.hn)
        lines << "- Hacker News, searching for: " + *s.hn;
    for (const QString& w : s.web)
        lines << "- The web: " + w;
    if (s.mine)
        lines << QStringLiteral("- The user's own calendar and inbox");
    if (!s.track.isEmpty())
        lines << "- USPS tracking numbers: " + s.track.join(QStringLiteral(", "));
    return lines.join(QLatin1Char('\n'));
}

QString missionHeader(const Mission& m)
{
    QString out = "Mission: " + m.title;
    if (!m.brief.trimmed().isEmpty())
        out += "\n\n" + m.brief.trimmed();
    return out;
}

// Carries its own leading blank line and is empty without an objective, so callers append it
// unconditionally.
QString objectiveLine(const std::optional<QString>& objective)
{
    return objective ? "\n\nThe team's objective: " + *objective : QString();
}
} // namespace

QString pullRequest(const Mission& m, const std::optional<QString>& objective)
{
    QString out = missionHeader(m) + objectiveLine(objective);
    if (!m.sources.empty())
        out += "\n\nRead these sources:\n" + sourceLines(m.sources);
    if (m.isWatch())
        out += "\n\nKeep watching until: "
               + (m.until.trimmed().isEmpty() ? QStringLiteral("(no condition given)") : m.until.trimmed());
    out += m.isWatch() ? QStringLiteral("\n\nCheck now and report what you found, in Markdown.")
                       : QStringLiteral("\n\nPull now and write your report, in Markdown.");
    return out;
}

// Names only the satellite's own sources; the objective and the watch condition go to the lead
// alone.
QString memberRequest(const Mission& m, const Satellite& s)
{
    QString out = "You are " + s.name + ", one agent of the team of this mission.\n\n" + missionHeader(m);
    if (!s.sources.empty())
        out += "\n\nRead these sources:\n" + sourceLines(s.sources);
    out += QStringLiteral("\n\nReport what you found, in Markdown. Your lead writes the team's report from it.");
    return out;
}

QString leadRequest(const Mission& m, const std::optional<QString>& objective)
{
    QString out = missionHeader(m) + objectiveLine(objective);
    if (!m.sources.empty())
        out += "\n\nYour own sources:\n" + sourceLines(m.sources);
    if (m.isWatch())
        out += "\n\nKeep watching until: "
               + (m.until.trimmed().isEmpty() ? QStringLiteral("(no condition given)") : m.until.trimmed());
    out += QStringLiteral("\n\nWrite the team's report from your agents' findings, in Markdown.");
    return out;
}

QString heartbeatRequest() { return QStringLiteral("Heartbeat check: reply with the single word OK."); }

QString ownRunPreamble(const Mission& m, const std::optional<QString>& memory)
{
    QString out;
    // Blank memory drops the whole block, tags included.
    if (memory && !memory->trimmed().isEmpty())
        out += "What you remember from earlier pulls:\n\n<memory>\n" + memory->trimmed() + "\n</memory>\n\n";
    // The engine reads this heading and the WATCH words back from the answer, so their wording
    // must change together with the code that reads them.
    out += QStringLiteral(
        "When something is worth remembering for the next pull, end your answer with a section whose first "
        "line is \"## Remember\", followed by short lines to keep.");
    if (m.isWatch())
        out += QStringLiteral(
            "\n\nEnd your answer with exactly one line that says how the watch stands: \"WATCH: done\" when the "
            "condition is met, \"WATCH: changed\" when something new happened but it is not met yet, or "
            "\"WATCH: same\" when nothing is new.");
    return out;
}

} // namespace engine

// decide <board run id> <text>
// The user's answers to a meeting's decisions ("D1 yes, D2 wait until October") go into the
// memory of the agents each decision names. Deterministic: no agent runs.
#include "commands.h"

#include "../files.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>

#include <cstdio>

namespace engine {

namespace {

// The notes' decision lines, by number: a line that begins, after list, quote or heading marks
// and emphasis, with "D<n>". The line is kept without that markup.
QMap<int, QString> decisionsIn(const QString& notes)
{
    // The marks may repeat and mix, so "> - **D2:** Ada waits" and "1. D3 ..." both count. The
    // match is case-sensitive, and the closing word boundary keeps "D2a" out.
    static const QRegularExpression head(
        QStringLiteral("^\\s*(?:[-*+>#]+\\s*|\\d+[.)]\\s*)*(?:\\*\\*|__)?\\s*D(\\d+)\\b"));
    QMap<int, QString> found;
    for (const QString& line : notes.split(u'\n')) {
        const auto m = head.match(line);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).toInt();
        // The first line for a number wins; a later line that starts with the same number does not
        // replace it.
        if (found.contains(n))
            continue;
        // Group 1 holds the digits only, so one step back lands on the "D". The example above
        // becomes "D2:** Ada waits" here and "D2: Ada waits" once the emphasis is removed.
        QString text = line.mid(m.capturedStart(1) - 1);
        text.remove(QStringLiteral("**"));
        text.remove(QStringLiteral("__"));
        found.insert(n, text.simplified());
    }
    return found;
}

struct Answer {
    int decision;
    QString text;
};

// "D1 yes, D2 wait until October" → (1, "yes"), (2, "wait until October").
QList<Answer> answersIn(const QString& text)
{
    // Unlike in the notes, "d1" counts too, as the user types this text by hand.
    static const QRegularExpression mark(QStringLiteral("\\bD(\\d+)\\b"), QRegularExpression::CaseInsensitiveOption);
    // Drops what may stand between number and answer, as in "D1: yes", "D1) yes" or "D1 - yes".
    static const QRegularExpression lead(QStringLiteral("^[\\s:.)\\-\u2013\u2014=]+"));
    // Drops the separator before the next mark and a closing full stop, while "?" and "!" stay.
    static const QRegularExpression trail(QStringLiteral("[\\s,;.]+$"));
    QList<Answer> out;
    QList<QRegularExpressionMatch> marks;
    // Marks are collected first because an answer ends where the next mark begins. In "D1 yes, D2
    // wait until October" the marks cover 0-2 and 8-10, so the first slice is " yes, ", trimmed to
    // "yes". Text before the first mark is ignored.
    for (auto it = mark.globalMatch(text); it.hasNext();)
        marks.append(it.next());
    for (qsizetype i = 0; i < marks.size(); ++i) {
        const qsizetype from = marks[i].capturedEnd(0);
        const qsizetype to = i + 1 < marks.size() ? marks[i + 1].capturedStart(0) : text.size();
        QString answer = text.mid(from, to - from);
        answer.remove(lead);
        answer.remove(trail);
        answer = answer.simplified();
        // In "D1 D2 yes" nothing lies between the marks, so D1 gets no answer and only D2 gets
        // "yes".
        if (!answer.isEmpty())
            out.append({marks[i].captured(1).toInt(), answer});
    }
    return out;
}

// An agent that can receive decisions; `name` is also the key under which its memory lines are
// gathered.
struct Lead {
    QString name;
    QStringList terms; // how notes may name it: its folder, its title, its role
};

// Agents without a decoded mission are left out, so a decision naming one reaches no memory.
QList<Lead> leads(const DataHome& home)
{
    QList<Lead> out;
    QStringList names = QDir(home.agentsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    for (const QString& name : names) {
        const auto agent = loadAgent(home, name);
        if (!agent || !agent->mission)
            continue;
        Lead l{name, {name}};
        // A blank title or role must not become a term: an empty pattern in names() would match
        // wherever no word character is adjacent, such as after a full stop at the line's end.
        if (!agent->mission->title.trimmed().isEmpty())
            l.terms << agent->mission->title.trimmed();
        if (agent->mission->role && !agent->mission->role->trimmed().isEmpty())
            l.terms << agent->mission->role->trimmed();
        out.append(l);
    }
    return out;
}

bool names(const QString& line, const QString& term)
{
    // Finds whole words only: "ada" is in "Ada: wait" but not in "Canada". Lookarounds replace \b
    // because a term may end in a sign, as "C++" does, where \b would demand a letter next. The
    // Unicode option makes accented letters count as word characters.
    const QRegularExpression re("(?<![\\w])" + QRegularExpression::escape(term) + "(?![\\w])",
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::UseUnicodePropertiesOption);
    return re.match(line).hasMatch();
}

bool appendMemory(const DataHome& home, const QString& agent, const QStringList& lines)
{
    const QString path = home.agentHome(agent) + "/memory.md";
    QString memory = readText(path).value_or(QString());
    // Without this newline the first new entry would run on from an unfinished last line. Entries
    // themselves hold no line breaks, as both of their texts were simplified.
    if (!memory.isEmpty() && !memory.endsWith(u'\n'))
        memory += u'\n';
    memory += lines.join(u'\n') + u'\n';
    return writeTextAtomic(path, memory);
}

} // namespace

// Works in two passes: answers are matched to decisions and gathered per agent, and only then are
// files touched. A refusal before the second pass therefore leaves every memory as it was.
int decideCommand(const QStringList& args)
{
    Failure failure;
    const auto cl = CommandLine::parse(QStringLiteral("decide"), args, 2,
                                       {QStringLiteral("<board run id>"), QStringLiteral("<text>")}, {}, &failure);
    if (!cl)
        return refuse(failure);
    const QString& id = cl->operands.at(0);
    const QString& text = cl->operands.at(1);
    // The id names a folder: nothing but a run id may reach the path.
    if (!validRunId(id))
        return refuse({1, "no meeting " + id});

    const DataHome home = DataHome::fromEnvironment();
    const auto run = RunFolder::find(home, id);
    // A run of another kind gets the same reason as an unknown id.
    if (!run || run->read(QStringLiteral("kind")) != QLatin1String("board"))
        return refuse({1, "no meeting " + id});
    const auto notes = readText(run->file(QStringLiteral("result.md")));
    // Notes found while the meeting is still working are refused as well, since they may not be
    // final.
    if (run->status() == QLatin1String("working") || !notes)
        return refuse({1, "the meeting " + id + " has no notes yet"});

    const QList<Answer> answers = answersIn(text);
    if (answers.isEmpty())
        return refuse({1, QStringLiteral("no answers to decisions in the text (like: D1 yes, D2 no)")});

    const QMap<int, QString> decisions = decisionsIn(*notes);
    const QList<Lead> all = leads(home);
    const QString date = QDate::currentDate().toString(Qt::ISODate);
    QMap<QString, QStringList> lines; // agent → memory lines, in answer order
    for (const Answer& a : answers) {
        const auto decision = decisions.constFind(a.decision);
        // An answer to a number the notes lack is skipped without a refusal; the other answers
        // still go through.
        if (decision == decisions.constEnd())
            continue;
        // A decision naming two leads goes to both, and one naming none is written nowhere.
        for (const Lead& l : all) {
            for (const QString& term : l.terms) {
                if (names(*decision, term)) {
                    lines[l.name].append(date + u' ' + *decision + QStringLiteral(": ") + a.text);
                    // One matching term is enough; without the break, a line with both the folder
                    // name and the title would be stored twice.
                    break;
                }
            }
        }
    }

    // All memory is written before anything is printed.
    QJsonArray wrote;
    // The map is sorted by agent name, so "wrote" follows that order, not the order of the
    // answers.
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (!appendMemory(home, it.key(), it.value()))
            return refuse({1, "cannot write the memory of " + it.key()});
        wrote.append(it.key());
    }
    // When no decision named a lead, this prints {"wrote":[]} and the status is still 0.
    const QByteArray out
        = QJsonDocument(QJsonObject{{QStringLiteral("wrote"), wrote}}).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace engine

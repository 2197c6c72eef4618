// checklist --by <who> [--json] (--mission <name> | --repo <folder>) [<flag> <value>]… -- <verb> [<operand>]…
// checklist --help
//
// The shared to-do board of a mission or a repository: ideas go into the backlog, are accepted
// into now or detours, started, done, or dropped with a reason. `show` prints the board as one
// JSON object with --json (the app's form) and as lines for a person without it; every other
// verb changes it and prints nothing. Every flag takes the next word as its value, whatever it
// looks like; the verb and its free text stand after "--". A mission is one of the home's agents.
//
// A refusal is one plain sentence on standard error (the app shows it as it is) and exit 1;
// a command line that is not one is exit 2.
#include "commands.h"

#include "../checklist_store.h"
#include "../files.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>

#include <cstdio>

namespace engine {

namespace {

int sayNo(int code, const QString& sentence)
{
    const QByteArray line = sentence.simplified().left(300).toUtf8() + "\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    return code;
}

const char* const checklistHelp
    = R"(Usage: checklist --by <who> [--json] (--mission <name> | --repo <folder>) [<flag> <value>]... -- <verb> [<operand>]...
       checklist --help

The to-do board of a mission (one of the home's agents) or of a repository (a full path).
Ideas go into the backlog, are accepted into now or detours, started, done, or dropped with a reason.

Verbs, after "--":
  show                               the board: lines to read, or one JSON object with --json
  add <text>         [--for <repo>]  a new idea in the backlog
  accept <id>        --to now|detours [--estimate 30m|2h]
  estimate <id>      [--estimate 30m|2h]   without --estimate, clears it
  move <id>          --to now|detours
  start <id>                         begun (an item in now or detours)
  done <id>                          finished (an item in now or detours)
  reopen <id>                        a done or dropped item back in now
  drop <id>          --why <reason>
  retag <id>         --for <repo>
  note <id> <text>
  edit <id> <title>  [--about <description>]
  reword <id> <title> [--about <description>]   keeps the old wording

Every flag takes the next word as its value, even one that starts with "-".
A refusal is one sentence on standard error: exit 1, or exit 2 for a command line that is not one.

Example: checklist --by bram --repo /home/ann/parcels -- add "Track the parcel"
)";

struct ChecklistLine {
    QMap<QString, QString> flags;
    bool help = false;
    bool json = false;
    QString verb;
    QStringList operands;
};

const QStringList& checklistFlags()
{
    static const QStringList flags{"--by", "--mission", "--repo", "--to", "--estimate", "--for", "--why", "--about"};
    return flags;
}

std::optional<ChecklistLine> parseLine(const QStringList& args, QString* why)
{
    ChecklistLine line;
    qsizetype i = 0;
    for (; i < args.size() && args.at(i) != QLatin1String("--"); ++i) {
        const QString& name = args.at(i);
        if (name == QLatin1String("--json")) {
            line.json = true;
            continue;
        }
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            line.help = true;
            return line;
        }
        if (!checklistFlags().contains(name)) {
            *why = QStringLiteral("The checklist has no option %1.").arg(name);
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            *why = QStringLiteral("%1 needs a value.").arg(name);
            return std::nullopt;
        }
        if (line.flags.contains(name)) {
            *why = QStringLiteral("%1 is given twice.").arg(name);
            return std::nullopt;
        }
        line.flags.insert(name, args.at(++i));
    }
    if (i >= args.size() || i + 1 >= args.size()) {
        *why = QStringLiteral("The checklist needs \"--\" and a verb after its options.");
        return std::nullopt;
    }
    line.verb = args.at(i + 1);
    line.operands = args.mid(i + 2);
    return line;
}

struct Verb {
    int operands;         // the row id counts as one
    QStringList flags;    // what it may take
    QStringList required; // what it must take
    bool changes = true;  // false for show
};

const QMap<QString, Verb>& verbs()
{
    static const QMap<QString, Verb> table{
        {"show", {0, {}, {}, false}},
        {"add", {1, {"--for"}, {}}},
        {"accept", {1, {"--to", "--estimate"}, {"--to"}}},
        {"estimate", {1, {"--estimate"}, {}}},
        {"retag", {1, {"--for"}, {"--for"}}},
        {"drop", {1, {"--why"}, {"--why"}}},
        {"move", {1, {"--to"}, {"--to"}}},
        {"reopen", {1, {}, {}}},
        {"start", {1, {}, {}}},
        {"done", {1, {}, {}}},
        {"note", {2, {}, {}}},
        {"edit", {2, {"--about"}, {}}},
        {"reword", {2, {"--about"}, {}}},
    };
    return table;
}

QString now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

// "15m", "1h", "8h": a whole number of minutes or hours.
std::optional<qint64> minutesOf(const QString& estimate)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,5})([mh])$"));
    const auto m = re.match(estimate);
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 n = m.captured(1).toLongLong();
    return m.captured(2) == QLatin1String("h") ? n * 60 : n;
}

std::optional<qint64> rowId(const QString& text)
{
    static const QRegularExpression re(QStringLiteral("^-?[0-9]{1,18}$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

QString listOf(const QJsonObject& row) { return row.value(QLatin1String("list")).toString(); }

bool accepted(const QJsonObject& row)
{
    const QString list = listOf(row);
    return list == QLatin1String("now") || list == QLatin1String("detours");
}

void setOrClear(QJsonObject& row, const QString& key, const QString& value)
{
    if (value.isEmpty())
        row.remove(key);
    else
        row.insert(key, value);
}

// The board as a person reads it in a terminal: its name, then each list that holds rows, in
// the board's order, a row a line with what it carries.
QByteArray showText(const ChecklistScope& s, const QList<QJsonValue>& rows)
{
    QString out = s.name;
    if (s.workspace)
        out += QStringLiteral(" (workspace %1: %2)").arg(*s.workspace, s.repos.join(QStringLiteral(", ")));
    out += u'\n';
    if (rows.isEmpty())
        return (out + QStringLiteral("Nothing on the board yet.\n")).toUtf8();
    static const QList<std::pair<QString, QString>> lists{
        {"now", "Now"}, {"detours", "Detours"}, {"backlog", "Backlog"}, {"done", "Done"}, {"dropped", "Dropped"}};
    for (const auto& [list, title] : lists) {
        QStringList lines;
        for (const QJsonValue& v : rows) {
            const QJsonObject row = v.toObject();
            if (listOf(row) != list)
                continue;
            QStringList facts;
            if (row.contains(QLatin1String("repo")))
                facts << QStringLiteral("for ") + row.value(QLatin1String("repo")).toString();
            if (row.value(QLatin1String("estimate")).isDouble()) {
                const qint64 m = row.value(QLatin1String("estimate")).toInteger();
                facts << (m % 60 == 0 && m > 0 ? QString::number(m / 60) + u'h' : QString::number(m) + u'm');
            }
            if (row.contains(QLatin1String("started")) && list != QLatin1String("done"))
                facts << QStringLiteral("started");
            const qsizetype notes = row.value(QLatin1String("notes")).toArray().size();
            if (notes > 0)
                facts << QStringLiteral("%1 note%2").arg(notes).arg(notes == 1 ? "" : "s");
            if (row.contains(QLatin1String("why")))
                facts << QStringLiteral("why: ") + row.value(QLatin1String("why")).toString();
            QString line = QStringLiteral("  #%1 %2")
                               .arg(row.value(QLatin1String("id")).toInteger())
                               .arg(row.value(QLatin1String("text")).toString().simplified());
            if (!facts.isEmpty())
                line += QStringLiteral(" (") + facts.join(QStringLiteral(", ")) + u')';
            lines << line;
        }
        if (!lines.isEmpty())
            out += QStringLiteral("%1 (%2)\n").arg(title).arg(lines.size()) + lines.join(u'\n') + u'\n';
    }
    return out.toUtf8();
}

int show(const ChecklistStore& store, bool json)
{
    const ChecklistScope& s = store.scope();
    QJsonObject out{{"name", s.name}};
    if (s.workspace) {
        out.insert("workspace", *s.workspace);
        out.insert("repos", QJsonArray::fromStringList(s.repos));
    }
    if (s.repo)
        out.insert("repo", *s.repo);
    const QJsonArray& items = store.items();
    QList<QJsonValue> sorted(items.begin(), items.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonValue& a, const QJsonValue& b) {
        return a.toObject().value(QLatin1String("id")).toInteger()
               < b.toObject().value(QLatin1String("id")).toInteger();
    });
    QJsonArray ordered;
    for (const QJsonValue& v : sorted)
        ordered.append(v);
    out.insert("items", ordered);
    const QByteArray bytes = json ? QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n' : showText(s, sorted);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}

// A repository a row may be given to: on a workspace board one of its repositories.
std::optional<QString> checkRepo(const ChecklistScope& scope, const QString& repo)
{
    if (repo.isEmpty())
        return QStringLiteral("Say which repository it is for.");
    if (scope.workspace && !scope.repos.contains(repo))
        return QStringLiteral("%1 has no repository named %2.").arg(*scope.workspace, repo);
    return std::nullopt;
}

// Applies one change to the board held in `store`; the sentence of a refusal, or none.
std::optional<QString> change(ChecklistStore& store, const ChecklistLine& line, const QString& by)
{
    const QString& verb = line.verb;
    auto flag = [&](const char* name) { return line.flags.value(QLatin1String(name)); };

    if (verb == QLatin1String("add")) {
        const QString text = line.operands.at(0).trimmed();
        if (text.isEmpty())
            return QStringLiteral("Say what the item is.");
        const std::optional<qint64> id = store.takeId();
        if (!id)
            return QStringLiteral("This board has used up its item numbers.");
        QJsonObject row{{"id", *id}, {"text", text},          {"list", "backlog"},    {"added", now()},
                        {"by", by},  {"notes", QJsonArray()}, {"words", QJsonArray()}};
        if (line.flags.contains("--for") && !flag("--for").isEmpty()) {
            if (const auto bad = checkRepo(store.scope(), flag("--for")))
                return bad;
            row.insert("repo", flag("--for"));
        }
        store.items().append(row);
        return std::nullopt;
    }

    const QString idText = line.operands.at(0);
    const auto id = rowId(idText);
    const int at = id ? store.find(*id) : -1;
    if (at < 0)
        return QStringLiteral("No item #%1.").arg(idText);
    QJsonObject row = store.items().at(at).toObject();
    const QString list = listOf(row);
    const QString n = "#" + QString::number(*id);

    std::optional<qint64> estimate;
    if (line.flags.contains("--estimate")) {
        estimate = minutesOf(flag("--estimate"));
        if (!estimate)
            return QStringLiteral("An estimate is minutes or hours, like 30m or 2h, not \"%1\".")
                .arg(flag("--estimate"));
    }
    std::optional<QString> to;
    if (line.flags.contains("--to")) {
        to = flag("--to");
        if (*to != QLatin1String("now") && *to != QLatin1String("detours"))
            return QStringLiteral("Items go to now or detours, not \"%1\".").arg(*to);
    }

    if (verb == QLatin1String("accept")) {
        if (list != QLatin1String("backlog"))
            return QStringLiteral("%1 is not in the backlog.").arg(n);
        row.insert("list", *to);
        row.insert("accepted", now());
        if (estimate)
            row.insert("estimate", *estimate);
    } else if (verb == QLatin1String("estimate")) {
        if (estimate)
            row.insert("estimate", *estimate);
        else
            row.remove("estimate");
    } else if (verb == QLatin1String("retag")) {
        if (const auto bad = checkRepo(store.scope(), flag("--for")))
            return bad;
        row.insert("repo", flag("--for"));
    } else if (verb == QLatin1String("drop")) {
        const QString reason = flag("--why").trimmed();
        if (reason.isEmpty())
            return QStringLiteral("Say why %1 is dropped.").arg(n);
        if (list == QLatin1String("dropped"))
            return QStringLiteral("%1 is already dropped.").arg(n);
        row.insert("list", "dropped");
        row.insert("why", reason);
    } else if (verb == QLatin1String("move")) {
        if (!accepted(row))
            return QStringLiteral("Only items in now or detours move between them; %1 is in %2.").arg(n, list);
        row.insert("list", *to);
    } else if (verb == QLatin1String("reopen")) {
        if (list != QLatin1String("done") && list != QLatin1String("dropped"))
            return QStringLiteral("%1 is neither done nor dropped.").arg(n);
        row.insert("list", "now");
        row.remove("finished");
    } else if (verb == QLatin1String("start")) {
        if (!accepted(row))
            return QStringLiteral("Accept %1 into now or detours before starting it.").arg(n);
        if (row.contains("started"))
            return QStringLiteral("%1 is already started.").arg(n);
        row.insert("started", now());
    } else if (verb == QLatin1String("done")) {
        if (!accepted(row))
            return QStringLiteral("Only items in now or detours can be done; %1 is in %2.").arg(n, list);
        row.insert("list", "done");
        row.insert("finished", now());
    } else if (verb == QLatin1String("note")) {
        const QString text = line.operands.at(1).trimmed();
        if (text.isEmpty())
            return QStringLiteral("The note is empty.");
        QJsonArray notes = row.value("notes").toArray();
        notes.append(QJsonObject{{"at", now()}, {"by", by}, {"text", text}});
        row.insert("notes", notes);
    } else { // edit, reword
        const QString title = line.operands.at(1).trimmed();
        if (title.isEmpty())
            return QStringLiteral("%1 needs a title.").arg(n);
        if (verb == QLatin1String("reword") && title != row.value("text").toString()) {
            QJsonArray words = row.value("words").toArray();
            words.append(row.value("text"));
            row.insert("words", words);
        }
        row.insert("text", title);
        if (line.flags.contains("--about"))
            setOrClear(row, "about", flag("--about"));
    }
    store.items()[at] = row;
    return std::nullopt;
}

} // namespace

int checklistCommand(const QStringList& args)
{
    QString why;
    const auto line = parseLine(args, &why);
    if (!line)
        return sayNo(2, why);
    if (line->help) {
        std::fputs(checklistHelp, stdout);
        std::fflush(stdout);
        return 0;
    }
    const auto verb = verbs().constFind(line->verb);
    if (verb == verbs().constEnd())
        return sayNo(2, QStringLiteral("The checklist has no verb \"%1\".").arg(line->verb));
    if (line->operands.size() != verb->operands)
        return sayNo(2, QStringLiteral("%1 takes %2.")
                            .arg(line->verb, verb->operands == 0   ? QStringLiteral("nothing after it")
                                             : verb->operands == 1 ? QStringLiteral("one word after it")
                                                                   : QStringLiteral("two words after it")));
    for (auto it = line->flags.constBegin(); it != line->flags.constEnd(); ++it) {
        const QString& name = it.key();
        const bool everywhere
            = name == QLatin1String("--by") || name == QLatin1String("--mission") || name == QLatin1String("--repo");
        if (!everywhere && !verb->flags.contains(name))
            return sayNo(2, QStringLiteral("%1 does not take %2.").arg(line->verb, name));
    }
    for (const QString& name : verb->required) {
        if (!line->flags.contains(name))
            return sayNo(2, QStringLiteral("%1 needs %2.").arg(line->verb, name));
    }
    const QString by = line->flags.value(QStringLiteral("--by"));
    if (by.trimmed().isEmpty())
        return sayNo(2, QStringLiteral("The checklist needs --by and who is acting."));

    const DataHome home = DataHome::fromEnvironment();
    std::optional<ChecklistScope> scope;
    const bool mission = line->flags.contains(QStringLiteral("--mission"));
    const bool repo = line->flags.contains(QStringLiteral("--repo"));
    if (mission && repo)
        return sayNo(2, QStringLiteral("Give --mission or --repo, not both."));
    if (mission) {
        // A board only for a mission there is: a mistyped name would otherwise keep a board
        // nobody ever sees.
        const QString name = line->flags.value(QStringLiteral("--mission"));
        if (!name.isEmpty() && !loadAgent(home, name))
            return sayNo(1, QStringLiteral("There is no mission named \"%1\".").arg(name));
        scope = ChecklistScope::forMission(home, name, &why);
    } else if (repo)
        scope = ChecklistScope::forRepo(home, line->flags.value(QStringLiteral("--repo")), &why);
    else
        why = QStringLiteral("No repository or mission given.");
    if (!scope)
        return sayNo(1, why);

    ChecklistStore store(*scope);
    const QString unreadable = QStringLiteral("This board's checklist file cannot be read; it is left as it is.");
    if (!verb->changes) {
        if (!store.read())
            return sayNo(1, unreadable);
        return show(store, line->json);
    }
    if (!store.lock())
        return sayNo(1, QStringLiteral("The checklist is busy; try again in a moment."));
    if (!store.read())
        return sayNo(1, unreadable);
    if (const auto refused = change(store, *line, by.trimmed()))
        return sayNo(1, *refused);
    // Written before the exit: the app reads the board again as soon as this process ends.
    if (!store.write())
        return sayNo(1, QStringLiteral("The checklist could not be saved."));
    return 0;
}

} // namespace engine

/*
 * Builds one JSON document of the slash commands, skills and key bindings a Claude Code user has,
 * from the lists shipped with the engine or their cached copy plus what the user's and projects'
 * folders hold. The lists come from builtIns, which takes whichever checked copy is newer; refresh
 * rewrites the cached one. They are then handed to document, which appends the command files and
 * skills it finds on disk and lays keybindings.json over the built-in actions. Keys are compared
 * in the form normalKey gives and turned into display text at the end, so they must be normalized
 * before merge sees them. What is left out of the command lists by a bound or a link check is told
 * in a shared list of notes.
 */
#include "claude_code_lists.h"

#include "data_home.h"
#include "files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>
#include <QPair>
#include <algorithm>
#include <limits>

namespace engine {

// Without the variable the state file stands beside the config folder, with it inside: for a home
// of /home/u the pair is /home/u/.claude and /home/u/.claude.json, while a variable of /cfg gives
// /cfg and /cfg/.claude.json. A variable set to an empty text counts as unset.
ClaudeSetup ClaudeSetup::fromEnvironment(const DataHome& home)
{
    const QString own = QProcessEnvironment::systemEnvironment().value(QStringLiteral("CLAUDE_CONFIG_DIR"));
    ClaudeSetup s;
    s.config = own.isEmpty() ? home.userHome + "/.claude" : own;
    s.stateFile = own.isEmpty() ? home.userHome + "/.claude.json" : own + "/.claude.json";
    return s;
}

namespace ClaudeCodeLists {

namespace {

// A missing key reads as an undefined value, which is no string, so this also refuses list entries
// that are not objects: toObject() turns those into an empty object.
bool strings(const QJsonObject& o, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (!o.value(QLatin1String(k)).isString())
            return false;
    return true;
}

// The lists hold every record the app requires whole, so a broken file is refused as a whole
// rather than printed half.
std::optional<QJsonObject> readLists(const QString& path, QString* why)
{
    const auto bytes = readBytes(path);
    if (!bytes) {
        *why = path + " cannot be read";
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    const QJsonObject o = doc.object();
    // Sets the reason and hands back the empty result in one step, so each check below can refuse
    // with a single return.
    auto bad = [&](const QString& what) {
        *why = path + ": " + what;
        return std::nullopt;
    };
    // A file holding a JSON array parses without an error but is still no object, so the parser's
    // text is used only when there is one.
    if (!doc.isObject())
        return bad(error.error == QJsonParseError::NoError ? QStringLiteral("not an object") : error.errorString());
    // builtIns compares the two copies by this text, so a copy without it could not be ranked.
    if (!o.value(QLatin1String("fetched")).isString())
        return bad(QStringLiteral("no \"fetched\" text"));
    // toArray() gives an empty array for a missing or mistyped list; without this check such a
    // file would pass as one with nothing in it.
    for (const char* list : {"commands", "actions", "quick"})
        if (!o.value(QLatin1String(list)).isArray())
            return bad(QStringLiteral("no \"%1\" list").arg(QLatin1String(list)));
    for (const QJsonValue& v : o.value(QLatin1String("commands")).toArray())
        if (!strings(v.toObject(), {"name", "usage", "what"}))
            return bad(QStringLiteral("a command without name, usage and what"));
    for (const QJsonValue& v : o.value(QLatin1String("actions")).toArray()) {
        const QJsonObject a = v.toObject();
        if (!strings(a, {"group", "action", "what"}) || !a.value(QLatin1String("keys")).isArray())
            return bad(QStringLiteral("an action without group, action, keys and what"));
        // document calls toString() on these, which turns a number into an empty text and would
        // leave a blank key on the action.
        for (const QJsonValue& k : a.value(QLatin1String("keys")).toArray())
            if (!k.isString())
                return bad(
                    QStringLiteral("a key of %1 is not a text").arg(a.value(QLatin1String("action")).toString()));
    }
    for (const QJsonValue& v : o.value(QLatin1String("quick")).toArray())
        if (!strings(v.toObject(), {"keys", "what"}))
            return bad(QStringLiteral("a quick key without keys and what"));
    return o;
}

// Takes off one pair of equal quotes: "a b" in double quotes becomes a b, while a text opening
// with one kind and ending with the other stays whole. The length check keeps a lone quote mark
// from counting as both ends.
QString unquoted(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && (v.startsWith(u'"') || v.startsWith(u'\'')) && v.endsWith(v.at(0)))
        v = v.mid(1, v.size() - 2);
    return v;
}

struct CommandFile {
    QMap<QString, QString> front; // the front matter's "key: value" lines
    QString firstLine;            // the body's first line with words, without heading marks
};

// Reads only simple one-line "key: value" pairs, not full YAML. When readText gives nothing the
// result is empty, and the command is still listed, with an empty "what".
CommandFile readCommandFile(const QString& path)
{
    CommandFile f;
    const QString text = readText(path).value_or(QString());
    // Splitting at the line feed is enough for Windows line ends too, since each line is trimmed
    // before use.
    QStringList lines = text.split(u'\n');
    qsizetype body = 0;
    if (!lines.isEmpty() && lines.first().trimmed() == QLatin1String("---")) {
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            if (line == QLatin1String("---")) {
                // The body starts after the closing marks, so front matter lines cannot become the
                // first line.
                body = i + 1;
                break;
            }
            const qsizetype colon = line.indexOf(u':');
            // The first colon separates, so "description: a: b" keeps "a: b" as its value. A line
            // starting with a colon has no key and is passed over; a repeated key keeps its last
            // value.
            if (colon > 0)
                f.front.insert(line.left(colon).trimmed(), unquoted(line.mid(colon + 1)));
        }
    }
    for (qsizetype i = body; i < lines.size(); ++i) {
        QString line = lines.at(i).trimmed();
        // Trimming inside the loop also handles marks set apart by blanks: "## # Title" becomes
        // "Title". A line of nothing but marks ends up empty, and the search goes on to the next.
        while (line.startsWith(u'#'))
            line = line.mid(1).trimmed();
        if (!line.isEmpty()) {
            f.firstLine = line.left(200);
            break;
        }
    }
    return f;
}

// The usage is the name plus the argument hint: "/fix" with the hint "[file]" gives "/fix [file]".
// The front matter's description wins over the body's first line.
QJsonObject commandRecord(const QString& name, const QString& kind, const CommandFile& f)
{
    const QString hint = f.front.value(QStringLiteral("argument-hint"));
    const QString description = f.front.value(QStringLiteral("description"));
    return {{QStringLiteral("name"), name},
            {QStringLiteral("usage"), hint.isEmpty() ? name : name + u' ' + hint},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("what"), description.isEmpty() ? f.firstLine : description}};
}

// How far a command folder is followed. Commands sit a few folders deep at most; a folder that
// leads somewhere huge must not walk the disk.
constexpr int kCommandDepth = 8;
// Counts whatever the walk looks at, folders and unrelated files included, so a huge tree without
// a single command is bounded as well.
constexpr int kCommandEntries = 10'000;
// Counts the commands kept per command folder; ownCommands also uses it as the bound on skill
// folders.
constexpr int kCommandFiles = 1'000;
// Claude Code keeps its whole record of projects in one file, which grows with their history.
constexpr qint64 kStateLimit = 64 << 20;

// `path` resolved lies in `root` (already resolved); an empty root holds everything.
bool resolvesWithin(const QString& path, const QString& root)
{
    if (root.isEmpty())
        return true;
    // Resolving follows links and gives an empty text for a path that does not exist, so a
    // dangling link is refused here.
    const QString real = QFileInfo(path).canonicalFilePath();
    // The added slash makes the match end at a folder boundary: with a root of /w/app, /w/app/x
    // lies inside but /w/app2/x does not.
    return !real.isEmpty() && (real == root || real.startsWith(root + u'/'));
}

// One command folder's walk: it never enters a linked folder, takes nothing that resolves out
// of `root`, and stops at the bounds above.
struct CommandWalk {
    QString root;
    // Shared by all levels of the recursion, so the bound holds for the whole tree and not for
    // each folder.
    int entries = 0;
    // Set when a bound stopped the walk; ownCommands turns it into a note, so a shortened list is
    // never passed off as whole.
    bool cut = false;
    QMap<QString, QString> files; // the command's name -> its file

    // The prefix carries the folders passed so far: commands/db/reset.md is reached with the
    // prefix "db:" and becomes "/db:reset". The depth is 0 in the command folder itself, and a
    // folder at depth 8 is still listed but its subfolders are not entered.
    void walk(const QString& folder, const QString& prefix, int depth)
    {
        const QFileInfoList list
            = QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : list) {
            // A nested call that hits a bound returns only from itself; this makes each caller's
            // loop stop as well.
            if (cut)
                return;
            if (++entries > kCommandEntries) {
                cut = true;
                return;
            }
            if (entry.isDir()) {
                // isDir() is true for a link to a folder too, so the link has to be tested here.
                // Following it could lead in a circle or out of the root.
                if (!entry.isSymLink() && depth < kCommandDepth)
                    walk(entry.filePath(), prefix + entry.fileName() + u':', depth + 1);
                continue;
            }
            QString name = entry.fileName();
            // Only links need resolving: the starting folder was checked by ownCommands and no
            // linked folder is entered, so a plain file met here lies within the root.
            if (!name.endsWith(QLatin1String(".md"), Qt::CaseInsensitive) || !entry.isFile()
                || (entry.isSymLink() && !resolvesWithin(entry.filePath(), root)))
                continue;
            // Tested after the filters, so exactly 1000 commands followed by other files do not
            // count as cut; a further command does.
            if (files.size() >= kCommandFiles) {
                cut = true;
                return;
            }
            // Removes ".md" in whatever case it was written.
            name.chop(3);
            files.insert(u'/' + prefix + name, entry.filePath());
        }
    }
};

// The command files under <dir>/commands (a file in a subfolder is "/folder:name") and the
// skills under <dir>/skills, each sorted by name. With a `root` (a project's own folder), what
// resolves out of it is left out, with a note.
void ownCommands(const QString& dir, const QString& commandKind, const QString& skillKind, const QString& root,
                 QJsonArray& out, QStringList& notes)
{
    const QString base = dir + "/commands";
    if (QFileInfo(base).isDir()) {
        CommandWalk w{root, 0, false, {}};
        // The base itself may be a link, which the walk would not notice, as it tests just the
        // entries below it.
        if (resolvesWithin(base, root))
            w.walk(base, QString(), 0);
        else
            notes << base + QStringLiteral(" leads out of ") + root + QStringLiteral(": its commands are left out");
        for (auto it = w.files.constBegin(); it != w.files.constEnd(); ++it)
            out.append(commandRecord(it.key(), commandKind, readCommandFile(it.value())));
        if (w.cut)
            notes << base
                         + QStringLiteral(" holds more than %1 entries or %2 commands: the rest are left out")
                               .arg(kCommandEntries)
                               .arg(kCommandFiles);
    }

    const QString skillBase = dir + "/skills";
    if (!QFileInfo(skillBase).isDir())
        return;
    if (!resolvesWithin(skillBase, root)) {
        notes << skillBase + QStringLiteral(" leads out of ") + root + QStringLiteral(": its skills are left out");
        return;
    }
    // Keyed by the name shown, which the front matter may set apart from the folder's. Two folders
    // claiming one name give one record, that of the later folder, and the map's order sorts the
    // output.
    QMap<QString, QJsonObject> skills;
    const QDir skillDir(skillBase);
    const QStringList subs = skillDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The bound applies to subfolders before they are looked into, so those without a SKILL.md use
    // it up too.
    for (const QString& sub : subs.mid(0, kCommandFiles)) {
        const QString file = skillDir.filePath(sub) + "/SKILL.md";
        // Unlike in the command walk, a linked skill folder is accepted here, as long as the file
        // it leads to resolves within the root.
        if (!QFileInfo(file).isFile() || !resolvesWithin(file, root))
            continue;
        const CommandFile f = readCommandFile(file);
        const QString own = f.front.value(QStringLiteral("name"));
        const QString name = u'/' + (own.isEmpty() ? sub : own);
        skills.insert(name, commandRecord(name, skillKind, f));
    }
    if (subs.size() > kCommandFiles)
        notes << skillBase + QStringLiteral(" holds more than %1 skills: the rest are left out").arg(kCommandFiles);
    for (const QJsonObject& s : std::as_const(skills))
        out.append(s);
}

// The projects Claude Code has worked in, from its own record; those whose folder is gone
// are left out. A record that cannot be read leaves them all out, with a note saying why.
QStringList projects(const ClaudeSetup& setup, QStringList& notes)
{
    QString why;
    const auto bytes = readBytes(setup.stateFile, kStateLimit, &why);
    const auto leftOut = [&](const QString& reason) {
        notes << setup.stateFile + u' ' + reason + QStringLiteral(": the projects' commands are left out");
        return QStringList();
    };
    // With no reason given there is nothing to tell the user, so the projects are left out without
    // a note.
    if (!bytes)
        return why.isEmpty() ? QStringList() : leftOut(why);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (!doc.isObject())
        return leftOut(QStringLiteral("does not read as a JSON object"));
    QStringList out;
    // The record's "projects" object has folder paths as its keys; the values are not used. If it
    // is missing, the result is an empty list and no note.
    const QJsonObject known = doc.object().value(QLatin1String("projects")).toObject();
    for (auto it = known.begin(); it != known.end(); ++it)
        if (QDir::isAbsolutePath(it.key()) && QFileInfo(it.key()).isDir())
            out << QDir::cleanPath(it.key());
    // Paths were cleaned before this, so "/w/app/" and "/w/app" are now equal and one of them
    // goes.
    out.sort();
    out.removeDuplicates();
    return out;
}

// One row of the key list. The group doubles as the context that keybindings.json names, and
// custom marks a row the user's file gave a key or took one from.
struct Action {
    QString group, action, what;
    QStringList keys; // normal forms
    bool custom = false;
};

// The user's bindings over the built-in ones: in a context, a key given to an action is taken
// from whatever action had it there, and a key set to null is taken from every action; an
// action the built-in list does not name is added. False when the file is not a bindings file,
// which is then left out whole. Keys and actions are found through tables, so the merge costs
// the file's length: searching the actions per binding took minutes for 150 000 bindings.
bool merge(const QString& path, QList<Action>& actions)
{
    // Both refusals come before the first change to the actions, so on false the caller still has
    // the built-in ones untouched.
    const auto bytes = readBytes(path);
    if (!bytes)
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject() || !doc.object().value(QLatin1String("bindings")).isArray())
        return false;
    using InContext = QPair<QString, QString>; // (context, key) or (context, action)
    // The action is held by its index because new actions are appended during the merge, which may
    // move the list's storage; an index stays right, as nothing is removed.
    struct Held {
        qsizetype action;
        qint64 order; // where the key stands among its action's keys
    };
    // A key maps to a list since the built-in actions may share one within a context; a binding
    // then takes it from all of them.
    QHash<InContext, QList<Held>> holders;
    QHash<InContext, qsizetype> byName;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const Action& a = actions.at(i);
        // If a context names an action twice, the first row is the one that receives the user's
        // keys.
        if (!byName.contains({a.group, a.action}))
            byName.insert({a.group, a.action}, i);
        for (qsizetype k = 0; k < a.keys.size(); ++k)
            holders[{a.group, a.keys.at(k)}].append({i, k});
    }
    qint64 next = std::numeric_limits<int>::max(); // a key given now comes after the built-in ones
    for (const QJsonValue& block : doc.object().value(QLatin1String("bindings")).toArray()) {
        const QJsonObject b = block.toObject();
        const QString context = b.value(QLatin1String("context")).toString();
        const QJsonObject map = b.value(QLatin1String("bindings")).toObject();
        if (context.isEmpty())
            continue;
        // A QJsonObject is walked in sorted key order, not in the file's. If two spellings in one
        // block mean the same key, the later in that order wins: "cmd+k" and "command+k" both
        // become "meta+k", and the action of "command+k" gets it.
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QString key = normalKey(it.key());
            if (key.isEmpty() || !(it.value().isString() || it.value().isNull()))
                continue;
            // This reference points into the table, so nothing may be inserted into holders until
            // the end of this round.
            QList<Held>& had = holders[{context, key}];
            // An action that loses a key is marked as changed too, even if no key is given to it.
            for (const Held& h : std::as_const(had))
                actions[h.action].custom = true;
            // The empty entry stays in the table after a null, so a later block can still give the
            // key out again.
            had.clear();
            if (it.value().isNull())
                continue;
            const QString name = it.value().toString();
            auto found = byName.constFind({context, name});
            // The new row is entered in byName at once, so a second key for the same unknown
            // action joins it instead of adding another row. Its "what" stays empty.
            if (found == byName.constEnd()) {
                actions.append({context, name, QString(), {}, false});
                found = byName.insert({context, name}, actions.size() - 1);
            }
            had.append({*found, next++});
            actions[*found].custom = true;
        }
    }
    // Each action's keys again, in the order they came.
    QList<QList<std::pair<qint64, QString>>> keys(actions.size());
    // A hash is walked in no fixed order, so each key is collected with its rank and sorted below.
    for (auto it = holders.constBegin(); it != holders.constEnd(); ++it)
        for (const Held& h : it.value())
            keys[h.action].append({h.order, it.key().second});
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // Say action A has "escape" and "ctrl+c", and the user gives "esc" to B and "ctrl+k" to A.
        // A loses "escape", keeps "ctrl+c" with rank 1 and gains "ctrl+k" with rank 2147483647, so
        // its keys read "ctrl+c", "ctrl+k".
        std::sort(keys[i].begin(), keys[i].end());
        actions[i].keys.clear();
        for (const auto& k : std::as_const(keys[i]))
            actions[i].keys.append(k.second);
    }
    return true;
}

// Joins the display forms: "ctrl+c" and "escape" give "Ctrl+C, Esc". An action without keys,
// whether built in that way or stripped by the user, still gets a text.
QString shownKeys(const QStringList& keys)
{
    if (keys.isEmpty())
        return QStringLiteral("(unbound)");
    QStringList shown;
    for (const QString& k : keys)
        shown << shownKey(k);
    return shown.join(QStringLiteral(", "));
}

} // namespace

QString shippedPath(const DataHome& home) { return home.engineRoot + "/claude-code/lists.json"; }
QString cachePath(const DataHome& home) { return home.home + "/cache/claude-code-lists.json"; }

// A cached copy that fails its checks is passed over silently. The reason is set only when neither
// copy is usable, and is then the shipped one's. The "fetched" values are compared as texts, so
// their order is one of time only if both are written in the same sortable form.
std::optional<QJsonObject> builtIns(const DataHome& home, QString* why)
{
    QString shippedWhy, cacheWhy;
    const auto shipped = readLists(shippedPath(home), &shippedWhy);
    const auto cached = readLists(cachePath(home), &cacheWhy);
    // A newer engine brings newer lists than an old refresh kept.
    if (cached
        && (!shipped
            || cached->value(QLatin1String("fetched")).toString()
                   >= shipped->value(QLatin1String("fetched")).toString()))
        return cached;
    if (shipped)
        return shipped;
    *why = shippedWhy;
    return std::nullopt;
}

// Makes the cache from the shipped file and fetches nothing. "fetched" is kept as it was, so
// straight after this the two copies tie and builtIns picks the cached one, which carries the
// "refreshed" time.
bool refresh(const DataHome& home, QString* why)
{
    auto lists = readLists(shippedPath(home), why);
    if (!lists)
        return false;
    lists->insert(QStringLiteral("refreshed"), QDateTime::currentDateTime().toString(Qt::ISODate));
    QDir().mkpath(home.home + "/cache");
    if (!writeAtomic(cachePath(home), QJsonDocument(*lists).toJson(QJsonDocument::Indented))) {
        *why = cachePath(home) + " cannot be written";
        return false;
    }
    return true;
}

// Expects lists that passed readLists; a missing part would come out empty rather than as an
// error. Commands are listed as built-in ones, then the user's, then each project's. Names are not
// made unique across these sources; "kind" tells them apart.
QJsonObject document(const QJsonObject& lists, const ClaudeSetup& setup)
{
    QJsonArray commands;
    for (const QJsonValue& v : lists.value(QLatin1String("commands")).toArray()) {
        const QJsonObject c = v.toObject();
        commands.append(QJsonObject{{QStringLiteral("name"), c.value(QLatin1String("name"))},
                                    {QStringLiteral("usage"), c.value(QLatin1String("usage"))},
                                    {QStringLiteral("kind"), QStringLiteral("built-in")},
                                    {QStringLiteral("what"), c.value(QLatin1String("what"))}});
    }
    QStringList notes;
    // The user's own folder may well link elsewhere (a folder of dotfiles); a project's is read
    // only within the project.
    ownCommands(setup.config, QStringLiteral("your command"), QStringLiteral("your skill"), QString(), commands, notes);
    for (const QString& project : projects(setup, notes)) {
        const QString kind = QStringLiteral("project %1").arg(QFileInfo(project).fileName());
        // resolvesWithin compares against resolved paths, so a project reached through a link
        // needs its resolved folder as the root, or its own files would seem to lie outside.
        const QString root = QFileInfo(project).canonicalFilePath();
        // An empty root means "everything is allowed" to resolvesWithin. A project folder that
        // vanished since it was listed must therefore be skipped, not passed on.
        if (root.isEmpty())
            continue;
        ownCommands(project + "/.claude", kind + QStringLiteral(" command"), kind + QStringLiteral(" skill"), root,
                    commands, notes);
    }

    QList<Action> actions;
    for (const QJsonValue& v : lists.value(QLatin1String("actions")).toArray()) {
        const QJsonObject a = v.toObject();
        Action action{a.value(QLatin1String("group")).toString(),
                      a.value(QLatin1String("action")).toString(),
                      a.value(QLatin1String("what")).toString(),
                      {},
                      false};
        // merge looks keys up by exact text, so a built-in "esc" has to become "escape" here for
        // the user's "Escape" to find it.
        for (const QJsonValue& k : a.value(QLatin1String("keys")).toArray())
            action.keys << normalKey(k.toString());
        actions << action;
    }
    // Runs before the rows are written out, since it may change their keys and add rows. The
    // result goes into the document as "keybindings", which is false as well when there is no such
    // file.
    const bool merged = merge(setup.config + "/keybindings.json", actions);
    QJsonArray actionList;
    for (const Action& a : std::as_const(actions)) {
        QJsonObject o{{QStringLiteral("group"), a.group},
                      {QStringLiteral("action"), a.action},
                      {QStringLiteral("keys"), shownKeys(a.keys)},
                      {QStringLiteral("what"), a.what}};
        if (a.custom)
            o.insert(QStringLiteral("custom"), true);
        actionList.append(o);
    }

    QJsonArray quick;
    for (const QJsonValue& v : lists.value(QLatin1String("quick")).toArray())
        quick.append(QJsonObject{{QStringLiteral("keys"), v.toObject().value(QLatin1String("keys"))},
                                 {QStringLiteral("what"), v.toObject().value(QLatin1String("what"))}});

    QJsonObject out{{QStringLiteral("fetched"), lists.value(QLatin1String("fetched")).toString()},
                    {QStringLiteral("keybindings"), merged},
                    {QStringLiteral("commands"), commands},
                    {QStringLiteral("actions"), actionList},
                    {QStringLiteral("quick"), quick}};
    // The "notes" member is there only when something was left out, so readers must cope without
    // it.
    if (!notes.isEmpty())
        out.insert(QStringLiteral("notes"), QJsonArray::fromStringList(notes));
    return out;
}

// Lowercases, splits a chord at blanks into strokes, and replaces aliases part by part: "Ctrl+K
// Esc" becomes "ctrl+k escape". The order of modifiers is kept, so "shift+ctrl+a" and
// "ctrl+shift+a" remain different keys. A blank text gives an empty one, which merge skips.
QString normalKey(const QString& key)
{
    // Looked up after lowercasing, so an alias added here must be in lower case.
    static const QHash<QString, QString> aliases{
        {QStringLiteral("esc"), QStringLiteral("escape")},  {QStringLiteral("return"), QStringLiteral("enter")},
        {QStringLiteral("opt"), QStringLiteral("alt")},     {QStringLiteral("option"), QStringLiteral("alt")},
        {QStringLiteral("cmd"), QStringLiteral("meta")},    {QStringLiteral("command"), QStringLiteral("meta")},
        {QStringLiteral("control"), QStringLiteral("ctrl")}};
    QStringList chord;
    for (const QString& stroke : key.toLower().split(u' ', Qt::SkipEmptyParts)) {
        // "+" alone, or as the last part of "ctrl++", is the plus key itself.
        QStringList parts = stroke.split(u'+');
        QStringList keys;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // "ctrl++" splits into "ctrl", "" and "": the middle part is dropped and the last
            // becomes "+", giving "ctrl++" again. A normal form thus passes through unchanged,
            // which shownKey relies on.
            if (parts.at(i).isEmpty()) {
                if (i == parts.size() - 1)
                    keys << QStringLiteral("+");
                continue;
            }
            keys << aliases.value(parts.at(i), parts.at(i));
        }
        if (!keys.isEmpty())
            chord << keys.join(u'+');
    }
    return chord.join(u' ');
}

// Normalizes first, so the table needs only the normal names. "alt+p" and "meta+p" are separate
// keys to merge but are both shown as "Alt+P".
QString shownKey(const QString& key)
{
    static const QHash<QString, QString> names{{QStringLiteral("ctrl"), QStringLiteral("Ctrl")},
                                               {QStringLiteral("shift"), QStringLiteral("Shift")},
                                               {QStringLiteral("alt"), QStringLiteral("Alt")},
                                               // Claude Code's meta is the terminal's: Alt here.
                                               {QStringLiteral("meta"), QStringLiteral("Alt")},
                                               {QStringLiteral("escape"), QStringLiteral("Esc")},
                                               {QStringLiteral("enter"), QStringLiteral("Enter")},
                                               {QStringLiteral("tab"), QStringLiteral("Tab")},
                                               {QStringLiteral("space"), QStringLiteral("Space")},
                                               {QStringLiteral("up"), QStringLiteral("Up")},
                                               {QStringLiteral("down"), QStringLiteral("Down")},
                                               {QStringLiteral("left"), QStringLiteral("Left")},
                                               {QStringLiteral("right"), QStringLiteral("Right")},
                                               {QStringLiteral("backspace"), QStringLiteral("Backspace")},
                                               {QStringLiteral("delete"), QStringLiteral("Delete")}};
    QStringList chord;
    for (const QString& stroke : normalKey(key).split(u' ', Qt::SkipEmptyParts)) {
        QStringList shown;
        // In "ctrl++" the two empty parts stay empty below, and joining them gives "Ctrl++".
        const QStringList parts = stroke == QLatin1String("+") ? QStringList{stroke} : stroke.split(u'+');
        for (const QString& p : parts)
            shown << names.value(p, p.size() == 1 ? p.toUpper() : p.left(1).toUpper() + p.mid(1));
        chord << shown.join(u'+');
    }
    return chord.join(u' ');
}

} // namespace ClaudeCodeLists
} // namespace engine

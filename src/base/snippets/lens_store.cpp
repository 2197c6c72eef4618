/*
 * Finds the snippet sets and their files, and settles which snippet each name stands for.
 * folderOf() maps a set to its folder, LensListing supplies that folder's cached entries, and
 * lenses() turns them into snippets. activeTable() merges the sets that are on into one map, which
 * active() copies and summary() searches. The merged tables sit in one process-wide map without a
 * lock, so they need the main thread, as the listings do. Snippet text is read from disk on
 * demand.
 */
#include "base/snippets/lens_store.h"

#include "base/foundation/plain_order.h"
#include "base/foundation/setting.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"
#include "base/snippets/lens_file.h"
#include "base/snippets/lens_listing.h"
#include "base/snippets/snippets_settings.h"
#include "platform/desktop.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const Setting<QStringList>& offSetsSetting = snippets_settings::offSets;

platform::Defaults& defaultsOf(const LensStore::Env& env)
{
    return env.defaults ? *env.defaults : platform::Desktop::current().standardDefaults();
}

bool isMark(char32_t c)
{
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

} // namespace

namespace {

// Keyed by built-in folder and user root, so stores over the same two folders share a table.
// Inserting another key can move the entries: a reference from activeTable() must not be held
// across a call for other folders.
QHash<QString, LensStore::ActiveTable>& activeTables()
{
    static QHash<QString, LensStore::ActiveTable> c;
    return c;
}

} // namespace

LensStore::LensStore(QString folder) : LensStore(std::move(folder), Env{}) {}

LensStore::LensStore(QString folder, Env env) : folder_(std::move(folder)), env_(std::move(env))
{
    if (env_.userRoot.isEmpty())
        env_.userRoot = processUserRoot();
    if (!env_.log)
        env_.log = [](const QString& line) { Log::line(line); };
}

QString LensStore::processUserRoot()
{
    // Read once per process; a later change of the value is not seen until a restart.
    static const QString root = Zephle::read(QStringLiteral("lenses"));
    return root;
}

QString LensStore::builtInFolder(const platform::Bundle& bundle)
{
    // The older key is read only when the newer one is absent, not when its path is unusable.
    std::optional<QJsonValue> key = bundle.value(QStringLiteral("CorvaneLensesPath"));
    if (!key)
        key = bundle.value(QStringLiteral("ZephleLensesPath"));
    const QString resources = bundle.resourcesPath.value_or(QString());
    if (key && key->isString()) {
        QString path = key->toString();
        // "@bundle" stands for the bundle's resources folder, as in the engine root's key.
        if (path.startsWith(QLatin1String("@bundle")) && !resources.isEmpty())
            path = resources + path.mid(7);
        // An empty or nonexistent path falls through to the default below. With resources at "/r",
        // "@bundle/x" has become "/r/x" by now, 7 being the length of "@bundle".
        if (!path.isEmpty() && QFileInfo::exists(path))
            return path;
    }
    // A bare build tree has no resources folder: then there are no built-in snippets.
    return resources.isEmpty() ? QString() : resources + QStringLiteral("/lenses");
}

LensStore LensStore::locate() { return LensStore(builtInFolder(platform::Desktop::current().bundle())); }

std::optional<QString> LensStore::setNameProblem(const QString& set)
{
    if (set.isEmpty())
        return QStringLiteral("A set needs a name.");
    if (set == QLatin1String(".") || set == QLatin1String(".."))
        return QStringLiteral("“%1” cannot name a set.").arg(set);
    if (set.contains(u'/') || set.contains(QChar(0)))
        return QStringLiteral("A set name cannot hold “/”: “%1” would lie outside the snippets folder.").arg(set);
    return std::nullopt;
}

std::optional<QString> LensStore::folderOf(const QString& set) const
{
    // The fixed names are matched before the name check, so a folder in the user root that bears
    // the built-in set's name still resolves to folder_.
    if (set == builtIn)
        return folder_;
    if (set == mine)
        return env_.userRoot;
    if (setNameProblem(set))
        return std::nullopt;
    return env_.userRoot + u'/' + set;
}

QStringList LensStore::sets() const
{
    QStringList out{mine};
    out += LensListing::of(env_.userRoot)->folders;
    return out;
}

QList<Lens> LensStore::lenses(const QString& set) const
{
    QList<Lens> out;
    const std::optional<QString> dir = folderOf(set);
    // No folder means a refused name; an empty one means a build without built-in snippets. Both
    // list as empty.
    if (!dir || dir->isEmpty())
        return out;
    const auto listing = LensListing::of(*dir);
    out.reserve(listing->snippets.size());
    for (const LensListing::File& f : listing->snippets)
        out.append({f.name, set, *dir + u'/' + f.fileName});
    return out;
}

QSet<QString> LensStore::offSets() const
{
    const QStringList stored = offSetsSetting.get(defaultsOf(env_));
    return QSet<QString>(stored.begin(), stored.end());
}

void LensStore::setOffSets(const QSet<QString>& sets) const
{
    // A QSet has no dependable order, and activeTable() compares the stored list element by
    // element, so it is sorted before it is stored.
    QStringList sorted(sets.begin(), sets.end());
    foundation::plainSort(sorted);
    offSetsSetting.set(defaultsOf(env_), sorted);
}

QMap<QString, Lens> LensStore::active() const { return activeTable().active; }

const LensStore::ActiveTable& LensStore::activeTable() const
{
    const QStringList off = offSetsSetting.get(defaultsOf(env_));
    const auto root = LensListing::of(env_.userRoot);
    QStringList on{mine};
    on += root->folders;
    on.removeIf([&](const QString& set) { return off.contains(set); });

    // Looking at the listings is a stat each; only a changed one costs a new table.
    QList<std::shared_ptr<const LensListing>> listings;
    // The root's own generation comes first, so an added or removed set folder is noticed even
    // while the user's own set is off.
    QList<quint64> generations{root->generation};
    QStringList dirs;
    for (const QString& set : on) {
        dirs.append(folderOf(set).value_or(QString()));
        listings.append(dirs.last().isEmpty() ? std::make_shared<const LensListing>() : LensListing::of(dirs.last()));
        generations.append(listings.last()->generation);
    }
    ActiveTable& table = activeTables()[folder_ + u'\n' + env_.userRoot];
    // Versions are handed out from 1, so 0 marks a table not built yet.
    if (table.version != 0 && table.generations == generations && table.offSets == off)
        return table;

    QMap<QString, Lens> out;
    // The first set to hold a name keeps it, unless that set is the built-in one, which gives way
    // to later entries. With "sig" in both the user's own set and "Work", the user's own wins
    // because it is listed first.
    for (qsizetype i = 0; i < on.size(); ++i) {
        const QString& set = on[i];
        const QString& dir = dirs[i];
        for (const LensListing::File& f : listings[i]->snippets) {
            auto it = out.find(f.name);
            if (it == out.end())
                out.insert(f.name, Lens{f.name, set, dir + u'/' + f.fileName});
            else if (it->group == builtIn)
                *it = Lens{f.name, set, dir + u'/' + f.fileName};
        }
    }
    // One counter serves all the tables, so no two builds carry the same version.
    static quint64 versions = 0;
    table = {off, generations, std::move(out), ++versions};
    return table;
}

void LensStore::report(const QString& problem) const { env_.log(QStringLiteral("snippets: ") + problem); }

QString LensStore::summary(const QString& name) const
{
    // The keys are lower-cased file names, so the lookup needs a lower-case name. An unknown name
    // and an unreadable file both give an empty summary.
    const QMap<QString, Lens> all = active();
    const auto it = all.constFind(name);
    return it == all.constEnd() ? QString() : read(*it).parts.summary;
}

LensRead LensStore::read(const Lens& lens) { return LensFile::read(lens.url); }

// Reduces typed text to the form snippets are named by: "My Sig!" gives "mysig". The result is
// empty when nothing usable is left. Working on whole code points keeps letters outside the 16-bit
// range intact.
QString LensStore::name(const QString& from)
{
    QString out;
    bool kept = false; // the character a combining mark would belong to was kept
    for (char32_t c : from.toLower().normalized(QString::NormalizationForm_C).toUcs4()) {
        if (QChar::isLetterOrNumber(c) || c == U'-' || c == U'_')
            kept = true;
        else if (!(kept && isMark(c))) {
            // Marks after a dropped character go with it, so they cannot attach to the letter
            // before: in "a!" followed by a combining accent, only "a" stays.
            kept = false;
            continue;
        }
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

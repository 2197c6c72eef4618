// Saving and deleting snippets and adding sets.
#include "base/foundation/atomic_file.h"
#include "base/snippets/lens_file.h"
#include "base/snippets/lens_listing.h"
#include "base/snippets/lens_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The file a snippet of canonical name `name` has in `dir`. On this case-sensitive file
// system a hand-made "Foo.md" is still the snippet "foo", so a save of "foo" writes it rather
// than leaving two files of one name side by side: the file being replaced first, then
// "foo.md", then any other spelling, else the new "foo.md".
QString fileFor(const QString& dir, const QString& name, const std::optional<Lens>& replacing)
{
    const QString exact = dir + u'/' + name + QStringLiteral(".md");
    QString variant;
    for (const LensListing::File& f : LensListing::of(dir)->snippets) {
        if (f.name != name)
            continue;
        const QString path = dir + u'/' + f.fileName;
        if (replacing && replacing->url == path)
            return path;
        if (variant.isEmpty() || path == exact)
            variant = path;
    }
    return variant.isEmpty() ? exact : variant;
}

} // namespace

LensSaved LensStore::save(const QString& name, const QString& summary, const QString& body, const QString& set,
                          const std::optional<Lens>& replacing, bool overwrite) const
{
    using S = LensSaved::Status;
    const QString canonical = LensStore::name(name);
    if (canonical.isEmpty())
        return {S::noName, std::nullopt, QStringLiteral("A snippet needs a name with a letter, a digit, “-” or “_”.")};
    const QString target = set == builtIn ? mine : set;
    const std::optional<QString> dir = folderOf(target);
    if (!dir)
        return {S::refusedSet, std::nullopt, *setNameProblem(target)};

    const QString path = fileFor(*dir, canonical, replacing);
    const Lens saved{canonical, target, path};
    const bool itself = replacing && replacing->url == path;
    if (!overwrite && !itself && QFileInfo::exists(path))
        return {S::exists, saved,
                QStringLiteral("“%1” already has a snippet named “%2”. Replace it?").arg(target, canonical)};

    // What this save writes over or removes must have been read whole, or its text is lost: a
    // form can only show what was read.
    const LensRead replaced = replacing ? LensFile::read(replacing->url) : LensRead{};
    const LensRead present = itself ? replaced : LensFile::read(path);
    const bool removes = replacing && replacing->group != builtIn && !itself;
    const std::optional<QString> lost = !present.whole()               ? std::optional(path)
                                        : removes && !replaced.whole() ? std::optional(replacing->url)
                                                                       : std::nullopt;
    if (lost) {
        const QString problem = QStringLiteral("“%1” was not saved: %2 could not be read whole (%3), so it is left "
                                               "as it is.")
                                    .arg(canonical, *lost, present.whole() ? replaced.problem : present.problem);
        report(problem);
        return {S::unreadable, std::nullopt, problem};
    }
    const bool crlf = replaced.state == LensRead::State::read ? replaced.crlf
                                                              : present.state == LensRead::State::read && present.crlf;
    if (!foundation::makePrivateFolders(*dir)
        || !foundation::writeFileAtomically(path, LensFile::compose(canonical, summary, body, crlf))) {
        const QString problem = QStringLiteral("Could not save “%1”: %2 could not be written.").arg(canonical, path);
        report(problem);
        return {S::failed, std::nullopt, problem};
    }
    // A move: the old file goes only once the new one is in place.
    if (replacing && replacing->group != builtIn && !itself && QFileInfo::exists(replacing->url)
        && !QFile::remove(replacing->url))
        report(QStringLiteral("saved “%1”, but its old file %2 could not be removed").arg(canonical, replacing->url));
    return {S::saved, saved, {}};
}

LensOutcome LensStore::deleteLens(const Lens& lens) const
{
    if (lens.group == builtIn)
        return {};
    if (!QFile::remove(lens.url) && QFileInfo::exists(lens.url)) {
        const QString problem = QStringLiteral("Could not delete %1.").arg(lens.url);
        report(problem);
        return LensOutcome::failed(problem);
    }
    return {};
}

LensOutcome LensStore::addSet(const QString& name) const
{
    if (const std::optional<QString> problem = setNameProblem(name))
        return LensOutcome::failed(*problem);
    if (name.trimmed().isEmpty())
        return LensOutcome::failed(QStringLiteral("A set needs a name."));
    // "My lenses" is the user root itself: it is there already. A folder named "Built-in" is
    // made like any other; the sets column lists it, and its name reads the bundle's set.
    if (name == mine)
        return {};
    for (const QString& set : LensListing::of(userRoot())->folders) {
        if (set == name)
            return {};
        if (set.compare(name, Qt::CaseInsensitive) == 0)
            return LensOutcome::failed(QStringLiteral("There is already a set named “%1”.").arg(set));
    }
    if (!foundation::makePrivateFolders(userRoot() + u'/' + name)) {
        const QString problem = QStringLiteral("Could not make the set “%1”.").arg(name);
        report(problem);
        return LensOutcome::failed(problem);
    }
    return {};
}

// The built-in snippets: offered once to the user's sets, and restored on request.
#include "base/foundation/atomic_file.h"
#include "base/foundation/plain_order.h"
#include "base/snippets/lens_file.h"
#include "base/snippets/lens_listing.h"
#include "base/snippets/lens_store.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Names the target set, while the built-in folder it is filled from is spelled "fun" in lower
// case. On a case-sensitive file system the two spellings must not be swapped.
const QString funSet = QStringLiteral("Fun");

bool isDir(const QString& path) { return QFileInfo(path).isDir(); }

// Copies a built-in file into place in one step, so a reader never sees half of it and a
// failure leaves what was there.
bool copyInto(const QString& from, const QString& to)
{
    // The source is read first, so a built-in file that cannot be read leaves no new folder
    // behind.
    const std::optional<QByteArray> bytes = foundation::readFile(from);
    return bytes && foundation::makePrivateFolders(QFileInfo(to).absolutePath())
           && foundation::writeFileAtomically(to, *bytes);
}

} // namespace

QList<LensDefault> LensStore::defaults() const
{
    QList<LensDefault> out;
    if (folder_.isEmpty())
        return out;
    // "My lenses" comes before "Fun", which matters to seedDefaults: once a name is copied from
    // the first folder it counts as offered, and the same name in the second is passed over.
    const auto add = [&](const QString& dir, const QString& set) {
        for (const LensListing::File& f : LensListing::of(dir)->snippets)
            out.append({f.name, dir + u'/' + f.fileName, set});
    };
    add(folder_, mine);
    add(folder_ + QStringLiteral("/fun"), funSet);
    return out;
}

QSet<QString> LensStore::yourNames() const
{
    QSet<QString> names;
    // Sets that are off count too, or seeding would add a second copy of a default the user keeps
    // in a switched-off set.
    for (const QString& set : sets())
        for (const Lens& l : lenses(set))
            names.insert(l.name);
    return names;
}

LensSeeding LensStore::seedDefaults() const
{
    LensSeeding result;
    // Looked up before anything is copied, because copyInto makes the folders it needs and the
    // answer would then be true on a first start as well.
    const bool rootExisted = isDir(userRoot());

    QSet<QString> offered;
    const QString offeredPath = offeredFile();
    // No record is the normal first start: `offered` stays empty and each default is looked at as
    // new.
    if (QFileInfo::exists(offeredPath)) {
        const std::optional<QByteArray> bytes = foundation::readFile(offeredPath);
        const std::optional<QString> text = bytes ? LensFile::decode(*bytes) : std::nullopt;
        if (!text) {
            // Without the record, deleted defaults would come back and the record would shrink.
            result.problem = QStringLiteral("%1 cannot be read, so no default snippets were offered.").arg(offeredPath);
            report(result.problem);
            return result;
        }
        // One name a line. The record ends in a line break, so "a\nb\n" splits into "a", "b" and
        // an empty piece, which is dropped.
        for (const QString& line : text->split(u'\n'))
            if (!line.isEmpty())
                offered.insert(line);
    }

    QSet<QString> have = yourNames();
    const bool funExisted = isDir(userRoot() + u'/' + funSet);
    for (const LensDefault& d : defaults()) {
        if (offered.contains(d.name))
            continue;
        // A name the user already has is recorded as offered without a copy, so deleting that
        // snippet later does not bring the built-in one in.
        if (have.contains(d.name)) {
            offered.insert(d.name);
            continue;
        }
        // Offered only once it is in place: a copy that failed is tried again at the next start.
        const QString to = *folderOf(d.set) + u'/' + d.name + QStringLiteral(".md");
        if (!copyInto(d.url, to)) {
            report(QStringLiteral("could not add the default %1 to %2").arg(d.name, to));
            continue;
        }
        offered.insert(d.name);
        have.insert(d.name);
        result.added.append(d.name);
    }
    // "Fun" starts switched off only when this run made the user root and "Fun" in it. In a
    // library that was there before, a newly made "Fun" stays on.
    if (!rootExisted && !funExisted && isDir(userRoot() + u'/' + funSet)) {
        QSet<QString> off = offSets();
        off.insert(funSet);
        setOffSets(off);
    }

    // A QSet has no fixed order; sorting makes the same names give the same file.
    QStringList names(offered.begin(), offered.end());
    foundation::plainSort(names);
    const QString text = names.isEmpty() ? QString() : names.join(u'\n') + u'\n';
    // Needed when nothing was copied, as the user root may not exist yet.
    foundation::makePrivateFolders(userRoot());
    // A failed write does not undo the copies. At the next start yourNames() finds those still
    // there and they are recorded then.
    if (!foundation::writeFileAtomically(offeredPath, text.toUtf8()))
        report(QStringLiteral("could not write %1").arg(offeredPath));
    if (!result.added.isEmpty())
        env_.log(QStringLiteral("snippets: added the defaults ") + result.added.join(QStringLiteral(", ")));
    return result;
}

QStringList LensStore::restoreDefaults(bool replace) const
{
    // The first set in the order of sets() wins a name, so of two snippets with one name just that
    // one is compared and reset.
    QHash<QString, Lens> yours;
    for (const QString& set : sets())
        for (const Lens& l : lenses(set))
            if (!yours.contains(l.name))
                yours.insert(l.name, l);

    QStringList differ;
    for (const LensDefault& d : defaults()) {
        const auto it = yours.constFind(d.name);
        // ".defaults" is not consulted here: a default the user deleted comes back on this
        // request.
        if (it == yours.constEnd()) {
            copyInto(d.url, *folderOf(d.set) + u'/' + d.name + QStringLiteral(".md"));
            continue;
        }
        // A file not read whole is not compared, nor reset: its text would be lost unseen.
        if (const LensRead yoursRead = LensFile::read(it->url); !yoursRead.whole()) {
            report(QStringLiteral("left %1 as it is: it cannot be read whole (%2)").arg(it->url, yoursRead.problem));
            continue;
        }
        // Raw bytes are compared, so a file that differs from the built-in one in its line ends
        // alone counts as changed.
        const std::optional<QByteArray> theirs = foundation::readFile(it->url, foundation::stored::keptTextLimit);
        const std::optional<QByteArray> original = foundation::readFile(d.url, foundation::stored::keptTextLimit);
        if (theirs == original)
            continue;
        differ.append(d.name);
        // The user's file is replaced in one step and only when the built-in text is at hand.
        if (replace && original && !foundation::writeFileAtomically(it->url, *original))
            report(QStringLiteral("could not reset %1").arg(it->url));
    }
    return differ;
}

QStringList LensStore::restoreDefaultsAsking() const
{
    // The first pass adds what is missing and collects names; no text of the user's is replaced
    // before the answer.
    const QStringList differ = restoreDefaults(false);
    if (differ.isEmpty())
        return {};
    platform::Alert alert;
    alert.message
        = QStringLiteral("Also reset ") + differ.join(QStringLiteral(", ")) + QStringLiteral(" to the original?");
    alert.informative = QStringLiteral(
        "The missing default snippets are back. These you have with other text; resetting replaces your text.");
    alert.buttons = {QStringLiteral("Keep Mine"), QStringLiteral("Reset")};
    platform::Dialogs& dialogs = env_.dialogs ? *env_.dialogs : platform::Desktop::current().dialogs();
    // 1 is the place of "Reset" in `buttons`, counted from 0. Every other answer keeps the user's
    // text, so reordering the buttons means changing this number.
    if (dialogs.alert(alert) != 1)
        return {};
    // The second pass compares the files afresh, so it works on what is on disk after the answer,
    // while the names returned are those the question listed.
    restoreDefaults(true);
    return differ;
}

#include "base/snippets/lens_listing.h"

#include "base/foundation/plain_order.h"

#include <algorithm>

namespace {

// Stamps this close to now may hide a change made in the same tick of the file times.
constexpr qint64 racyWindowNs = 2'000'000'000;

struct Cached {
    std::shared_ptr<const LensListing> listing;
    bool racy = true;
};

QHash<QString, Cached>& cache()
{
    static QHash<QString, Cached> c;
    return c;
}

quint64 nextGeneration()
{
    static quint64 g = 0;
    return ++g;
}

std::shared_ptr<LensListing> read(const QByteArray& native, const foundation::FileStamp& stamp)
{
    auto l = std::make_shared<LensListing>();
    l->generation = nextGeneration();
    l->stamp = stamp;
    if (!stamp.isDir)
        return l;
    QList<std::pair<std::u32string, QString>> folders;
    for (const foundation::FolderEntry& e : foundation::typedFolderEntries(native)) {
        if (e.isDir) {
            // A folder is a set, whatever its name: "x.md" is no snippet.
            folders.append({foundation::plainKey(e.name), e.name});
            continue;
        }
        const qsizetype dot = e.name.lastIndexOf(u'.');
        // ".md" alone names nothing: its trigger would be ";" itself.
        if (dot <= 0 || QStringView(e.name).mid(dot + 1) != QLatin1String("md"))
            continue;
        const QString name = e.name.left(dot).toLower();
        l->snippets.append({name, e.name, foundation::plainKey(name)});
    }
    std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : folders)
        l->folders.append(f.second);
    std::stable_sort(l->snippets.begin(), l->snippets.end(),
                     [](const LensListing::File& a, const LensListing::File& b) { return a.key < b.key; });
    return l;
}

} // namespace

std::shared_ptr<const LensListing> LensListing::of(const QString& folder)
{
    const QByteArray native = foundation::nativePath(folder);
    const foundation::FileStamp stamp = foundation::stampOf(native);
    Cached& c = cache()[folder];
    if (c.listing && !c.racy && c.listing->stamp == stamp)
        return c.listing;
    std::shared_ptr<LensListing> fresh = read(native, stamp);
    // Read again only to be sure: the same entries keep their generation, so what was built
    // from them stays valid.
    if (c.listing && c.listing->folders == fresh->folders && c.listing->snippets == fresh->snippets)
        fresh->generation = c.listing->generation;
    c.listing = std::move(fresh);
    c.racy = stamp.racy(foundation::wallNs() - racyWindowNs);
    return c.listing;
}

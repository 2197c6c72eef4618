/*
 * Keeps pasteboard contents in memory behind a mutex, maps type names to MIME names and hands out
 * named pasteboards. The change count moves together with cleared_: a clear makes the contents
 * ours, and writes then add to them without counting until an outside change resets the flag. The
 * typed readers all work on the copy that items() returns, so they hold no lock while searching.
 */
#include "platform/pasteboard.h"

#include <QMutexLocker>

#include <algorithm>

namespace platform {

QString PasteboardType::toMime(const QString& type)
{
    if (type == string)
        return QStringLiteral("text/plain;charset=utf-8");
    if (type == png)
        return QStringLiteral("image/png");
    if (type == tiff)
        return QStringLiteral("image/tiff");
    if (type == fileURL)
        return QStringLiteral("text/uri-list");
    return {};
}

QString PasteboardType::fromMime(const QString& mime)
{
    // Plain text without a charset is accepted too, so toMime() may not give back the name that
    // came in.
    if (mime == QLatin1String("text/plain;charset=utf-8") || mime == QLatin1String("text/plain"))
        return string;
    if (mime == QLatin1String("image/png"))
        return png;
    if (mime == QLatin1String("image/tiff"))
        return tiff;
    if (mime == QLatin1String("text/uri-list"))
        return fileURL;
    return {};
}

QStringList Pasteboard::types() const
{
    QStringList out;
    for (const PasteboardItem& item : items())
        for (const auto& [type, bytes] : item)
            if (!out.contains(type))
                out << type;
    return out;
}

std::optional<QByteArray> Pasteboard::data(const QString& type) const
{
    for (const PasteboardItem& item : items())
        for (const auto& [t, bytes] : item)
            if (t == type)
                return bytes;
    return std::nullopt;
}

std::optional<QString> Pasteboard::string() const
{
    if (auto bytes = data(PasteboardType::string))
        return QString::fromUtf8(*bytes);
    return std::nullopt;
}

qint64 MemoryPasteboard::changeCount() const
{
    QMutexLocker l(&lock_);
    return count_;
}

qint64 MemoryPasteboard::clearContents()
{
    qint64 c;
    {
        QMutexLocker l(&lock_);
        items_.clear();
        cleared_ = true;
        c = ++count_;
    }
    // Called with the lock released: QMutex is not recursive, so an override that reads items()
    // would deadlock under it.
    changed();
    return c;
}

bool MemoryPasteboard::setString(const QString& text) { return setData(text.toUtf8(), PasteboardType::string); }

bool MemoryPasteboard::setData(const QByteArray& bytes, const QString& type)
{
    if (type.isEmpty())
        return false;
    {
        QMutexLocker l(&lock_);
        // This leaves cleared_ false, so without a clear each write replaces the last: from count
        // 5, two setString() calls give 7. After a clear that gives 6, both leave it at 6.
        if (!cleared_) {
            items_.clear();
            ++count_;
        }
        if (items_.isEmpty())
            items_.append(PasteboardItem{});
        PasteboardItem& item = items_.last();
        // Writing a type the item already has replaces its bytes in place, keeping the order of
        // types.
        auto it = std::find_if(item.begin(), item.end(), [&](const auto& p) { return p.first == type; });
        if (it != item.end())
            it->second = bytes;
        else
            item.append({type, bytes});
    }
    changed();
    return true;
}

bool MemoryPasteboard::writeItems(const QList<PasteboardItem>& items)
{
    {
        QMutexLocker l(&lock_);
        if (!cleared_) {
            items_.clear();
            ++count_;
        }
        items_ += items;
    }
    changed();
    return true;
}

QList<PasteboardItem> MemoryPasteboard::items() const
{
    QMutexLocker l(&lock_);
    return items_;
}

void MemoryPasteboard::replaceFromOutside(const QList<PasteboardItem>& items)
{
    QMutexLocker l(&lock_);
    items_ = items;
    ++count_;
    cleared_ = false;
}

void MemoryPasteboard::setItemsQuietly(const QList<PasteboardItem>& items)
{
    QMutexLocker l(&lock_);
    items_ = items;
}

void MemoryPasteboard::countOutsideChange()
{
    QMutexLocker l(&lock_);
    ++count_;
    // Makes our next write replace the outside contents instead of adding to them.
    cleared_ = false;
}

Pasteboard& Pasteboards::named(const QString& name)
{
    QMutexLocker l(&lock_);
    for (const auto& [n, p] : named_)
        if (n == name)
            return *p;
    // References handed out stay good as the list grows, because it moves only the shared_ptr and
    // no entry is removed.
    named_.append({name, std::make_shared<MemoryPasteboard>()});
    return *named_.last().second;
}

} // namespace platform

/*
 * Keeps the in-memory pasteboard and the system clipboard in step. A change from outside only
 * raises the count and marks the items stale; items() fetches them on the next read. changed()
 * goes the other way: it turns the first item into MIME data and sets it on QClipboard and, when
 * shared, on the Wayland selection. The flags writing_ and stale_ keep the two directions from
 * feeding each other.
 */
#include "platform/linux/clipboard_pasteboard.h"

#include "platform/linux/wayland/wayland_data_control.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace platform::lnx {

namespace {
QClipboard* clipboard()
{
    // Without a GUI application there is no clipboard, and the pasteboard works from memory alone.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}
} // namespace

ClipboardPasteboard::ClipboardPasteboard(bool shared) : shared_(shared)
{
    if (QClipboard* c = clipboard())
        connect(c, &QClipboard::dataChanged, this, &ClipboardPasteboard::outsideChange);
}

ClipboardPasteboard::~ClipboardPasteboard() = default;

bool ClipboardPasteboard::shareWithWayland(const QString& display, QString* why)
{
    // When this fails wayland_ is null, and QClipboard's changes go on being counted.
    wayland_ = WaylandDataControl::open(
        display, this, [this] { waylandChange(); }, why);
    return wayland_ != nullptr;
}

bool ClipboardPasteboard::waylandHoldsOurs() const { return wayland_ && wayland_->holds(); }

void ClipboardPasteboard::outsideChange()
{
    QClipboard* c = clipboard();
    // Our own write comes back as a change too; it was counted when it was made. With the
    // Wayland selection shared, its changes are the ones counted.
    if (writing_ || (c && c->ownsClipboard()) || wayland_)
        return;
    countOutsideChange();
    stale_ = true;
}

void ClipboardPasteboard::waylandChange()
{
    countOutsideChange();
    stale_ = true;
}

QList<PasteboardItem> ClipboardPasteboard::items() const
{
    if (stale_) {
        // One outside change costs one read: later calls answer from the items kept in memory.
        stale_ = false;
        PasteboardItem item;
        if (QClipboard* c = clipboard())
            if (const QMimeData* m = c->mimeData())
                for (const QString& mime : m->formats()) {
                    const QString type = PasteboardType::fromMime(mime);
                    // Several MIME names can map to one type; the first format listed gives its
                    // bytes.
                    if (type.isEmpty()
                        || std::any_of(item.begin(), item.end(), [&](auto& p) { return p.first == type; }))
                        continue;
                    item.append({type, type == PasteboardType::string ? m->text().toUtf8() : m->data(mime)});
                }
        const_cast<ClipboardPasteboard*>(this)->setItemsQuietly(item.isEmpty() ? QList<PasteboardItem>{}
                                                                               : QList<PasteboardItem>{item});
    }
    return MemoryPasteboard::items();
}

void ClipboardPasteboard::changed()
{
    QClipboard* c = clipboard();
    if (!c)
        return;
    if (!shared_ && !told_.test_and_set())
        qInfo("platform: the general pasteboard is private to this process without X11 (other applications' copies "
              "not seen)");
    // Our write replaces whatever the other client had put there, so there is nothing left to
    // fetch.
    stale_ = false;
    auto* m = new QMimeData;
    const QList<PasteboardItem> all = MemoryPasteboard::items();
    // The clipboard holds one item: the first one's types.
    if (!all.isEmpty())
        for (const auto& [type, bytes] : all.first()) {
            if (type == PasteboardType::string)
                m->setText(QString::fromUtf8(bytes));
            else if (const QString mime = PasteboardType::toMime(type); !mime.isEmpty())
                m->setData(mime, bytes);
        }
    if (wayland_) {
        WaylandDataControl::Item item;
        for (const QString& mime : m->formats()) {
            item.append({mime, m->data(mime)});
            // What X-born and older Wayland readers ask text for.
            if (mime == QLatin1String("text/plain"))
                for (const char* alias : {"text/plain;charset=utf-8", "UTF8_STRING", "TEXT", "STRING"})
                    item.append({QLatin1String(alias), m->data(mime)});
        }
        // The item was filled before the marker is added below, so the marker reaches only
        // QClipboard's data.
        wayland_->set(item);
        if (!item.isEmpty())
            m->setData(wayland_->marker(), {});
    }
    // QClipboard can report the change from inside setMimeData, and the flag keeps outsideChange
    // from counting it. The clipboard takes ownership of m.
    writing_ = true;
    c->setMimeData(m);
    writing_ = false;
}

} // namespace platform::lnx

/*
 * Draws named symbols as one-colour images made from the Breeze theme's SVG files. A name goes
 * through table() to a theme entry, file() finds it on disk, drawn() renders and tints it, and
 * image() keeps the result in a cache shared by all callers. paint() and the icons from icon()
 * both get their pixels from image(). A name without a readable file still yields a picture, a
 * question mark in a dashed ring, so callers need no error path.
 */
#include "gui/shell/symbols.h"

#include "base/shell/log.h"

#include <QCache>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace Symbols {

namespace {
// Marks an entry drawn as its icon cut out of a filled disc, for a symbol whose filled form the
// theme lacks (its pin is one thin shape, so it has no unfilled form to tell apart either).
const QString onDisc = QStringLiteral("#disc");

// Names used across the app's windows, each with its nearest Breeze icon.
const QHash<QString, QString>& table()
{
    // Built on the first call and shared from then on. A value is a path below the theme's folder
    // without its .svg ending, and may carry the onDisc marker at its end. Several names may share
    // one icon, and filled and unfilled forms often do, so those look the same on screen.
    static const QHash<QString, QString> t = {
        // Controls and status
        {"gearshape", "actions/22/configure"},
        {"gearshape.fill", "actions/22/configure"},
        {"switch.2", "actions/22/settings-configure"},
        {"xmark", "actions/22/window-close"},
        {"xmark.circle.fill", "actions/22/dialog-cancel"},
        {"checkmark", "actions/22/checkmark"},
        {"checkmark.circle", "actions/22/dialog-ok"},
        {"checkmark.circle.fill", "actions/22/dialog-ok"},
        // A check mark: the emblem is a filled box with the mark cut out, which the tint turns
        // into a solid square.
        {"checkmark.seal", "actions/22/checkmark"},
        {"plus", "actions/22/list-add"},
        {"plus.circle", "actions/22/list-add"},
        {"minus", "actions/22/list-remove"},
        {"minus.circle.fill", "actions/22/list-remove"},
        {"trash", "actions/22/edit-delete"},
        {"pencil", "actions/22/document-edit"},
        {"square.and.pencil", "actions/22/document-edit"},
        {"pencil.tip.crop.circle", "actions/22/draw-freehand"},
        {"info.circle", "actions/22/help-about"},
        {"questionmark.circle", "actions/22/question"},
        {"person.crop.circle.badge.questionmark", "actions/22/question"},
        {"exclamationmark.triangle", "status/22/dialog-warning"},
        {"exclamationmark.triangle.fill", "status/22/dialog-warning"},
        {"exclamationmark.bubble", "actions/22/dialog-messages"},
        // A ring with a bar: the emblem of that name is a filled box, which the tint turns solid.
        {"nosign", "actions/22/dialog-cancel"},
        {"ellipsis", "actions/22/overflow-menu"},
        {"ellipsis.circle", "actions/22/overflow-menu"},
        {"line.3.horizontal.decrease.circle", "actions/22/view-filter"},
        {"line.3.horizontal.decrease.circle.fill", "actions/22/view-filter"},
        {"equal.circle", "actions/22/format-justify-fill"},
        {"circle", "actions/22/draw-circle"},
        {"circle.dashed", "actions/22/draw-circle"},
        {"largecircle.fill.circle", "actions/22/media-record"},
        {"star.fill", "actions/22/favorite"},
        {"pin", "actions/22/window-pin"},
        {"pin.fill", "actions/22/window-pin" + onDisc},
        {"pin.slash", "actions/22/window-unpin"},
        {"eye", "actions/22/visibility"},
        {"eye.fill", "actions/22/visibility"},
        {"lock", "actions/22/lock"},
        // Arrows and navigation
        {"chevron.down", "actions/22/go-down"},
        {"chevron.up", "actions/22/go-up"},
        {"chevron.left", "actions/22/go-previous"},
        {"chevron.right", "actions/22/go-next"},
        {"chevron.up.chevron.down", "actions/22/handle-sort"},
        {"arrow.up.circle.fill", "actions/22/go-up"},
        {"arrow.down.circle", "actions/22/go-down"},
        {"arrow.clockwise", "actions/22/view-refresh"},
        {"arrow.clockwise.circle", "actions/22/view-refresh"},
        {"arrow.triangle.2.circlepath", "actions/22/view-refresh"},
        {"clock.arrow.circlepath", "actions/22/view-history"},
        {"arrow.left.arrow.right", "actions/22/exchange-positions"},
        {"arrow.up.left.and.arrow.down.right", "actions/22/view-fullscreen"},
        {"arrow.down.left.and.arrow.up.right", "actions/22/view-fullscreen"},
        {"arrow.up.right.and.arrow.down.left", "actions/22/view-restore"},
        {"arrow.down.right.and.arrow.up.left", "actions/22/view-restore"},
        {"arrow.right.doc.on.clipboard", "actions/22/edit-paste"},
        {"arrowshape.turn.up.left", "actions/22/mail-reply-sender"},
        {"arrowshape.turn.up.right", "actions/22/mail-forward"},
        {"sidebar.left", "actions/22/view-split-left-right"},
        {"macwindow.badge.plus", "actions/22/window-new"},
        {"square.on.square", "actions/22/window-duplicate"},
        {"doc.on.doc", "actions/22/edit-copy"},
        {"doc.text", "actions/22/document-open"},
        {"tray.and.arrow.down", "actions/22/document-save"},
        // Media, speech and talk
        {"play.fill", "actions/22/media-playback-start"},
        {"pause.circle", "actions/22/media-playback-pause"},
        {"stop.fill", "actions/22/media-playback-stop"},
        {"mic", "applets/22/microphone"},
        {"mic.fill", "applets/22/microphone"},
        {"waveform", "actions/22/view-media-visualization"},
        {"speaker.wave.2", "actions/22/player-volume"},
        {"speaker.wave.2.fill", "actions/22/player-volume"},
        {"phone.fill", "actions/22/call-start"},
        {"phone", "devices/22/phone"},
        {"bubble.left", "actions/22/dialog-messages"},
        {"bubble.left.fill", "actions/22/dialog-messages"},
        {"bubble.right", "actions/22/dialog-messages"},
        {"bubble.right.fill", "actions/22/dialog-messages"},
        {"bubble.left.and.text.bubble.right", "actions/22/dialog-messages"},
        {"bubble.left.and.bubble.right", "actions/22/view-conversation-balloon"},
        {"text.bubble", "actions/22/dialog-messages"},
        {"text.bubble.fill", "actions/22/dialog-messages"},
        {"doc.text.fill", "mimetypes/22/text-plain"},
        {"plus.bubble", "actions/22/mail-message-new"},
        {"paperplane.fill", "actions/22/mail-send"},
        {"hand.raised", "actions/22/hand"},
        {"hand.point.up.left", "actions/22/pointer"},
        {"hand.point.up.left.fill", "actions/22/pointer"},
        {"hand.thumbsup", "actions/22/approved"},
        {"hand.thumbsup.fill", "actions/22/approved"},
        {"hand.thumbsdown", "actions/22/dialog-cancel"},
        {"hand.thumbsdown.fill", "actions/22/dialog-cancel"},
        // People
        {"person", "actions/22/user"},
        {"person.fill", "actions/22/user"},
        {"person.crop.circle", "actions/22/user"},
        {"person.crop.square", "actions/22/user-identity"},
        {"person.2", "actions/22/system-users"},
        {"person.2.fill", "actions/22/system-users"},
        {"person.3", "actions/22/system-users"},
        {"person.3.fill", "actions/22/system-users"},
        // Things and topics
        {"newspaper", "actions/22/view-pim-news"},
        {"newspaper.fill", "actions/22/view-pim-news"},
        {"sparkles", "actions/22/tools-wizard"},
        {"sparkle", "actions/22/tools-wizard"},
        {"wand.and.stars", "actions/22/tools-wizard"},
        {"leaf", "actions/22/flower-shape"},
        {"leaf.fill", "actions/22/flower-shape"},
        {"moon.stars.fill", "actions/22/low-brightness"},
        {"sun.max", "actions/22/high-brightness"},
        {"flame", "actions/22/flash"},
        {"heart", "actions/22/love"},
        {"heart.fill", "actions/22/love"},
        {"heart.text.square", "actions/22/love"},
        {"lightbulb", "actions/22/help-hint"},
        {"graduationcap", "actions/22/help-contents"},
        {"character.book.closed.zh", "actions/22/help-contents"},
        {"building.columns", "actions/22/view-bank"},
        {"briefcase", "actions/22/view-calendar-workweek"},
        {"briefcase.fill", "actions/22/view-calendar-workweek"},
        {"terminal", "actions/22/code-context"},
        {"house", "actions/22/go-home"},
        {"face.smiling", "actions/22/smiley"},
        {"cat", "actions/22/animal"},
        {"tag", "actions/22/tag"},
        {"globe", "actions/22/globe"},
        {"at", "actions/22/im-user"},
        {"clock", "actions/22/clock"},
        {"calendar", "actions/22/view-calendar"},
        {"folder", "places/22/folder"},
        {"folder.badge.plus", "actions/22/folder-new"},
        {"magnifyingglass", "actions/22/edit-find"},
        {"doc.text.magnifyingglass", "actions/22/edit-find"},
        {"plus.magnifyingglass", "actions/22/zoom-in"},
        {"minus.magnifyingglass", "actions/22/zoom-out"},
        {"shippingbox", "actions/22/package"},
        {"shippingbox.fill", "actions/22/package"},
        {"shippingbox.and.arrow.backward", "actions/22/package"},
        {"archivebox.fill", "actions/22/archive-insert"},
        {"camera.viewfinder", "devices/22/camera-photo"},
        {"photo", "actions/22/photo"},
        {"text.alignleft", "actions/22/format-justify-left"},
        {"text.quote", "actions/22/format-text-blockquote"},
        {"text.cursor", "actions/22/edit-select-text"},
        {"checklist", "actions/22/view-task"},
        {"rectangle.3.group", "actions/22/view-grid"},
        {"square.grid.2x2.fill", "actions/22/view-grid"},
        {"rectangle.split.3x1", "actions/22/object-columns"},
        {"tablecells", "actions/22/table"},
        {"wrench.and.screwdriver", "actions/22/tools"},
        {"wrench.and.screwdriver.fill", "actions/22/tools"},
        {"cpu.fill", "preferences/22/preferences-devices-cpu"},
        {"gauge.with.dots.needle.33percent", "actions/22/speedometer"},
        {"powerplug", "status/22/battery-100-charging"},
        {"location.fill", "actions/22/find-location"},
        {"car.fill", "actions/22/go-jump"},
        {"point.3.connected.trianglepath.dotted", "actions/22/network-connect"},
    };
    return t;
}

// Notes a missing name in the log the first time it is asked for. Without the set, a widget that
// repaints would add a line at each fresh drawing of the same name.
void logUnknownOnce(const QString& symbol)
{
    static QMutex lock;
    static QSet<QString> told;
    // The lock covers the test, the insertion and the log call, so two threads asking at once
    // cannot both report the name.
    QMutexLocker hold(&lock);
    if (told.contains(symbol))
        return;
    told.insert(symbol);
    Log::line(QStringLiteral("symbols: no icon for ") + symbol);
}

void paintFallback(QPainter& p, const QRectF& r, const QColor& color)
{
    const double side = std::min(r.width(), r.height());
    const QRectF box(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, std::max(1.0, side * 0.08), Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double inset = side * 0.1;
    p.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    QFont f = p.font();
    f.setPixelSize(std::max(1, int(side * 0.55)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
    p.restore();
}

// The untinted icon at a pixel size; null when it cannot be read.
QImage rendered(const QString& path, int pixels)
{
    QImageReader reader(path);
    // Set before reading, so the SVG is rendered at this size and stays sharp instead of being
    // scaled as a bitmap afterwards. Reading SVG needs Qt's image plugin for it; without one the
    // read gives a null image and the caller falls back to the question mark.
    reader.setScaledSize(QSize(pixels, pixels));
    QImage img = reader.read();
    if (img.isNull())
        return {};
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Lets a QIcon hold a symbol's name instead of fixed pixmaps. The colour is looked up at each
// request, so buttons and menus that repaint after a palette change get the new one.
class SymbolEngine final : public QIconEngine {
public:
    explicit SymbolEngine(QString symbol) : symbol_(std::move(symbol)) {}
    QIconEngine* clone() const override { return new SymbolEngine(symbol_); }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The on/off state is ignored, so a checked button shows the same symbol as an unchecked
        // one.
        Symbols::paint(*painter, QRectF(rect), symbol_, colorFor(mode));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // The shorter side counts and the pixmap is square: a request for 24 by 16 at scale 1
        // gives 16 by 16. The minimum of 1 keeps an empty size from reaching image().
        const int side = std::max(1, int(std::min(size.width(), size.height())));
        return QPixmap::fromImage(image(symbol_, colorFor(mode), side, scale));
    }
    QString key() const override { return QStringLiteral("zephle-symbol"); }

private:
    static QColor colorFor(QIcon::Mode mode)
    {
        // This is the application's palette, as an icon engine is not told which widget it draws
        // for; a palette set on a single widget has no effect here. Normal and Active both take
        // the default branch.
        const QPalette pal = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled:
            return pal.color(QPalette::Disabled, QPalette::ButtonText);
        case QIcon::Selected:
            return pal.color(QPalette::HighlightedText);
        default:
            return pal.color(QPalette::ButtonText);
        }
    }
    QString symbol_;
};
} // namespace

QString theme() { return QStringLiteral("breeze"); }

QStringList names()
{
    QStringList all = table().keys();
    // A hash returns its keys in no fixed order; sorting makes the list the same on each run.
    all.sort();
    return all;
}

// Returns the raw table value, with the onDisc marker still on it, or an empty string for a name
// not in the table. drawn() relies on the marker being there; a path must be made through file(),
// which removes it.
QString entry(const QString& symbol) { return table().value(symbol); }

// Finds the SVG for a name in the icon folders of the user's and the system's data directories.
// For pin.fill the entry actions/22/window-pin#disc loses its marker and becomes
// icons/breeze/actions/22/window-pin.svg. The result is empty both for a name not in the table and
// for an icon that is not installed.
QString file(const QString& symbol)
{
    QString e = entry(symbol);
    if (e.endsWith(onDisc))
        e.chop(onDisc.size());
    if (e.isEmpty())
        return {};
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  QStringLiteral("icons/") + theme() + u'/' + e + QStringLiteral(".svg"));
}

// Tells only whether the name is in the table; the icon's file may still be absent.
bool known(const QString& symbol) { return table().contains(symbol); }

namespace {
// A disc filling `px` square with `icon` cut out of it, the icon at 70 % so a rim of the disc
// runs round it.
QImage cutOutOfDisc(const QImage& icon, int px)
{
    QImage out(px, px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    // Black is just an opaque filler: drawn() uses the alpha and replaces the colour.
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(0.5, 0.5, px - 1.0, px - 1.0));
    // DestinationOut removes the disc to the degree that the icon is opaque, so the icon's soft
    // edges turn into soft edges of the hole.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // For 22 pixels the icon is 15.4 wide and starts 3.3 in from each side.
    const double side = px * 0.7, inset = (px - side) / 2;
    p.drawImage(QRectF(inset, inset, side, side), icon);
    return out;
}

// Makes one symbol picture of px by px device pixels without looking in the cache. An icon that
// cannot be found and one that cannot be read take the same way out, the question mark.
QImage drawn(const QString& symbol, const QColor& color, int px, qreal dpr)
{
    QImage out(px, px, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QString path = file(symbol);
    QImage icon = path.isEmpty() ? QImage() : rendered(path, px);
    if (icon.isNull()) {
        // A listed name whose file is absent also gets the mark, but is not logged.
        if (!known(symbol))
            logUnknownOnce(symbol);
        QPainter p(&out);
        paintFallback(p, QRectF(0, 0, px, px), color);
    } else {
        // The cut has to come before the tint, which then colours the remaining disc and leaves
        // the hole clear.
        if (entry(symbol).endsWith(onDisc))
            icon = cutOutOfDisc(icon, px);
        // Only the icon's coverage counts: the colour is ours.
        QPainter p(&out);
        p.drawImage(0, 0, icon);
        // SourceIn keeps the fill only where the icon already has coverage, multiplied by it, so
        // transparent pixels stay transparent and soft edges stay soft. Differences of colour
        // inside the icon are lost, which is why a filled box would come out as a solid square.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), color);
    }
    // Set after all drawing: with the ratio in place earlier, a painter on the image would count
    // in logical units, and a rectangle of px by px would reach beyond its edges.
    out.setDevicePixelRatio(dpr);
    return out;
}
} // namespace

// Returns the tinted symbol for a side given in logical points, from the cache when it can. It may
// be called from several threads, as the lock guards each use of the cache.
QImage image(const QString& symbol, const QColor& color, int points, qreal dpr)
{
    // Rounded to the nearest whole pixel, and at least one: 16 points at a ratio of 1.5 give 24
    // pixels, 22 at 1.25 give 27.5 and so 28.
    const int px = std::max(1, int(std::lround(points * dpr)));
    // Rows draw the same few symbols over and over; finding and decoding the file is the cost.
    static QMutex lock;
    // The limit is 4 MiB; a 22 pixel image costs 22 * 22 * 4 = 1936 bytes. When the sum would pass
    // the limit, the entries unused for longest go first.
    static QCache<QString, QImage> kept(4 << 20); // bytes
    // Pixel size and ratio are both part of the key: 32 points at ratio 1 and 16 points at ratio 2
    // are both 32 pixels, but the images carry different ratios and would be drawn at different
    // sizes. The colour goes in with its alpha.
    const QString key = symbol + u'|' + QString::number(quint64(color.rgba64()), 16) + u'|' + QString::number(px) + u'|'
                        + QString::number(dpr);
    {
        // The image is copied while the lock is held, because an insert from another thread may
        // delete the cached object. The copy shares its pixels, so it costs little.
        QMutexLocker hold(&lock);
        if (const QImage* img = kept.object(key))
            return *img;
    }
    // Drawn without the lock, so a slow file does not hold up other threads. Two threads may then
    // draw the same symbol at once; the later insert simply replaces the earlier one.
    QImage out = drawn(symbol, color, px, dpr);
    QMutexLocker hold(&lock);
    // The cache takes ownership of the new object and deletes at once one that costs more than its
    // limit. Capping the cost lets a picture larger than 1024 by 1024 be kept too, though it
    // pushes out the others.
    kept.insert(key, new QImage(out), int(std::min<qsizetype>(out.sizeInBytes(), kept.maxCost())));
    return out;
}

// Draws the symbol in the largest square centred in the rectangle, so it is never stretched; an
// empty rectangle draws nothing.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color)
{
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The side is rounded up, so the image is scaled down rather than up to fit: a side of 15.5 at
    // ratio 2 asks for 16 points, 32 pixels, drawn into 31.
    const QImage img = image(symbol, color, int(std::ceil(side)), dpr);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, img);
    painter.restore();
}

// The QIcon owns the engine. The name is not checked here; an unknown one shows the question mark
// when it is drawn.
QIcon icon(const QString& symbol) { return QIcon(new SymbolEngine(symbol)); }

} // namespace Symbols

/*
 * Sizes and paints the lines of the sidebar. An index supplies only the row number; the content
 * comes from the shared rows, and the time, the status filter and the drop target come from the
 * model. The heights in sizeHint and the offsets in the paint methods are built from the same
 * fonts and paddings, so they have to change together. Each paint also notes the part of the line
 * that can change while the line itself stays the same, which lets the sidebar find the lines that
 * need painting again.
 */
#include "gui/history/sidebar_delegate.h"

#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/look/palette.h"
#include "gui/history/pill.h"
#include "gui/history/pin_mark.h"
#include "gui/history/sidebar_list_model.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int side = 8;   // room at the row's left and right
constexpr int tile = 24;  // the session tile
constexpr int rowPad = 5; // above and below a session row

// The platform's standard gray, for sessions the Claude app has no record of.
Palette::Tone gray() { return {QColor(142, 142, 147), QColor(152, 152, 157)}; }

// An unset inApp means it is not known, and such a session is treated like one in the app; only a
// set false counts.
bool notInApp(const HistorySession& s) { return s.inApp.has_value() && !*s.inApp; }

// Has to run before the row's content is drawn, so that the tint lies under the text and the tile.
void selectionGround(QPainter* p, const QStyleOptionViewItem& o)
{
    if (!(o.state & QStyle::State_Selected))
        return;
    QColor c = o.palette.color(QPalette::Highlight);
    c.setAlphaF(0.22);
    QPainterPath path;
    path.addRoundedRect(QRectF(o.rect).adjusted(3, 1, -3, -1), 6, 6);
    p->fillPath(path, c);
}

} // namespace

SidebarDelegate::SidebarDelegate(HistoryModel& model, const SidebarListModel& rows, QObject* parent)
    : QStyledItemDelegate(parent), model_(model), rows_(rows)
{
}

// Centred in height: in a row 40 high, (40 - 24) / 2 leaves 8 points above and below the tile.
QRect SidebarDelegate::tileRect(const QRect& row)
{
    return {row.left() + side, row.top() + (row.height() - tile) / 2, tile, tile};
}

// Uses the same test that gives a session its gray tile, so the help appears for just those tiles.
// An empty string means no help.
QString SidebarDelegate::tileHelp(const SessionLine& row)
{
    if (row.kind != SessionLine::Kind::session || !row.session || !notInApp(*row.session))
        return {};
    return QStringLiteral("Not in the Claude app (deleted there, or started in Terminal). The file is still on disk");
}

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const SessionLine* r = rows_.row(index.row());
    const QFontMetrics body(option.font);
    const QFontMetrics caption(Look::font(option.font, Look::Text::caption));
    // A row number without a line takes no room, and paint skips it likewise.
    if (!r)
        return {0, 0};
    switch (r->kind) {
    case SessionLine::Kind::session:
    case SessionLine::Kind::pinnedAnswers:
        // The taller of the tile and the two text lines decides. With a body height of 16 and a
        // caption height of 13 the text needs 16 + 2 + 13 = 31, more than 24, and the row becomes
        // 41 high.
        return {200, std::max(tile, body.height() + 2 + caption.height()) + 2 * rowPad};
    case SessionLine::Kind::folder:
        // The 6 and the 2 * 2 are the insets paintFolder takes off, 3 and then 2 points above and
        // below, which leaves exactly the body height for the name.
        return {200, body.height() + 2 * 2 + 6};
    case SessionLine::Kind::placeholder:
        return {200, caption.height() + 10};
    case SessionLine::Kind::section:
        return {200, caption.height() + 14};
    }
    return {200, body.height()};
}

// Gives the part of a line that depends on something besides the line: the time and the status
// filter for a session, the drop target for a folder. If a paint method starts to use another such
// value, it belongs here too, or the sidebar will not notice that the line has changed.
QString SidebarDelegate::varying(const SessionLine& r) const
{
    if (r.kind == SessionLine::Kind::session && r.session)
        return HistoryRowText::sessionDetail(*r.session, model_.now()) + QLatin1Char('\n')
               + HistoryRowText::sessionPills(*r.session, model_.filters().status).join(QLatin1Char(','));
    if (r.kind == SessionLine::Kind::folder && r.folder)
        return model_.dropTarget() == r.folder->id ? QStringLiteral("lit") : QString();
    return {};
}

void SidebarDelegate::paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& index) const
{
    const SessionLine* r = rows_.row(index.row());
    if (!r)
        return;
    // Kept by row number. The count tells the sidebar whether there was a paint to compare with.
    Drawn& drawn = drawn_[index.row()];
    drawn.varying = varying(*r);
    ++drawn.times;
    // The methods below change the font, the pen and the render hints, which must not carry over
    // to the next row.
    p->save();
    switch (r->kind) {
    case SessionLine::Kind::session:
        selectionGround(p, o);
        paintSession(p, o, *r);
        break;
    case SessionLine::Kind::pinnedAnswers:
        selectionGround(p, o);
        paintPinnedAnswers(p, o, *r);
        break;
    case SessionLine::Kind::folder:
        paintFolder(p, o, *r);
        break;
    case SessionLine::Kind::placeholder:
        p->setFont(Look::font(o.font, Look::Text::caption));
        p->setPen(Look::secondary(o.palette));
        p->drawText(o.rect.adjusted(side + 22, 0, -side, 0), Qt::AlignVCenter | Qt::AlignLeft, r->text);
        break;
    case SessionLine::Kind::section: {
        p->setFont(Look::font(o.font, Look::Text::caption, QFont::DemiBold));
        p->setPen(Look::secondary(o.palette));
        // Taking 6 points off the top only moves the centred heading 3 points down, nearer to the
        // lines it heads.
        const QRect text = o.rect.adjusted(side, 6, -side, 0);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(p->font()).elidedText(r->text, Qt::ElideRight, text.width()));
        break;
    }
    }
    p->restore();
}

// Places the tile from the left and the pin from the right; the name, the pills and the detail
// share the room between them.
void SidebarDelegate::paintSession(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const
{
    const HistorySession& s = *r.session;
    const bool unknown = notInApp(s);
    const QRect icon = tileRect(o.rect);
    IconTile::paint(*p, icon, unknown ? QStringLiteral("doc.text.fill") : QStringLiteral("text.bubble.fill"),
                    (unknown ? gray() : Palette::indigo()).in(o.palette));

    // QRect::right() is the last point inside, hence the + 1. In a row 200 wide starting at 0 it
    // is 199, so the pin's frame begins at 199 - 8 - 12 + 1 = 180 and leaves 8 points free at the
    // edge.
    const QRect pin(o.rect.right() - side - PinMark::width + 1, o.rect.top(), PinMark::width, o.rect.height());
    const int left = icon.right() + 1 + 8;
    const int right = pin.left() - 4;
    const QFontMetrics body(o.font);
    const QFont captionFont = Look::font(o.font, Look::Text::caption);
    const QFontMetrics caption(captionFont);
    // The name and the detail are centred as one block, 2 points apart.
    const int top = o.rect.top() + (o.rect.height() - (body.height() + 2 + caption.height())) / 2;

    // The pills keep their whole width; the name takes what is left.
    const QStringList pills = HistoryRowText::sessionPills(s, model_.filters().status);
    int pillsWidth = 0;
    // Each pill costs its width and a gap of 4. Pills 40 and 30 wide take 78, so with 136 points
    // between tile and pin the name gets 58. If the pills need more than there is, the name's
    // width stops at 0.
    for (const QString& pill : pills)
        pillsWidth += 4 + Pill::size(pill, o.font).width();
    const QString name
        = body.elidedText(HistoryRowText::sessionName(s), Qt::ElideRight, std::max(0, right - left - pillsWidth));
    p->setFont(o.font);
    p->setPen(o.palette.color(QPalette::Text));
    p->drawText(QRect(left, top, right - left, body.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    int x = left + body.horizontalAdvance(name);
    // The pills follow the name as it was drawn, cut or not. From x = 100 a pill 40 wide is drawn
    // at 104, and x moves on to 144, its right end.
    for (const QString& pill : pills)
        x += 4 + Pill::paint(*p, x + 4, top + body.height() / 2, pill, o.font, o.palette);

    p->setFont(captionFont);
    p->setPen(Look::secondary(o.palette));
    const QString detail = HistoryRowText::sessionDetail(s, model_.now());
    p->drawText(QRect(left, top + body.height() + 2, right - left, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                caption.elidedText(detail, Qt::ElideRight, right - left));

    // The pin is drawn at the top of its frame, so the frame is moved down to the name's line. The
    // 3 points more centre a pin 10 high in a body line of 16.
    PinMark::paint(*p, pin.adjusted(0, top - o.rect.top() + 3, 0, 0), r.pinned, o.widget);
}

// Keeps the tile and the two text lines where a session row has them, so the texts line up;
// without pills or a pin the text may run to the right margin.
void SidebarDelegate::paintPinnedAnswers(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const
{
    const QRect icon = tileRect(o.rect);
    IconTile::paint(*p, icon, QStringLiteral("pin.fill"), Palette::red().in(o.palette));
    const int left = icon.right() + 1 + 8;
    const QFontMetrics body(o.font);
    const QFont captionFont = Look::font(o.font, Look::Text::caption);
    const QFontMetrics caption(captionFont);
    const int top = o.rect.top() + (o.rect.height() - (body.height() + 2 + caption.height())) / 2;
    const int width = o.rect.right() - side - left;
    p->setFont(o.font);
    p->setPen(o.palette.color(QPalette::Text));
    p->drawText(QRect(left, top, width, body.height()), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("Pinned answers"));
    p->setFont(captionFont);
    p->setPen(Look::secondary(o.palette));
    p->drawText(QRect(left, top + body.height() + 2, width, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                r.text);
}

void SidebarDelegate::paintFolder(QPainter* p, const QStyleOptionViewItem& o, const SessionLine& r) const
{
    const QRect box = o.rect.adjusted(side - 4, 3, -(side - 4), -3);
    // The same condition gives "lit" in varying, so the two must change together for the ground to
    // appear and go in time.
    if (model_.dropTarget() && r.folder && *model_.dropTarget() == r.folder->id) {
        QColor lit = o.palette.color(QPalette::Highlight);
        lit.setAlphaF(0.25);
        QPainterPath path;
        path.addRoundedRect(QRectF(box), 5, 5);
        p->setRenderHint(QPainter::Antialiasing);
        p->fillPath(path, lit);
    }
    const QRect line = box.adjusted(4, 2, -4, -2);
    const QColor secondary = Look::secondary(o.palette);
    const int cy = line.center().y();
    // The fold arrow, then the folder, its name and its count.
    const QPixmap arrow = Look::symbolPixmap(
        r.folded ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"), secondary, 10, o.widget);
    // The offsets 5 and 7 are half the symbols' sizes and centre both on the line. Across, the
    // arrow takes 0 to 10, the folder 16 to 30, and the name starts at 36.
    p->drawPixmap(QRect(line.left(), cy - 5, 10, 10), arrow);
    const QPixmap folder = Look::symbolPixmap(QStringLiteral("folder"), o.palette.color(QPalette::Text), 14, o.widget);
    p->drawPixmap(QRect(line.left() + 16, cy - 7, 14, 14), folder);
    const QString count = QString::number(r.count);
    const QFontMetrics body(o.font);
    const int countWidth = body.horizontalAdvance(count);
    p->setFont(o.font);
    p->setPen(secondary);
    p->drawText(QRect(line.right() - countWidth, line.top(), countWidth + 1, line.height()),
                Qt::AlignVCenter | Qt::AlignRight, count);
    p->setPen(o.palette.color(QPalette::Text));
    const int left = line.left() + 36;
    // The count keeps its whole width and the name gets the rest, less a gap of 6. In a row 200
    // wide the line ends at 191 and the name starts at 44, so a count 14 wide leaves 191 - 14 - 6
    // - 44 = 127.
    const int width = line.right() - countWidth - 6 - left;
    p->drawText(QRect(left, line.top(), width, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                body.elidedText(r.text, Qt::ElideRight, width));
}

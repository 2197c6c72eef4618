/*
 * Shows how many runs are unread and offers them in a menu. The painted number is count_, which
 * changes only in refresh(), so the owner must call that when the store's list changes. The menu
 * does not rely on count_: it is filled from the store just before it appears, and its actions
 * keep copies of the runs they were built from.
 */
#include "gui/dock/unread_pill.h"

#include "base/agents/agent_store.h"
#include "base/dock/dock_rows.h"
#include "base/dock/unread_list.h"
#include "base/look/palette.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace gui {

namespace {
constexpr double dot = 8;
constexpr double padX = 10;
constexpr double padY = 6;
constexpr double pillSpacing = 6;
constexpr double chevron = 9;
} // namespace

UnreadPill::UnreadPill(AgentStore& store, QWidget* parent)
    : QAbstractButton(parent), store_(store), menu_(new QMenu(this))
{
    setObjectName(QStringLiteral("unreadList"));
    setFixedWidth(DockRows::rowWidth);
    setFont(Look::font(font(), Look::Text::callout));
    setToolTip(QStringLiteral("What the red dot counts. Pick one to read it"));
    // aboutToShow comes before the menu is laid out, so the popup is sized for the fresh entries.
    connect(menu_, &QMenu::aboutToShow, this, &UnreadPill::fillMenu);
    connect(this, &QAbstractButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
    refresh();
}

void UnreadPill::refresh()
{
    const qsizetype now = store_.unreadRuns().size();
    // An unchanged count needs no repaint, even if the runs behind it differ, since the pill
    // paints nothing else of them.
    if (now == count_)
        return;
    count_ = now;
    update();
}

QList<agentstore::Unread> UnreadPill::runs() const { return store_.unreadRuns(); }

void UnreadPill::fillMenu()
{
    menu_->clear();
    const QList<agentstore::Unread> listed = store_.unreadRuns();
    for (const agentstore::Unread& u : listed) {
        QString title = UnreadList::line(u);
        // A single & would mark a shortcut letter and vanish: "R&D" has to be passed as "R&&D" to
        // read as R&D.
        title.replace(u'&', QStringLiteral("&&"));
        menu_->addAction(title, this,
                         [this, u] { UnreadList::choose(store_, u, [this](const Agent& a) { emit agentChosen(a); }); });
    }
    menu_->addSeparator();
    // Hands over the runs listed at opening; one that arrives while the menu is open is not among
    // them.
    menu_->addAction(QStringLiteral("Mark all read"), this,
                     [this, listed] { UnreadList::markAllRead(store_, listed); });
}

QSize UnreadPill::sizeHint() const
{
    const QFontMetricsF fm(font());
    // Rounded up so that the text is not cut: a font height of 15.2 gives 27.2, hence 28.
    return {DockRows::rowWidth, int(std::ceil(fm.height() + 2 * padY))};
}

void UnreadPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QPainterPath shape;
    shape.addRoundedRect(r, 8, 8);
    QColor fill = Palette::red().in(palette());
    fill.setAlphaF(0.08f);
    p.fillPath(shape, fill);
    const QRectF d(r.left() + padX, r.center().y() - dot / 2, dot, dot);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::red().in(palette()));
    p.drawEllipse(d);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    // In a row 176 wide the text starts at 10 + 8 + 6 = 24 and is 133 wide, ending at 157, just
    // where the chevron begins.
    p.drawText(QRectF(d.right() + pillSpacing, r.top(), r.width() - 2 * padX - dot - pillSpacing - chevron, r.height()),
               Qt::AlignLeft | Qt::AlignVCenter, UnreadList::pill(count_));
    Symbols::paint(p, QRectF(r.right() - padX - chevron, r.center().y() - chevron / 2, chevron, chevron),
                   QStringLiteral("chevron.down"), Look::secondary(palette()));
}

} // namespace gui

/*
 * Shows the fleet as a tree of two levels: a model over the node list, a delegate that measures
 * and paints each row, and the tree view that owns both. draw() stores the focus and the time,
 * then hands the nodes to the model. The delegate reaches back into the view for the node, focus,
 * time and width, because the model's data() gives out titles only. Measuring and painting both
 * ask oneLine() which form a row takes, so these must keep using the same texts, fonts and gaps.
 */
#include "gui/fleet/fleet_outline.h"

#include "base/fleet/fleet_card_grid.h"
#include "gui/fleet/fleet_paint.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/look.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

// ---- the model ------------------------------------------------------------------------------

namespace {

// Compares ids in order, and whether a child list exists, at every depth; titles, status and times
// do not count. Lists a, b and b, a therefore differ. So do a missing team list and an empty one,
// because hasChildren() answers differently for them.
bool sameShape(const QList<FleetNode>& a, const QList<FleetNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id || a[i].children.has_value() != b[i].children.has_value())
            return false;
        if (a[i].children && !sameShape(*a[i].children, *b[i].children))
            return false;
    }
    return true;
}

} // namespace

// With an unchanged shape every index still means the same node, so changed rows are only
// announced and the view keeps what is folded out. A change of shape goes through a model reset,
// on which the view forgets its expanded rows.
void FleetOutlineModel::setNodes(const QList<FleetNode>& nodes)
{
    if (!sameShape(nodes_, nodes)) {
        beginResetModel();
        nodes_ = nodes;
        endResetModel();
        return;
    }
    // The new nodes must be in place before any signal goes out, since listeners read them back
    // through node(). The old list has the same length here, so one i serves both.
    const QList<FleetNode> old = std::exchange(nodes_, nodes);
    for (int i = 0; i < nodes_.size(); ++i) {
        if (old[i] == nodes_[i])
            continue;
        const QModelIndex lead = index(i, 0);
        emit dataChanged(lead, lead);
        // A changed lead announces its whole team as one range, without comparing the members. The
        // emptiness test keeps the last row from becoming -1.
        if (nodes_[i].children && !nodes_[i].children->isEmpty())
            emit dataChanged(index(0, 0, lead), index(int(nodes_[i].children->size()) - 1, 0, lead));
    }
}

// Decodes the internal id set by index(): 0 means the row is a lead, any other value is the lead's
// row plus one. Id 3 with row 1 is thus the second team agent of nodes_[2]. The pointer leads into
// nodes_ and must not be kept past the next setNodes().
const FleetNode* FleetOutlineModel::node(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const quintptr lead = index.internalId();
    if (lead == 0)
        return index.row() < nodes_.size() ? &nodes_[index.row()] : nullptr;
    const FleetNode& parent = nodes_[qsizetype(lead - 1)];
    return parent.children && index.row() < parent.children->size() ? &parent.children->at(index.row()) : nullptr;
}

QModelIndex FleetOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    // A lead's rows carry 0; a team agent's carry its lead's row plus one.
    return createIndex(row, 0, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

// Undoes the encoding of index(): a child with id 3 belongs to the lead in row 2. The lead's index
// must carry 0 again, or it would not equal the one index() makes for that row.
QModelIndex FleetOutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int FleetOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(nodes_.size());
    // Team agents are leaves even if their own node has a child list, because the id has room for
    // a lead's row only and could not name a third level.
    if (parent.internalId() != 0)
        return 0;
    const FleetNode* n = node(parent);
    return n && n->children ? int(n->children->size()) : 0;
}

bool FleetOutlineModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !nodes_.isEmpty();
    // A team list that is there but empty still folds, out onto nothing.
    const FleetNode* n = node(parent);
    return n && parent.internalId() == 0 && n->children.has_value();
}

QVariant FleetOutlineModel::data(const QModelIndex& index, int role) const
{
    const FleetNode* n = node(index);
    if (!n)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return n->title;
    return {};
}

// ---- the rows ---------------------------------------------------------------------------------

namespace {

// Pixel measures shared by sizeHint(), paint() and oneLine(); changing a gap in only one of them
// makes rows too tall, too short or wrongly folded.
constexpr int kOutlineDot = 8, kOutlineSpacing = 8, kOutlinePad = 4, kOutlineLineGap = 2;

struct OutlineTexts {
    QFont title, caption;
    QString sources, last, next; // next empty for a team agent
};

// Builds the fonts and texts of one row afresh for each measuring and painting. The last and next
// texts are worded for the given time, so callers pass the view's now() to get the same strings
// everywhere.
OutlineTexts outlineTexts(const FleetNode& n, const QFont& base, const QDateTime& now)
{
    OutlineTexts t;
    t.title = base;
    t.title.setWeight(n.isLead() ? QFont::Medium : QFont::Normal);
    t.caption = Look::font(base, Look::Text::caption);
    t.sources = n.sources;
    t.last = QStringLiteral("last ") + n.lastLabel(now);
    if (n.isLead())
        t.next = QStringLiteral("next ") + n.nextLabel(now);
    return t;
}

QString outlineDetail(const OutlineTexts& t)
{
    QStringList parts{t.sources, t.last};
    if (!t.next.isEmpty())
        parts.append(t.next);
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Holds the view by reference and is also its child, so the view deletes it.
class FleetOutlineRows : public QStyledItemDelegate {
public:
    explicit FleetOutlineRows(FleetOutline& view) : QStyledItemDelegate(&view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const FleetNode* n = view_.outline().node(index);
        if (!n)
            return {};
        const OutlineTexts t = outlineTexts(*n, option.font, view_.now());
        const QFontMetrics title(t.title), caption(t.caption);
        const int head = std::max(title.height(), kOutlineDot);
        if (view_.oneLine(index))
            return {view_.rowWidth(index), head + 2 * kOutlinePad};
        // The width comes from rowWidth(), as the row has no rectangle of its own yet. paint()
        // wraps in the painted rectangle less the same padding, so both widths must agree for the
        // line count to match.
        const QStringList lines = FittedLabel::wrapped(outlineDetail(t), t.caption,
                                                       std::max(1, view_.rowWidth(index) - 2 * kOutlinePad), 2);
        // With a title 16 high, a caption line spacing of 13 and two detail lines this gives 16 +
        // 2 + 26 + 8 = 52; the one-line form above would give 16 + 8 = 24.
        return {view_.rowWidth(index),
                head + kOutlineLineGap + int(lines.size()) * caption.lineSpacing() + 2 * kOutlinePad};
    }

    // Paints the whole row itself and never calls the base class, so the style adds no text,
    // selection or hover of its own.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const FleetNode* n = view_.outline().node(index);
        if (!n)
            return;
        const QPalette& pal = option.palette;
        const QRect r = option.rect;
        // The tint goes down first, beneath the texts, and matches on the agent's name; a team
        // agent's row is never tinted.
        if (n->isLead() && view_.focus() && *view_.focus() == n->agent.name)
            p->fillRect(r, FleetPaint::focusGround(pal));

        const OutlineTexts t = outlineTexts(*n, option.font, view_.now());
        const QFontMetrics title(t.title), caption(t.caption);
        const int headHeight = std::max(title.height(), kOutlineDot);
        const bool one = view_.oneLine(index);
        const QRect inner = r.adjusted(kOutlinePad, kOutlinePad, -kOutlinePad, -kOutlinePad);
        const QRect headRow(inner.left(), inner.top(), inner.width(), headHeight);

        // The head: dot, title (cut at its end when the room ends), kind at full width.
        FleetPaint::dot(*p, QPointF(headRow.left() + kOutlineDot / 2.0, headRow.center().y() + 0.5), kOutlineDot,
                        n->status, pal);
        const int kindWidth = caption.horizontalAdvance(n->kind);
        int x = headRow.left() + kOutlineDot + kOutlineSpacing;
        // QRect::right() is the last pixel inside, hence the + 1. With the head row at 4 and 200
        // wide, x is 20, and a kind 40 wide leaves the title 204 - 20 - 8 - 40 = 136.
        int room = headRow.right() + 1 - x - kOutlineSpacing - kindWidth;
        if (one) {
            // Everything fits: the texts stand at the right, the title keeps its whole width.
            QList<QString> texts{t.sources, t.last};
            if (!t.next.isEmpty())
                texts.append(QStringLiteral("\u00B7 ") + t.next);
            int right = headRow.right() + 1;
            QList<QRect> boxes;
            // Places the boxes from the right edge inwards, prepending so that boxes[i] still
            // belongs to texts[i]. With the edge at 300 and widths 50, 60 and 70, the lefts come
            // out as 104, 162 and 230.
            for (qsizetype i = texts.size() - 1; i >= 0; --i) {
                const int w = caption.horizontalAdvance(texts[i]);
                boxes.prepend(QRect(right - w, headRow.top(), w, headHeight));
                right -= w + kOutlineSpacing;
            }
            p->setFont(t.caption);
            for (qsizetype i = 0; i < texts.size(); ++i) {
                p->setPen(i == 0 ? Look::tertiary(pal) : Look::secondary(pal));
                p->drawText(boxes[i], Qt::AlignVCenter | Qt::AlignLeft, texts[i]);
            }
            // Caps the title so that the kind after it ends at least 12 pixels before the leftmost
            // text box.
            room = std::min(room, boxes.first().left() - 12 - kOutlineSpacing - kindWidth - x);
        }
        // In a narrow row the kind alone can use up the width and make the room negative, so it is
        // held at 0.
        const QString shownTitle = title.elidedText(n->title, Qt::ElideRight, std::max(0, room));
        p->setFont(t.title);
        p->setPen(FleetPaint::text(pal));
        const int titleWidth = title.horizontalAdvance(shownTitle);
        p->drawText(QRect(x, headRow.top(), titleWidth + 1, headHeight), Qt::AlignVCenter | Qt::AlignLeft, shownTitle);
        x += titleWidth + kOutlineSpacing;
        p->setFont(t.caption);
        p->setPen(Look::secondary(pal));
        p->drawText(QRect(x, headRow.top(), kindWidth + 1, headHeight), Qt::AlignVCenter | Qt::AlignLeft, n->kind);

        if (!one) {
            // These lines are drawn with the caption font and secondary pen set for the kind just
            // above.
            const QStringList lines = FittedLabel::wrapped(outlineDetail(t), t.caption, std::max(1, inner.width()), 2);
            int y = headRow.bottom() + 1 + kOutlineLineGap;
            for (const QString& line : lines) {
                p->drawText(QRect(inner.left(), y, inner.width(), caption.lineSpacing()),
                            Qt::AlignVCenter | Qt::AlignLeft, line);
                y += caption.lineSpacing();
            }
        }
    }

private:
    FleetOutline& view_;
};

} // namespace

// ---- the view ---------------------------------------------------------------------------------

FleetOutline::FleetOutline(QWidget* parent) : QTreeView(parent)
{
    setModel(&model_);
    setItemDelegate(new FleetOutlineRows(*this));
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Rows hold a head and up to two detail lines, so the view must measure each one; uniform
    // heights would give all rows the height of the first.
    setUniformRowHeights(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(false);
    // Otherwise a double click on a lead would also fold its team in or out.
    setExpandsOnDoubleClick(false);
    setAccessibleName(QStringLiteral("Fleet outline"));
    const auto opened = [this](const QModelIndex& index) {
        // The list has no selection: a click on a lead's row is the open action.
        const FleetNode* n = model_.node(index);
        if (n && n->isLead())
            emit nodeOpened(*n);
    };
    connect(this, &QTreeView::clicked, this, opened);
}

// Even without a selection the view has a current row, which the arrow keys move. Return and Enter
// stop here also on a team agent's row or with no current row, so the base class never handles
// them.
void FleetOutline::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const FleetNode* n = model_.node(currentIndex());
        if (n && n->isLead())
            emit nodeOpened(*n);
        return;
    }
    QTreeView::keyPressEvent(event);
}

void FleetOutline::draw(const QList<FleetNode>& nodes, const std::optional<QString>& focus, const QDateTime& now)
{
    const bool restyled = focus != focus_ || now != now_;
    focus_ = focus;
    now_ = now;
    // Must be compared before setNodes() replaces the list. Focus and time are stored earlier
    // still, since repaints set off by the model read them from the view.
    const bool moved = model_.nodes() != nodes;
    model_.setNodes(nodes);
    // A changed text may take a row from one line to two.
    if (moved)
        scheduleDelayedItemsLayout();
    else if (restyled)
        viewport()->update();
}

// Takes one indentation step per ancestor, and one more for the root's fold arrows. In a viewport
// 300 wide with steps of 20, a lead gets 280 and a team agent 260.
int FleetOutline::rowWidth(const QModelIndex& index) const
{
    int depth = 0;
    for (QModelIndex i = index.parent(); i.isValid(); i = i.parent())
        ++depth;
    return std::max(1, viewport()->width() - indentation() * (depth + (rootIsDecorated() ? 1 : 0)));
}

bool FleetOutline::oneLine(const QModelIndex& index) const
{
    const FleetNode* n = model_.node(index);
    if (!n)
        return true;
    const OutlineTexts t = outlineTexts(*n, font(), now_);
    const QFontMetrics title(t.title), caption(t.caption);
    // Measures the title uncut, with the same dot and gaps that paint() uses.
    const double head = kOutlineDot + kOutlineSpacing + title.horizontalAdvance(n->title) + kOutlineSpacing
                        + caption.horizontalAdvance(n->kind);
    // The next text is measured together with its dot separator, just as paint() draws it.
    QList<double> texts{double(caption.horizontalAdvance(t.sources)), double(caption.horizontalAdvance(t.last))};
    if (!t.next.isEmpty())
        texts.append(caption.horizontalAdvance(QStringLiteral("\u00B7 ") + t.next));
    return FleetCardGrid::outlineOneLine(head, texts, rowWidth(index) - 2 * kOutlinePad);
}

void FleetOutline::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Rows change their height with the width; lay them out again when it moved.
    if (viewport()->width() != laidOutWidth_) {
        // Remembering the width spares a new layout when only the height changed. It starts at -1,
        // so the first resize always lays the rows out.
        laidOutWidth_ = viewport()->width();
        scheduleDelayedItemsLayout();
    }
}

/*
 * Draws an agent's members as a horizontally scrolling strip of chips ending in an add button,
 * with one popover that inspects the chosen chip. refresh() is the way in: it takes the current
 * agent, rebuilds the strip only when the chips or the notes setting differ, then matches the
 * popover to the shared state. A click on a chip only writes its key to that state; the popover
 * follows at the next refresh(). Closing the popover goes the other way and reports back to the
 * state.
 */
#include "gui/agent_window/roster_view.h"

#include "base/agent_window/hub_state.h"
#include "base/agent_window/mission_header.h"
#include "gui/agent_window/agent_inspector_seam.h"
#include "gui/agent_window/mission_parts_view.h"
#include "gui/shell/look.h"
#include "gui/shell/popover.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using Look::Text;
using MissionRosterModel::Chip;

namespace {

// The 44-point circle of a chip: a gradient of the chip's colour with its symbol or initial in
// white, or the add button's faint disc with a plus.
class ChipCircle : public QWidget {
public:
    ChipCircle(const Palette::Tone& tone, std::optional<QString> symbol, QString initial, bool faint, QWidget* parent)
        : QWidget(parent), tone_(tone), symbol_(std::move(symbol)), initial_(std::move(initial)), faint_(faint)
    {
        setFixedSize(44, 44);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the antialiased rim inside the widget: 44 points wide becomes
        // a circle from 0.5 to 43.5, centred on 22.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        QColor ink = Qt::white;
        if (faint_) {
            QColor fill = Palette::secondary().in(palette());
            fill.setAlphaF(0.14);
            p.setBrush(fill);
            ink = Palette::secondary().in(palette());
        } else {
            // The tone is resolved against the palette at each paint, so a palette change needs no
            // rebuild.
            const Palette::Gradient g = Palette::gradient(tone_.in(palette()));
            QLinearGradient lg(r.topLeft(), r.bottomLeft());
            lg.setColorAt(0, g.top);
            lg.setColorAt(1, g.bottom);
            p.setBrush(lg);
        }
        p.drawEllipse(r);
        // A symbol wins over the initial. Its box is centred on the circle: at size 17 it starts
        // at 22 - 8.5 = 13.5.
        if (symbol_) {
            const double s = faint_ ? 18 : 17;
            Symbols::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), *symbol_, ink);
            return;
        }
        QFont f = font();
        f.setPixelSize(20);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(r, Qt::AlignCenter, initial_);
    }

private:
    Palette::Tone tone_;
    std::optional<QString> symbol_;
    QString initial_;
    bool faint_;
};

QLabel* chipText(const QString& text, Text style, bool secondary, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    // The font has to be set before the height limit below, which is measured from it: a line
    // spacing of 15 gives a limit of 31.
    l->setFont(Look::font(l->font(), style, style == Text::caption ? std::optional(QFont::Medium) : std::nullopt));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setWordWrap(true);
    // Titles and notes are shown as typed, even when they contain markup.
    l->setTextFormat(Qt::PlainText);
    // Two lines at most.
    l->setMaximumHeight(QFontMetrics(l->font()).lineSpacing() * 2 + 1);
    if (secondary)
        MissionLook::tint(l, Palette::secondary());
    return l;
}

} // namespace

// Builds the frame only; the chips and the add button first appear with refresh().
RosterView::RosterView(const Agent& agent, AgentStore& store, HubState& state, QWidget* parent)
    : QWidget(parent), agent_(agent), store_(store), state_(state)
{
    setObjectName(QStringLiteral("roster"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Look::Margin::none);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip keeps its own width instead of being squeezed into the viewport. Its layout's
    // fixed size constraint resizes it to fit the chips, and what doesn't fit is scrolled to.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    strip_ = new QWidget(scroll_);
    row_ = new QHBoxLayout(strip_);
    row_->setContentsMargins(0, 2, 0, 2);
    row_->setSpacing(Look::Space::small);
    row_->setSizeConstraint(QLayout::SetFixedSize);
    scroll_->setWidget(strip_);
    outer->addWidget(scroll_);
    popover_ = new Popover(this);
    popover_->setObjectName(QStringLiteral("chipPopover"));
    connect(popover_, &Popover::closed, this, [this] {
        popoverKey_.clear();
        MissionHeaderModel::setInspecting(state_, QString(), false);
    });
}

// Relies on chips_ and chipViews_ having the same order. Returns null for an unknown key; the
// pointer is good only until the next rebuild(), which deletes the chips.
MissionClickRow* RosterView::chip(const QString& key) const
{
    for (qsizetype i = 0; i < chips_.size() && i < chipViews_.size(); ++i)
        if (chips_[i].key == key)
            return chipViews_[i];
    return nullptr;
}

std::optional<QString> RosterView::openKey() const
{
    if (!popover_->isVisible())
        return std::nullopt;
    return popoverKey_;
}

void RosterView::refresh(const Agent& agent, bool notes)
{
    agent_ = agent;
    const QList<Chip> next = MissionRosterModel::chips(agent_);
    // built_ forces the first build: an agent without chips would otherwise equal the initial
    // empty list and never get its add button.
    if (!built_ || next != chips_ || notes != notes_) {
        built_ = true;
        chips_ = next;
        notes_ = notes;
        rebuild();
    }
    // Runs even when the chips are unchanged, since the inspected key can change on its own.
    syncPopover();
}

void RosterView::rebuild()
{
    // A popover anchored to a chip about to go is closed and reopened under its successor.
    popover_->dismiss();
    popoverKey_.clear();
    while (QLayoutItem* item = row_->takeAt(0)) {
        // Deleting a layout item leaves its widget alive, so both are deleted.
        delete item->widget();
        delete item;
    }
    chipViews_.clear();
    const int width = int(MissionRosterModel::chipWidth(notes_));
    for (const Chip& c : chips_) {
        auto* view = new MissionClickRow(strip_);
        view->setObjectName(QStringLiteral("chip:") + c.key);
        view->setFixedWidth(width);
        view->setToolTip(c.note);
        view->setAccessibleName(c.help());
        auto* v = new QVBoxLayout(view);
        v->setContentsMargins(Look::Margin::none);
        v->setSpacing(Look::Space::tight);
        auto* circle = new ChipCircle(c.color, c.symbol, c.initial(), false, view);
        v->addWidget(circle, 0, Qt::AlignHCenter);
        QLabel* title = chipText(c.title, Text::caption, false, view);
        title->setObjectName(QStringLiteral("chipTitle"));
        v->addWidget(title);
        if (notes_) {
            QLabel* note = chipText(c.note, Text::caption2, true, view);
            note->setObjectName(QStringLiteral("chipNote"));
            v->addWidget(note);
        }
        v->addStretch(1);
        // Comes after the circle and labels are made, because findChildren() finds only what
        // already exists.
        for (QWidget* w : view->findChildren<QWidget*>())
            view->adopt(w);
        // The handler keeps its own copy of the key, as c refers into chips_, which a later
        // refresh() replaces.
        const QString key = c.key;
        connect(view, &MissionClickRow::clicked, this, [this, key] { state_.setInspect(key); });
        row_->addWidget(view, 0, Qt::AlignTop);
        chipViews_.append(view);
    }
    // The add button is in neither chips_ nor chipViews_, so chip() can't return it and no popover
    // is anchored to it.
    auto* add = new MissionClickRow(strip_);
    add->setObjectName(QStringLiteral("rosterAdd"));
    add->setFixedWidth(60);
    add->setToolTip(MissionRosterModel::addHelp);
    auto* v = new QVBoxLayout(add);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::tight);
    v->addWidget(new ChipCircle(Palette::secondary(), QStringLiteral("plus"), QString(), true, add), 0,
                 Qt::AlignHCenter);
    v->addWidget(chipText(QStringLiteral("Add"), Text::caption, true, add));
    v->addStretch(1);
    for (QWidget* w : add->findChildren<QWidget*>())
        add->adopt(w);
    // agent_ is read at the click, so the button acts on the agent from the latest refresh() even
    // if the strip wasn't rebuilt.
    connect(add, &MissionClickRow::clicked, this, [this] { MissionRosterModel::add(state_, agent_); });
    row_->addWidget(add, 0, Qt::AlignTop);
    add_ = add;
    strip_->adjustSize();
    // With the vertical scroll bar off, the area takes the strip's full height, measured anew here
    // because notes make the chips taller.
    scroll_->setFixedHeight(strip_->sizeHint().height());
}

void RosterView::syncPopover()
{
    const std::optional<QString>& key = state_.inspect();
    MissionClickRow* anchor = key ? chip(*key) : nullptr;
    // Covers both no inspected key and a key whose chip is gone.
    if (!anchor) {
        popover_->dismiss();
        popoverKey_.clear();
        return;
    }
    // An inspector already open for this key is left alone, so a refresh doesn't replace it while
    // it is in use.
    if (popover_->isVisible() && popoverKey_ == *key)
        return;
    for (const Chip& c : chips_)
        if (c.key == *key) {
            popover_->dismiss();
            popover_->setContent(inspector(c));
            // Set after dismiss(), because the closed handler clears it.
            popoverKey_ = c.key;
            popover_->showUnder(anchor);
            break;
        }
}

QWidget* RosterView::inspector(const Chip& c)
{
    AgentInspectorRequest request;
    request.agent = agent_;
    request.member = c.satellite;
    request.store = &store_;
    // Left empty for a member that can't be edited, which also drops the Edit button below. The
    // chip is captured by value since chips_ may be replaced while the inspector is open.
    if (c.editable)
        request.edit = [this, c] { MissionRosterModel::edit(state_, agent_, c); };
    if (const AgentInspectorFactory& make = agentInspectorFactory())
        return make(request, nullptr);

    // What the member does, until the full inspector is there.
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("inspectorNote"));
    w->setFixedWidth(300);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(Look::Space::small);
    auto* title = new QLabel(c.title, w);
    title->setFont(Look::font(title->font(), Text::headline));
    title->setTextFormat(Qt::PlainText);
    v->addWidget(title);
    auto* role = MissionLook::secondary(MissionRosterModel::roleLine(agent_, c.satellite), Text::callout, w);
    role->setObjectName(QStringLiteral("inspectorRole"));
    role->setWordWrap(true);
    v->addWidget(role);
    auto* does = new QLabel(c.note, w);
    does->setObjectName(QStringLiteral("inspectorDoes"));
    does->setFont(Look::font(does->font(), Text::callout));
    does->setTextFormat(Qt::PlainText);
    does->setWordWrap(true);
    v->addWidget(does);
    if (request.edit) {
        auto* edit = new QPushButton(Symbols::icon(QStringLiteral("pencil")), QStringLiteral("Edit"), w);
        edit->setObjectName(QStringLiteral("inspectorEdit"));
        // Copies the function out of request, which ends with this call; the connection lasts as
        // long as w.
        connect(edit, &QPushButton::clicked, w, [run = request.edit] { run(); });
        v->addWidget(edit, 0, Qt::AlignLeft);
    }
    return w;
}

/*
 * Draws the draft's lead and agents as a row of painted buttons with an add button at the end.
 * refresh() turns the window state's draft into chips through DraftRosterModel, compares them with
 * a snapshot of the last build and, if they differ, replaces the whole row. Clicks go the other
 * way: they set an agent-edit target in the window state and touch neither the draft nor the
 * chips. The chips have fixed sizes worked out from the caption font, and the roster takes its own
 * height from them.
 */
#include "gui/mission_editor/draft_roster.h"

#include "base/agent_window/hub_state.h"
#include "base/mission_editor/mission_form_rules.h"
#include "gui/mission_editor/form_section.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>

namespace {

constexpr int kCircle = 44;

// One chip: a 44-point circle of the colour's gradient with a symbol or an initial, the name
// under it and, with notes on, the note.
class RosterChip : public QAbstractButton {
public:
    RosterChip(const DraftRosterModel::Chip& chip, bool notes, QWidget* parent)
        : QAbstractButton(parent), chip_(chip), notes_(notes)
    {
        setText(chip.name);
        setToolTip(chip.note);
        // A chip without an index is the lead: it gets the plain cursor here and no click handler
        // in DraftRoster::refresh().
        setCursor(chip.index ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFixedWidth(int(DraftRosterModel::chipWidth(notes)));
        setFixedHeight(heightFor(notes));
    }
    int heightFor(bool notes) const
    {
        // Room for two name lines is kept even when the name needs one, so chips of one row share
        // a height. With a line spacing of 14 that is 44 + 4 + 28 = 76, and with notes 76 + 4 + 42
        // = 122. paintEvent() has to stay within the same sums.
        const QFontMetrics name(FormLook::caption(this, true));
        int h = kCircle + 4 + name.lineSpacing() * 2;
        if (notes)
            h += 4 + QFontMetrics(FormLook::caption(this)).lineSpacing() * 3;
        return h;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle((width() - kCircle) / 2.0, 0, kCircle, kCircle);
        const Palette::Gradient g = Palette::gradient(chip_.color.in(palette()));
        QLinearGradient fill(circle.topLeft(), circle.bottomLeft());
        fill.setColorAt(0, g.top);
        fill.setColorAt(1, g.bottom);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        if (chip_.symbol) {
            const double s = 20;
            Symbols::paint(p, QRectF(circle.center().x() - s / 2, circle.center().y() - s / 2, s, s), *chip_.symbol,
                           Qt::white);
        } else {
            p.setFont(Look::font(font(), Look::Text::title, QFont::DemiBold));
            p.setPen(Qt::white);
            p.drawText(circle, Qt::AlignCenter, chip_.initial());
        }
        const QFont nameFont = FormLook::caption(this, true);
        const QFontMetrics nm(nameFont);
        p.setFont(nameFont);
        p.setPen(palette().color(QPalette::WindowText));
        // Up to two lines; the note follows the lines the name really takes.
        const int nameHeight = std::min(
            nm.lineSpacing() * 2,
            nm.boundingRect(QRect(0, 0, width(), 1000), Qt::AlignHCenter | Qt::TextWordWrap, chip_.name).height());
        const QRect nameRect(0, kCircle + 4, width(), nameHeight);
        p.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, chip_.name);
        if (notes_) {
            const QFont noteFont = FormLook::caption(this);
            p.setFont(noteFont);
            p.setPen(Palette::secondary().in(palette()));
            // QRect::bottom() is the last row inside the rectangle. With a line spacing of 14, a
            // one-line name starts at 48 and ends at 61, so the note starts at 65; after a
            // two-line name it starts at 79 and ends within the 122 of heightFor().
            const QRect noteRect(0, nameRect.bottom() + 4, width(), QFontMetrics(noteFont).lineSpacing() * 3);
            p.drawText(noteRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, chip_.note);
        }
    }

private:
    DraftRosterModel::Chip chip_;
    bool notes_;
};

// The add chip: a faint circle with a plus, "Add" under it.
class AddChip : public QAbstractButton {
public:
    explicit AddChip(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("roster-add"));
        setText(QStringLiteral("Add"));
        setCursor(Qt::PointingHandCursor);
        setFixedWidth(60);
        // The label is one word, so one caption line is enough; the chip may be shorter than the
        // others and is top-aligned with them.
        setFixedHeight(kCircle + 4 + QFontMetrics(FormLook::caption(this)).lineSpacing());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = Palette::secondary().in(palette());
        QColor faint = secondary;
        faint.setAlphaF(0.14f);
        const QRectF circle((width() - kCircle) / 2.0, 0, kCircle, kCircle);
        p.setPen(Qt::NoPen);
        p.setBrush(faint);
        p.drawEllipse(circle);
        const double s = 18;
        Symbols::paint(p, QRectF(circle.center().x() - s / 2, circle.center().y() - s / 2, s, s),
                       QStringLiteral("plus"), secondary);
        p.setFont(FormLook::caption(this));
        p.setPen(secondary);
        p.drawText(QRect(0, kCircle + 4, width(), height() - kCircle - 4), Qt::AlignHCenter | Qt::AlignTop, text());
    }
};

} // namespace

DraftRoster::DraftRoster(HubState& state, bool notes, QWidget* parent) : QWidget(parent), state_(state), notes_(notes)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(Look::Margin::none);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Neither bar is shown, so none takes height from the strip, which refresh() sizes to the
    // chips exactly.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The chips sit on the section's card, not on a panel of their own.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* strip = new QWidget(scroll);
    strip_ = new QHBoxLayout(strip);
    strip_->setContentsMargins(0, 4, 0, 4);
    strip_->setSpacing(Look::Space::small);
    strip_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->setWidget(strip);
    outer->addWidget(scroll);
    refresh();
}

void DraftRoster::setNotes(bool notes)
{
    if (notes == notes_)
        return;
    notes_ = notes;
    // The snapshot says nothing about notes being on or off, so without clearing it refresh()
    // would find the same chips and keep the old ones at their old size.
    shown_.clear();
    refresh();
}

void DraftRoster::refresh()
{
    const MissionDraft& draft = state_.draft();
    const QList<DraftRosterModel::Chip> chips = DraftRosterModel::chips(draft);
    // Three strings per chip: name, note, and the index or "lead". The index is in it because
    // object names and click targets are built from it.
    QStringList shown;
    for (const DraftRosterModel::Chip& c : chips)
        shown << c.name << c.note << (c.index ? QString::number(*c.index) : QStringLiteral("lead"));
    // On the first call both lists can be empty and so equal; the check on chips_ still lets the
    // add chip be built then.
    if (shown == shown_ && !chips_.isEmpty())
        return;
    shown_ = shown;
    for (QAbstractButton* b : chips_) {
        // Later: the click that opened the editor may still be on the stack.
        b->hide();
        // The object lives until the event loop gets to it, so it leaves the layout now and can't
        // take a place among the new chips.
        strip_->removeWidget(b);
        b->deleteLater();
    }
    chips_.clear();
    QWidget* host = strip_->parentWidget();
    int tallest = 0;
    for (const DraftRosterModel::Chip& c : chips) {
        auto* chip = new RosterChip(c, notes_, host);
        chip->setObjectName(c.index ? QStringLiteral("roster-agent-") + QString::number(*c.index)
                                    : QStringLiteral("roster-lead"));
        if (c.index) {
            // Copied for the handler, because the chip list is local to this call. The edit target
            // is worked out at the click, from the draft as it is then.
            const qsizetype index = *c.index;
            connect(chip, &QAbstractButton::clicked, this,
                    [this, index] { state_.setAgentEdit(DraftRosterModel::editTarget(state_.draft(), index)); });
        }
        strip_->addWidget(chip, 0, Qt::AlignTop);
        chips_.append(chip);
        tallest = std::max(tallest, chip->height());
    }
    auto* add = new AddChip(host);
    connect(add, &QAbstractButton::clicked, this, [this] { state_.setAgentEdit(DraftRosterModel::addTarget()); });
    strip_->addWidget(add, 0, Qt::AlignTop);
    // The add chip goes in last, so after a build chips_ is never empty.
    chips_.append(add);
    // The 8 is the strip's margins, 4 above and 4 below: chips of 76 make a roster of 84.
    setFixedHeight(std::max(tallest, add->height()) + 8);
}

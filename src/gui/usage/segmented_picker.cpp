/*
 * Lays out one checkable button per period and lets an exclusive button group keep no more than
 * one checked. The group's ids are indexes into periods_, which is how the methods get from a
 * button to its tag and back, so the list must keep its order once the buttons are made. A user's
 * click leaves through picked(); setChosen() only moves the check mark, because the group's
 * idClicked follows clicks and not setChecked().
 */
#include "gui/usage/segmented_picker.h"

#include "gui/shell/look.h"
#include "gui/shell/shown.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// A segment draws its own ground: the style's checked shading of a tool button is a shade or
// two darker, which the dark scheme all but hides. The chosen one takes the selection colour,
// as a chosen item does everywhere else, from the palette at paint time so a scheme change
// shows at once.
class Segment : public QToolButton {
public:
    Segment(bool first, bool last, QWidget* parent) : QToolButton(parent), first_(first), last_(last) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette& pal = palette();
        const bool on = isChecked();
        // Half a point in from each side, so the 1-point outline stays inside the widget and is
        // not cut at its edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = 5;
        QPainterPath ground;
        // Only the row's outer corners are round, so the segments read as one control.
        ground.addRoundedRect(box, radius, radius);
        QPainterPath squared;
        // Each inner side has its half of the rounded box covered by a square-cornered one. A
        // middle segment gets both halves and becomes a plain rectangle; a lone segment gets
        // neither and keeps four round corners.
        if (!first_)
            squared.addRect(QRectF(box.left(), box.top(), box.width() / 2, box.height()));
        if (!last_)
            squared.addRect(QRectF(box.center().x(), box.top(), box.width() / 2, box.height()));
        // United into one path, so that drawPath() strokes the outer outline and no line where the
        // halves meet.
        ground = ground.united(squared);
        QColor fill = on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Button);
        if (!on && isDown())
            fill = fill.darker(115);
        p.fillPath(ground, fill);
        p.setPen(QPen(on ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), 1));
        p.drawPath(ground);
        if (hasFocus()) {
            p.setPen(QPen(pal.color(QPalette::Highlight).lighter(140), 1, Qt::DotLine));
            p.drawPath(ground);
        }
        p.setPen(on ? pal.color(QPalette::HighlightedText)
                    : pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(rect().marginsRemoved(QMargins(Look::Space::small, 0, Look::Space::small, 0)), Qt::AlignCenter,
                   text());
    }

private:
    bool first_;
    bool last_;
};

} // namespace

SegmentedPicker::SegmentedPicker(const QList<UsagePeriods::Period>& periods, const QString& chosen, QWidget* parent)
    : QWidget(parent), periods_(periods), group_(new QButtonGroup(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (qsizetype i = 0; i < periods_.size(); ++i) {
        auto* b = new Segment(i == 0, i == periods_.size() - 1, this);
        gui::Shown::setText(b, periods_.at(i).label);
        b->setCheckable(true);
        // If no period has the tag `chosen`, no segment starts checked and chosen() returns an
        // empty string until one is picked.
        b->setChecked(periods_.at(i).tag == chosen);
        b->setObjectName(QStringLiteral("segment:") + periods_.at(i).tag);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(b, int(i));
        row->addWidget(b);
    }
    // A click on the segment already checked leaves it checked but still reports its id, so
    // picked() can repeat the current tag and its receivers must bear that.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id >= 0 && id < periods_.size())
            emit picked(periods_.at(id).tag);
    });
}

QString SegmentedPicker::chosen() const
{
    // checkedId() is -1 when nothing is checked, which the range test turns into an empty tag.
    const int id = group_->checkedId();
    return id >= 0 && id < periods_.size() ? periods_.at(id).tag : QString();
}

void SegmentedPicker::setChosen(const QString& tag)
{
    for (qsizetype i = 0; i < periods_.size(); ++i)
        if (periods_.at(i).tag == tag) {
            // Checking one button makes the exclusive group uncheck the other. A tag that no
            // period has never gets here, and the current choice stays.
            if (QAbstractButton* b = group_->button(int(i)); b && !b->isChecked())
                b->setChecked(true);
            return;
        }
}

// Returns null for an unknown tag; the segment stays owned by the picker.
QWidget* SegmentedPicker::segment(const QString& tag) const
{
    for (qsizetype i = 0; i < periods_.size(); ++i)
        if (periods_.at(i).tag == tag)
            return group_->button(int(i));
    return nullptr;
}

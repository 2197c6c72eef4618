#include "gui/shell/rich_text_label.h"

#include <QEvent>

namespace {
// A layout asks a few widths in turn (the column's, its own, its minimum) and asks them again.
constexpr qsizetype keptHeights = 4;
} // namespace

RichTextLabel::RichTextLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
}

int RichTextLabel::heightForWidth(int width) const
{
    if (text() != measured_) {
        measured_ = text();
        heights_.clear();
    }
    for (const auto& [w, h] : heights_)
        if (w == width)
            return h;
    return measure(width);
}

int RichTextLabel::measure(int width) const
{
    if (text() != measured_) {
        measured_ = text();
        heights_.clear();
    }
    const int h = QLabel::heightForWidth(width);
    heights_.removeIf([width](const std::pair<int, int>& kept) { return kept.first == width; });
    if (heights_.size() == keptHeights)
        heights_.removeFirst();
    heights_.append({width, h});
    return h;
}

bool RichTextLabel::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        heights_.clear();
        break;
    default:
        break;
    }
    return QLabel::event(e);
}

void RichTextLabel::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    // Asked at its own width, the label lays its text out for that width now and keeps it,
    // instead of doing so in its next paint.
    measure(width());
}

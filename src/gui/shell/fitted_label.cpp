#include "gui/shell/fitted_label.h"

#include <QEvent>

#include <algorithm>

FittedLabel::FittedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FittedLabel::sizeHint() const
{
    if (lines_ > 1)
        return QLabel::sizeHint();
    return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
}

QSize FittedLabel::minimumSizeHint() const
{
    if (lines_ > 1)
        return QLabel::minimumSizeHint();
    return {std::min(fontMetrics().horizontalAdvance(full_) + 2, fontMetrics().averageCharWidth() * 4),
            QLabel::minimumSizeHint().height()};
}

void FittedLabel::showText(const QString& text, int lines)
{
    if (text == full_ && lines == lines_)
        return;
    full_ = text;
    lines_ = lines;
    setWordWrap(lines > 1);
    setMaximumHeight(lines > 1 ? fontMetrics().lineSpacing() * lines + 2 : QWIDGETSIZE_MAX);
    updateGeometry();
    refit();
}

void FittedLabel::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    refit();
}

void FittedLabel::changeEvent(QEvent* e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        refit();
}

void FittedLabel::refit()
{
    const QString shown = lines_ > 1 ? full_ : fontMetrics().elidedText(full_, Qt::ElideRight, std::max(width(), 1));
    if (text() != shown)
        setText(shown);
}

/*
 * Fits a label's text to the room it has. The whole text and line count are stored apart from what
 * QLabel shows; refit() derives the shown string from them after new text, a resize or a font
 * change. On one line the size hints also measure the stored text, so eliding doesn't shrink what
 * the label asks for.
 */
#include "gui/shell/fitted_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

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
    // Both fields are set before updateGeometry() and refit(), which read them through the hints
    // and the wrapping.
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

QStringList FittedLabel::wrapped(const QString& whole, const QFont& font, int width, int count)
{
    QString text = whole;
    // QTextLayout breaks lines at a line separator, not at a newline character.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    QStringList lines;
    layout.beginLayout();
    while (lines.size() < count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength());
        // Elides everything from this line's start, not just the wrapped piece, so the ellipsis
        // comes where the width runs out.
        if (lines.size() == count && line.textStart() + line.textLength() < text.size())
            lines.last() = QFontMetrics(font).elidedText(text.mid(line.textStart()).replace(QChar::LineSeparator, u' '),
                                                         Qt::ElideRight, width);
    }
    layout.endLayout();
    for (QString& l : lines)
        l = l.replace(QChar::LineSeparator, u' ').trimmed();
    return lines;
}

void FittedLabel::refit()
{
    const int room = std::max(contentsRect().width(), 1);
    // Wrapped here rather than by the label, so a text longer than the lines it has ends in an
    // ellipsis instead of a line cut through by the box.
    const QString shown = lines_ > 1 ? wrapped(full_, font(), room, lines_).join(QLatin1Char('\n'))
                                     : fontMetrics().elidedText(full_, Qt::ElideRight, room);
    // Setting text asks for a new layout, which can resize the label and return here; skipping
    // equal text ends that loop.
    if (text() != shown)
        setText(shown);
}

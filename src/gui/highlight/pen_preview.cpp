#include "gui/highlight/pen_preview.h"

#include "base/highlight/pen_style.h"
#include "gui/shell/look.h"

#include <QPainter>
#include <QPainterPath>

namespace gui {

namespace {
const QString words = QStringLiteral("this part");
constexpr double wordsLeft = 150;
} // namespace

PenPreview::PenPreview(platform::Defaults& defaults, QWidget* parent) : QWidget(parent), defaults_(defaults)
{
    setObjectName(QStringLiteral("penPreview"));
    // 14 points on a 13-point body, medium.
    QFont f = Look::font(font(), Look::Text::body, QFont::Medium);
    f.setPointSizeF(f.pointSizeF() * 14.0 / 13.0);
    setFont(f);
}

QSize PenPreview::sizeHint() const { return {360, 90}; }

QRectF PenPreview::wordsBox() const
{
    const QFontMetricsF m(font());
    // The words' lower-left corner sits half their height below the middle (y up), so in this
    // y-down space their box is centred on the middle.
    return {wordsLeft, height() / 2.0 - m.height() / 2, m.horizontalAdvance(words), m.height()};
}

QRectF PenPreview::loopBox() const
{
    const QRectF w = wordsBox();
    // Origin (120, y0 − 22) in y-up space with y0 the words' lower edge; 60 wider and 44 taller.
    return {120, w.top() - 22, w.width() + 60, w.height() + 44};
}

void PenPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(wordsBox(), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, words);

    const QRectF box = loopBox();
    // The sample is worked out y-up around the box's middle; flipping about that middle keeps it
    // round the same words.
    const double mid = box.center().y();
    QPainterPath path;
    const QList<QPointF> points = PenStyle::sample(box);
    for (qsizetype i = 0; i < points.size(); ++i) {
        const QPointF q(points[i].x(), 2 * mid - points[i].y());
        if (i == 0)
            path.moveTo(q);
        else
            path.lineTo(q);
    }
    const QColor color = PenStyle::color(defaults_).in(palette());
    p.strokePath(path, QPen(color, PenStyle::width(defaults_), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

} // namespace gui

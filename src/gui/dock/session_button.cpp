/*
 * Turns a click into a press of the session and paints a picture with a caption beneath it. The
 * click hands the tile and the callbacks to note_, whose changed signal asks for a repaint.
 * paintFace then looks at note_ again: while it holds a note, the note replaces the label and a
 * plain symbol replaces the icon. TileButton has drawn the surface and applied the press transform
 * before paintFace runs.
 */
#include "gui/dock/session_button.h"
#include "gui/shell/shown.h"

#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QPainter>
#include <QTextLayout>

namespace gui {

namespace {
constexpr double pictureHeight = 22;
constexpr double symbolPoints = 16;
constexpr double sessionSpacing = 3;

// At most two lines, shrunk down to 70% of the size before anything is cut.
QFont fitted(const QFont& base, const QString& text, double width)
{
    QFont f = base;
    const double full = base.pointSizeF();
    // Seven sizes are tried, so a 10 pt base ends at 7 pt. The 1e-9 keeps the last step, which
    // repeated subtraction could leave just under 0.7.
    for (double k = 1.0; k >= 0.7 - 1e-9; k -= 0.05) {
        f.setPointSizeF(full * k);
        const QFontMetricsF fm(f);
        const QRectF need = fm.boundingRect(QRectF(0, 0, width, 1000), Qt::TextWordWrap | Qt::AlignHCenter, text);
        // The width test catches a single word too long to wrap; the half pixels absorb rounding
        // in the metrics.
        if (need.height() <= 2 * fm.height() + 0.5 && need.width() <= width + 0.5)
            return f;
    }
    // Nothing fitted: f stays at the smallest size and paintFace clips what runs past two lines.
    return f;
}
} // namespace

// The base is built before the members, so tile.tint is read before tile is moved into tile_.
SessionButton::SessionButton(SessionTile tile, foundation::Scheduler& scheduler, SessionNote::Press press,
                             std::function<void()> beep, platform::Defaults* defaults, QWidget* parent,
                             std::function<void(const QString&)> tell)
    : TileButton(10, tile.tint, defaults, parent),
      tile_(std::move(tile)),
      note_(scheduler),
      press_(std::move(press)),
      beep_(std::move(beep)),
      tell_(std::move(tell))
{
    setObjectName(QStringLiteral("sessionTile"));
    setFixedSize(width, height);
    setFont(Look::font(font(), Look::Text::caption2));
    Shown::setToolTip(this, tile_.tooltip());
    setAccessibleName(tile_.label);
    connect(this, &QAbstractButton::clicked, this, [this] { note_.press(tile_, press_, beep_, tell_); });
    connect(&note_, &SessionNote::changed, this, qOverload<>(&QWidget::update));
}

QString SessionButton::caption() const { return note_.note().value_or(tile_.label); }

void SessionButton::paintFace(QPainter& p, const QRectF& r)
{
    const bool noted = note_.note().has_value();
    const QString text = caption();
    const QFont f = fitted(font(), text, r.width() - 4);
    const QFontMetricsF fm(f);
    const QRectF textBox = fm.boundingRect(QRectF(0, 0, r.width() - 4, 2 * fm.height()), Qt::TextWordWrap, text);
    const double captionHeight = std::min(textBox.height(), 2 * fm.height());
    // Centres picture, gap and caption as one block: in 44 px, a 12 px caption gives (44 - 22 - 3
    // - 12) / 2 = 3.5 px above the picture.
    const double top = r.top() + (r.height() - pictureHeight - sessionSpacing - captionHeight) / 2;
    const QRectF picture(r.center().x() - pictureHeight / 2, top, pictureHeight, pictureHeight);
    const QColor textColor = palette().color(QPalette::WindowText);
    if (tile_.tint && !noted) {
        IconTile::paint(p, picture, tile_.icon, tile_.tint->in(palette()));
    } else {
        const QRectF sym(picture.center().x() - symbolPoints / 2, picture.center().y() - symbolPoints / 2, symbolPoints,
                         symbolPoints);
        Symbols::paint(p, sym, noted ? QStringLiteral("nosign") : tile_.icon, textColor);
    }
    p.setFont(f);
    p.setPen(textColor);
    // The clip must not outlive the caption, because paintEvent darkens the whole tile after the
    // face.
    p.save();
    const QRectF caption(r.left() + 2, picture.bottom() + sessionSpacing, r.width() - 4, captionHeight);
    p.setClipRect(caption);
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    p.restore();
}

} // namespace gui

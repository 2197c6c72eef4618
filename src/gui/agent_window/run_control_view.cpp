/*
 * Draws a rounded capsule behind a play and a stop button and keeps both in step with a look
 * computed elsewhere. setState turns its three flags into that look through RunControlModel,
 * applies the enabled states and tooltips, and schedules a repaint; paintEvent then reads the
 * stored look to decide on the border. Clicks leave as runPressed and stopPressed without changing
 * what is shown, so a new state has to come back through setState.
 */
#include "gui/agent_window/run_control_view.h"

#include "base/look/palette.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

namespace {

QToolButton* capsuleButton(const QString& symbol, const QString& name, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(symbol));
    b->setIconSize(QSize(14, 14));
    b->setFixedSize(30, 22);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

RunControlView::RunControlView(QWidget* parent) : QWidget(parent)
{
    QFont f = font();
    f.setPointSizeF(13);
    setFont(f);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(2, 0, 2, 0);
    h->setSpacing(Look::Space::none);
    run_ = capsuleButton(QStringLiteral("play.fill"), QStringLiteral("runButton"), this);
    stop_ = capsuleButton(QStringLiteral("stop.fill"), QStringLiteral("stopButton"), this);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(14);
    h->addWidget(run_);
    h->addWidget(line, 0, Qt::AlignVCenter);
    h->addWidget(stop_);
    connect(run_, &QToolButton::clicked, this, &RunControlView::runPressed);
    connect(stop_, &QToolButton::clicked, this, &RunControlView::stopPressed);
    // Gives the buttons their enabled states and tooltips before any caller speaks. shown_ is
    // still false here, so the look is applied even if it equals a default-built one.
    setState(false, true, false);
}

void RunControlView::setState(bool running, bool canRun, bool watch)
{
    const RunControlModel::Look next = RunControlModel::look(running, canRun, watch);
    // An unchanged look costs neither a tooltip reset nor a repaint, so callers may call this as
    // often as they like.
    if (shown_ && next == look_)
        return;
    shown_ = true;
    look_ = next;
    run_->setEnabled(look_.runEnabled);
    run_->setToolTip(look_.runTip);
    stop_->setEnabled(look_.stopEnabled);
    stop_->setToolTip(look_.stopTip);
    // The border is drawn from look_.border in paintEvent, so the buttons' own updates would not
    // bring it up to date.
    update();
}

void RunControlView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the one-pixel border on pixel centres and keeps it inside
    // the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = r.height() / 2;
    QColor fill = Palette::secondary().in(palette());
    fill.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    if (look_.border) {
        QColor edge = Palette::working().in(palette());
        edge.setAlphaF(0.7);
        p.setPen(QPen(edge, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, radius, radius);
    }
}

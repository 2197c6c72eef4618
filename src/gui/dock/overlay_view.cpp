#include "gui/dock/overlay_view.h"

#include "base/dock/overlay.h"
#include "base/shell/app_name.h"
#include "gui/dock/drag_area.h"
#include "gui/shell/look.h"
#include "gui/shell/tray_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace gui {

namespace {
constexpr int sideMargin = (OverlayView::width - OverlayView::rowWidth) / 2;
constexpr int markSide = 22;
} // namespace

OverlayView::OverlayView(Overlay& overlay, QWidget* parent) : QWidget(parent), overlay_(overlay)
{
    setObjectName(QStringLiteral("dockColumn"));
    setFixedWidth(width);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(sideMargin, Look::Space::medium, sideMargin, Look::Space::medium);
    outer->setSpacing(0);

    // The header drags the dock; a click on its mark closes it, on the rest does nothing.
    auto* header = new DragArea(overlay, false, {}, this);
    header->setObjectName(QStringLiteral("dockHeader"));
    header->setFixedWidth(rowWidth);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, Look::Space::tight);
    row->setSpacing(Look::Space::small);
    auto* mark = new DragArea(
        overlay, false, [&overlay] { overlay.toggle(); }, header);
    mark->setObjectName(QStringLiteral("dockMark"));
    mark->setFixedSize(markSide, markSide);
    mark->setToolTip(QStringLiteral("Close the dock"));
    auto* markLayout = new QHBoxLayout(mark);
    markLayout->setContentsMargins(0, 0, 0, 0);
    auto* markPicture = new QLabel(mark);
    markPicture->setPixmap(markIcon(Flavor::current()).pixmap(markSide, markSide));
    markPicture->setAttribute(Qt::WA_TransparentForMouseEvents);
    markLayout->addWidget(markPicture);
    auto* name = new QLabel(AppName::shown(), header);
    name->setFont(Look::font(name->font(), Look::Text::headline));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    pin_ = new QToolButton(header);
    pin_->setObjectName(QStringLiteral("dockPin"));
    pin_->setCheckable(true);
    pin_->setAutoRaise(true);
    pin_->setText(QStringLiteral("\U0001F4CC"));
    pin_->setToolTip(QStringLiteral("Pin the dock beside Claude's window"));
    connect(pin_, &QToolButton::clicked, this, [this](bool on) { overlay_.setPinned(on); });
    row->addWidget(mark);
    row->addWidget(name, 1);
    row->addWidget(pin_);
    outer->addWidget(header);

    // The tiles' column; empty until the tiles arrive.
    column_ = new QVBoxLayout;
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    outer->addLayout(column_);

    connect(&overlay_, &Overlay::changed, this, [this] { refresh(); });
    refresh();
}

void OverlayView::refresh()
{
    if (pin_->isChecked() != overlay_.pinned())
        pin_->setChecked(overlay_.pinned());
}

void OverlayView::report() { overlay_.setGridHeight(sizeHint().height()); }

void OverlayView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    report();
}

bool OverlayView::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::LayoutRequest)
        report();
    return handled;
}

} // namespace gui

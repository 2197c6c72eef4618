#include "gui/dock/panel_window.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace gui {

PanelWindow::PanelWindow(const QString& title, QWidget* content) : content_(content)
{
    // The same flags the window layer gives a non-activating floating panel, set before the
    // window exists so Qt never re-creates it for them.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt shows a tooltip only over the active window, which a panel that never takes the focus
    // never is: the tiles' and the icon's tooltips show all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    // Presses anywhere inside reach the controller first, whichever child takes them.
    content_->installEventFilter(this);
    for (QWidget* child : content_->findChildren<QWidget*>())
        child->installEventFilter(this);
    create();
}

bool PanelWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonPress)
        emit pressed();
    if (e->type() == QEvent::ChildAdded)
        if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child()))
            w->installEventFilter(this);
    return QWidget::eventFilter(watched, e);
}

bool PanelWindow::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::LayoutRequest && !resizePosted_) {
        // After the layout has settled: the controller reads the new size then.
        resizePosted_ = true;
        QTimer::singleShot(0, this, [this] {
            resizePosted_ = false;
            emit resized();
        });
    }
    return handled;
}

WidgetPanel::~WidgetPanel() { delete window_.data(); }

QWindow* WidgetPanel::window() const { return window_ ? window_->windowHandle() : nullptr; }

QSizeF WidgetPanel::contentSize() const { return window_ ? QSizeF(window_->content()->sizeHint()) : QSizeF(0, 0); }

void WidgetPanel::layoutNow()
{
    if (!window_)
        return;
    if (QLayout* l = window_->content()->layout())
        l->activate();
    window_->layout()->activate();
}

platform::NsRect WidgetPanel::frame() const
{
    if (frame_)
        return *frame_;
    return window_ ? platform::frame(window_->windowHandle()) : platform::NsRect{};
}

void WidgetPanel::setFrame(const platform::NsRect& r)
{
    frame_ = r;
    if (!window_)
        return;
    window_->setFixedSize(int(std::lround(r.width)), int(std::lround(r.height)));
    platform::place(window_->windowHandle(), r);
}

bool WidgetPanel::isVisible() const { return window_ && window_->isVisible(); }

} // namespace gui

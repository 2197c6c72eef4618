#include "gui/shell/notice_panel.h"

#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/window_shape.h"
#include "platform/desktop.h"
#include "platform/windows.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace gui {

namespace {
// The board's handle on one panel; closing it deletes the widget.
class Handle final : public NoticeBoard::Panel {
public:
    explicit Handle(NoticePanel* panel) : panel_(panel) {}
    ~Handle() override { close(); }
    void close() override
    {
        if (panel_) {
            panel_->hide();
            panel_->deleteLater();
            panel_ = nullptr;
        }
    }

private:
    QPointer<NoticePanel> panel_;
};
} // namespace

NoticePanel::NoticePanel(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint
                          | Qt::WindowTransparentForInput),
      text_(Shown::words(text))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("notice"));
    WindowShape::cutToOutline(this, [](const QWidget& w) { return outline(w.size()); });

    setFont(Look::font(font(), Look::Text::callout, QFont::Medium));

    doc_.setDocumentMargin(0);
    doc_.setDefaultFont(font());
    QTextOption option;
    // Words wrap; a word wider than the panel breaks too, so nothing runs off the side.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc_.setDefaultTextOption(option);
    doc_.setPlainText(text_);
}

int NoticePanel::maxWidthFor(const QRect& visible)
{
    return std::max(2 * insetX + 1, std::min(widest, visible.width() - 2 * screenMargin));
}

QPoint NoticePanel::originFor(const QRect& visible, const QSize& size)
{
    return {visible.x() + (visible.width() - size.width()) / 2, visible.y() + belowTop};
}

QScreen* NoticePanel::mainScreen()
{
    if (QWidget* active = QApplication::activeWindow())
        if (QScreen* s = active->screen())
            return s;
    return QGuiApplication::primaryScreen();
}

void NoticePanel::layoutOn(QScreen* screen)
{
    if (!screen)
        screen = mainScreen();
    const QRect visible = screen ? screen->availableGeometry() : QRect();
    const int maxText = (screen ? maxWidthFor(visible) : widest) - 2 * insetX;

    doc_.setTextWidth(-1);
    const qreal natural = std::ceil(doc_.idealWidth()) + 1;
    doc_.setTextWidth(std::min<qreal>(natural, maxText));
    const QSize size(int(std::ceil(doc_.textWidth())) + 2 * insetX, int(std::ceil(doc_.size().height())) + 2 * insetY);
    setFixedSize(size);
    // Without a screen the panel stays where the window system puts it.
    if (screen)
        move(originFor(visible, size));
}

void NoticePanel::present()
{
    layoutOn();
    show();
    raise();
}

QPainterPath NoticePanel::outline(const QSize& size)
{
    // The short ends are half circles while the notice is one line; taller ones keep rounded
    // corners so the text stays inside.
    return WindowShape::roundedRect(QRectF(QPointF(0, 0), QSizeF(size)),
                                    std::min<qreal>((size.height() - 1) / 2.0, 18));
}

void NoticePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.92);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.12);
    p.setPen(QPen(edge, 1));
    p.setBrush(fill);
    p.drawPath(outline(size()));

    p.translate(insetX, insetY);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.palette.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    doc_.documentLayout()->draw(&p, ctx);
}

void NoticePanel::install()
{
    Notice::setMaker([](const QString& text) -> std::unique_ptr<NoticeBoard::Panel> {
        auto* panel = new NoticePanel(text);
        // As our other panels: on a Wayland desktop out of the compositor's hands, which would
        // hide it with our app while the person works in another.
        panel->winId();
        platform::Desktop::current().ownWindows().setNonActivating(panel->windowHandle(), false);
        panel->present();
        return std::make_unique<Handle>(panel);
    });
}

} // namespace gui

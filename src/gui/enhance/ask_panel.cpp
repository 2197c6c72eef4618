#include "gui/enhance/ask_panel.h"

#include "base/enhance/ask_flow.h"
#include "base/enhance/ask_rules.h"
#include "gui/enhance/ask_view.h"
#include "gui/shell/window_shape.h"
#include "platform/desktop.h"
#include "platform/windows.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The panel window: no title bar or frame, above ordinary windows, and still able to take the
// keyboard so the question can be typed at once.
class KeyPanel : public QWidget {
public:
    KeyPanel() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("askPanel"));
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowTitle(QStringLiteral("Ask"));
    }
};

QPointer<QWidget>& askHeld()
{
    static QPointer<QWidget> panel;
    return panel;
}

void askFit(const platform::NsPoint& anchor)
{
    QWidget* panel = askHeld();
    if (!panel)
        return;
    // Always the card's width; as tall as its content is at that width.
    const QWidget* view = panel->findChild<AskView*>();
    if (!view)
        return;
    if (QLayout* l = panel->layout())
        l->activate();
    const int height = view->hasHeightForWidth() ? view->heightForWidth(AskView::cardWidth) : view->sizeHint().height();
    panel->setFixedSize(AskView::cardWidth, std::max(height, view->minimumSizeHint().height()));
    const QSize s = panel->size();
    // The top edge stays at the anchor: the panel grows and shrinks downwards.
    const platform::NsRect frame{anchor.x, anchor.y - s.height(), double(s.width()), double(s.height())};
    panel->move(platform::qtFromNs(frame, platform::primaryGeometry()).topLeft().toPoint());
    panel->repaint();
}

} // namespace

namespace AskPanel {

QWidget* panel() { return askHeld().data(); }

void attach(AskFlow& flow)
{
    QObject::connect(&flow, &AskFlow::windowOpenRequested, &flow, [&flow](AskState* state, platform::NsPoint) {
        auto* p = new KeyPanel;
        auto* layout = new QVBoxLayout(p);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AskView(flow, *state, p));
        p->winId(); // its native window, so its level and desktops are set before it shows
        platform::OwnWindows& own = platform::Desktop::current().ownWindows();
        own.setLevel(p->windowHandle(), 3);
        own.setAllSpaces(p->windowHandle(), true);
        // The panel is as big as the card its view paints.
        WindowShape::cutToRoundedRect(p, AskView::radius);
        askHeld() = p;
    });
    QObject::connect(&flow, &AskFlow::windowFitRequested, &flow, [&flow] {
        askFit(flow.anchor());
        if (QWidget* p = askHeld(); p && !p->isVisible()) {
            p->show();
            p->raise();
            p->activateWindow();
        }
    });
    QObject::connect(&flow, &AskFlow::windowCloseRequested, &flow, [] {
        if (QWidget* p = askHeld()) {
            p->hide();
            p->deleteLater();
        }
        askHeld() = nullptr;
    });
}

AskFlow& shared()
{
    static AskFlow* made = [] {
        auto* flow = new AskFlow(AskFlow::Deps::process(), QCoreApplication::instance());
        attach(*flow);
        return flow;
    }();
    return *made;
}

platform::NsPoint anchorFor(const platform::NsRect& under)
{
    const QScreen* screen = nullptr;
    for (const QScreen* s : QGuiApplication::screens())
        if (platform::frame(s).intersects(under)) {
            screen = s;
            break;
        }
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const platform::NsRect visible = screen ? platform::visibleFrame(screen) : platform::NsRect{};
    return AskRules::anchor(under, visible);
}

void show(const QByteArray& png, const platform::NsRect& under, bool listen)
{
    shared().show(png, anchorFor(under), listen);
}

} // namespace AskPanel

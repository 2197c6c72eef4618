#include "gui/enhance/enhance_window.h"

#include "base/agents/warm_agent.h"
#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_page.h"
#include "base/enhance/enhance_send.h"
#include "base/enhance/enhance_settings.h"
#include "base/shell/log.h"
#include "gui/enhance/enhance_pill.h"
#include "gui/enhance/enhance_recent_menu.h"
#include "gui/enhance/enhance_view.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/windows.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace {

const QString& pillKey = enhance_settings::pillAt.key;
const QString& windowKey = enhance_settings::windowAt.key;
constexpr QSize enhanceWindowSize{820, 520};
// What the window manager's decorations take, before it has framed the window once: openbox's
// title bar and borders, with room to spare.
constexpr QMargins enhanceFrameAllowance{2, 28, 2, 6};

platform::Defaults& enhanceDefaults() { return platform::Desktop::current().standardDefaults(); }

// The free area of the screen that holds `p`, else the primary screen's.
QRect enhanceFreeArea(QPoint p)
{
    QScreen* s = QGuiApplication::screenAt(p);
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}

// The window: minimising it folds it, Esc closes a large picture first, and its place is
// kept whenever it moves.
class EnhanceFrame : public QWidget {
public:
    EnhanceFrame() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint)
    {
        setWindowTitle(QStringLiteral("Enhance"));
        setObjectName(QStringLiteral("enhanceWindow"));
    }

protected:
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
            // Minimising never leaves the window in the task bar: it folds into the pill. The
            // state is not undone here, which would map the window again just as the fold
            // withdraws it; opening clears it before the window shows.
            QMetaObject::invokeMethod(
                this, [] { EnhanceWindow::fold(); }, Qt::QueuedConnection);
        }
    }
    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        if (isVisible())
            enhanceDefaults().set(windowKey, EnhancePage::pointText(frameGeometry().topLeft()));
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        EnhanceModel& m = Enhance::model();
        if (e->key() == Qt::Key_Escape && m.expanded()) {
            m.setExpanded(std::nullopt);
            return;
        }
        QWidget::keyPressEvent(e);
    }
};

struct EnhanceHeld {
    std::function<void()> warm = [] { WarmAgent::enhance().prepare(); };
    QPointer<EnhanceFrame> window;
    QPointer<EnhancePill> pill;
    EnhancePage::PillDrag drag;
};

EnhanceHeld& enhanceHeld()
{
    static EnhanceHeld h;
    return h;
}

QToolButton* enhanceTitleButton(const QString& symbol, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(symbol));
    b->setIconSize(QSize(13, 13));
    b->setFixedSize(26, 22);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

EnhanceFrame* makeEnhanceWindow()
{
    auto* w = new EnhanceFrame;
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(Look::Margin::none);
    layout->setSpacing(0);
    // Fold and Recent sit at the top right, where the title bar of the window manager cannot
    // take them.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 4, 8, 0);
    bar->setSpacing(4);
    bar->addStretch(1);
    QToolButton* recent
        = enhanceTitleButton(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Recent asks"), w);
    QToolButton* fold
        = enhanceTitleButton(QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("Fold"), w);
    recent->setObjectName(QStringLiteral("recent"));
    fold->setObjectName(QStringLiteral("fold"));
    bar->addWidget(recent);
    bar->addWidget(fold);
    layout->addLayout(bar);
    auto* view = new EnhanceView(EnhanceView::Deps::process(), w);
    layout->addWidget(view, 1);
    QObject::connect(fold, &QToolButton::clicked, w, [] { EnhanceWindow::fold(); });
    QObject::connect(recent, &QToolButton::clicked, w, [recent] { EnhanceRecentMenu::show(recent); });
    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    // What the content lays out at below its own least size, for a screen too small for it.
    view->setMinimumSize(0, 0);
    const QSize floor = w->minimumSizeHint().boundedTo(least);
    view->setMinimumSize(EnhanceView::minimum);
    const std::optional<QVariant> saved = enhanceDefaults().object(windowKey);
    if (saved) {
        // Where it was left, as large as the free area there allows.
        const QPoint at = EnhancePage::pointFrom(saved->toString());
        const QRect area = enhanceFreeArea(at);
        const QSize size
            = enhanceWindowSize.boundedTo(area.marginsRemoved(enhanceFrameAllowance).size()).expandedTo(least);
        w->resize(size);
        w->move(EnhancePage::onScreen(at, size.grownBy(enhanceFrameAllowance), area));
        return w;
    }
    // The first time: inside the free area, beside our own panels (the dock, its icon), so
    // that none of them covers the window's buttons.
    QList<QRect> panels;
    for (QWindow* o : QGuiApplication::topLevelWindows())
        if (o->isVisible() && o->type() == Qt::Tool && o->flags().testFlag(Qt::WindowStaysOnTopHint))
            panels << o->frameGeometry();
    const QRect client = EnhancePage::firstPlace(enhanceWindowSize, least, floor, enhanceFrameAllowance,
                                                 enhanceFreeArea(QCursor::pos()), panels);
    // Smaller than its least size beside the panels: the content goes as small as the place.
    if (client.width() < least.width() || client.height() < least.height())
        view->setMinimumSize(EnhanceView::minimum.boundedTo(client.size() - (least - EnhanceView::minimum)));
    w->resize(client.size());
    w->move(client.topLeft() - QPoint(enhanceFrameAllowance.left(), enhanceFrameAllowance.top()));
    return w;
}

EnhancePill* makeEnhancePill()
{
    auto* p = new EnhancePill(Enhance::model());
    p->winId(); // the native window, so its flags and desktops can be set before it shows
    platform::Desktop::current().ownWindows().setNonActivating(p->windowHandle(), false);
    platform::Desktop::current().ownWindows().setAllSpaces(p->windowHandle(), true);
    QObject::connect(p, &EnhancePill::moved, p,
                     [](QPoint topLeft) { enhanceDefaults().set(pillKey, EnhancePage::pointText(topLeft)); });
    return p;
}

void installEnhanceHooks()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Enhance::setWindowHooks(
        [] {
            EnhanceHeld& h = enhanceHeld();
            if (h.window)
                h.window->hide();
            if (h.pill)
                h.pill->hide();
        },
        [] { EnhanceWindow::open(); });
}

} // namespace

namespace EnhanceWindow {

QWidget* window() { return enhanceHeld().window.data(); }
QWidget* pill() { return enhanceHeld().pill.data(); }
bool folded() { return enhanceHeld().pill && enhanceHeld().pill->isVisible(); }
bool showing() { return folded() || (enhanceHeld().window && enhanceHeld().window->isVisible()); }

void open()
{
    EnhanceHeld& h = enhanceHeld();
    installEnhanceHooks();
    if (!h.window) {
        h.window = makeEnhanceWindow();
        // Floating over ordinary windows, ours among them, while screenshots are gathered.
        h.window->winId();
        platform::Desktop::current().ownWindows().setFloatingWindow(h.window->windowHandle());
    }
    if (h.pill)
        h.pill->hide();
    // A fold by minimising leaves the state set: the window comes back as it was, not as an icon.
    if (h.window->windowState() & Qt::WindowMinimized)
        h.window->setWindowState(h.window->windowState() & ~Qt::WindowMinimized);
    h.window->show();
    h.window->raise();
    h.window->activateWindow();
    if (h.warm)
        h.warm();
    Log::line(QStringLiteral("enhance: open"));
}

void fold()
{
    EnhanceHeld& h = enhanceHeld();
    if (!h.window)
        return;
    if (!h.pill)
        h.pill = makeEnhancePill();
    const QSize size = h.pill->sizeHint();
    h.pill->resize(size);
    const QRect frame = h.window->frameGeometry();
    const std::optional<QVariant> saved = enhanceDefaults().object(pillKey);
    // The pill's top-right corner on the window's, the first time.
    const QPoint topLeft = saved ? EnhancePage::pointFrom(saved->toString())
                                 : QPoint(frame.left() + frame.width() - size.width(), frame.top());
    h.pill->move(EnhancePage::onScreen(topLeft, size, enhanceFreeArea(topLeft)));
    h.window->hide();
    h.pill->show();
    platform::Desktop::current().ownWindows().orderFrontRegardless(h.pill->windowHandle());
    enhanceDefaults().set(pillKey, EnhancePage::pointText(h.pill->pos()));
    Log::line(QStringLiteral("enhance: folded (%1 pictures)").arg(Enhance::model().shots().size()));
}

void dragPill(QPointF mouse)
{
    EnhanceHeld& h = enhanceHeld();
    if (!h.pill)
        return;
    const QPoint to = h.drag.to(mouse, h.pill->pos(), h.pill->size(), enhanceFreeArea(mouse.toPoint()));
    h.pill->move(to);
}

void endPillDrag(QPointF mouse)
{
    EnhanceHeld& h = enhanceHeld();
    const std::optional<EnhancePage::PillDrag::End> end = h.drag.end(mouse);
    if (!end || !h.pill || !end->click)
        return;
    h.pill->move(end->origin);
    open();
}

void setWarmUp(std::function<void()> warm) { enhanceHeld().warm = std::move(warm); }

bool takePicture(const QByteArray& png)
{
    if (!showing())
        return false;
    Enhance::model().attach(png);
    if (!folded())
        open();
    return true;
}

} // namespace EnhanceWindow

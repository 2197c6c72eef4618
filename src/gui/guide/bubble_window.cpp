/*
 * Keeps the guide's bubble in a floating window that does not take the keyboard when shown: show()
 * makes it on first use, fits and places it, and close() takes it away. The remembered place is
 * the state's placed, the panel's left and top edge with y growing upwards; it is read from the
 * defaults when the state has none, and changed by drags and by moves from outside. The window's
 * own moves run with placing_ set, which lets the event filter tell them from foreign ones.
 */
#include "gui/guide/bubble_window.h"

#include "base/foundation/point_text.h"
#include "base/guide/bubble_place.h"
#include "base/guide/guide_settings.h"
#include "gui/guide/guide_windows.h"
#include "gui/shell/window_shape.h"
#include "platform/desktop.h"
#include "platform/screens.h"
#include "platform/windows.h"

#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QWindow>

namespace {

QList<Guide::ScreenArea> areas(const platform::Screens& screens)
{
    QList<Guide::ScreenArea> out;
    for (const platform::ScreenInfo& s : screens.screens())
        out.append({s.frame, s.visibleFrame});
    return out;
}

std::optional<Guide::ScreenArea> mainArea(const platform::Screens& screens)
{
    const std::optional<platform::ScreenInfo> m = screens.mainScreen();
    return m ? std::optional(Guide::ScreenArea{m->frame, m->visibleFrame}) : std::nullopt;
}

} // namespace

BubbleWindow::BubbleWindow(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

BubbleWindow::~BubbleWindow() { close(); }

platform::Defaults& BubbleWindow::defaults() const
{
    // Defaults passed in through Deps win over the desktop's standard ones.
    return deps_.defaults ? *deps_.defaults : deps_.desktop->standardDefaults();
}

// Can be called again while the panel is up, as the folded signal does: the panel is kept, and
// only its size and place are worked out anew.
void BubbleWindow::show()
{
    if (dryRun)
        return;
    platform::OwnWindows& own = deps_.desktop->ownWindows();
    if (!panel_) {
        panel_ = new GuideBubble(*deps_.state, deps_.appName, deps_.clock);
        connect(panel_, &GuideBubble::closeClicked, this, &BubbleWindow::closeClicked);
        connect(panel_, &GuideBubble::lookAgainClicked, this, &BubbleWindow::lookAgainClicked);
        connect(panel_, &GuideBubble::crossClicked, this, &BubbleWindow::crossClicked);
        connect(panel_, &GuideBubble::copyClicked, this, &BubbleWindow::copyClicked);
        connect(panel_, &GuideBubble::questionBoxClicked, this, &BubbleWindow::questionBoxClicked);
        connect(panel_, &GuideBubble::questionSent, this, &BubbleWindow::questionSent);
        connect(panel_, &GuideBubble::folded, this, &BubbleWindow::show);
        connect(panel_, &GuideBubble::dragged, this, &BubbleWindow::dragged);
        connect(panel_, &GuideBubble::dropped, this, &BubbleWindow::dropped);
        panel_->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        panel_->setAttribute(Qt::WA_ShowWithoutActivating);
        panel_->setWindowTitle(QStringLiteral("Guide"));
        // Forces the native window into being, since windowHandle() is null before that and the
        // calls below need it. The window flags are set earlier so that it is created with them.
        panel_->winId();
        QWindow* w = panel_->windowHandle();
        own.setNonActivating(w, true);
        own.setLevel(w, platform::WindowLevel::screenSaver);
        own.setAllSpaces(w, true);
        w->installEventFilter(this);
        // The panel and the pill it folds to are each cut to what they paint.
        WindowShape::cutToOutline(
            panel_, [](const QWidget& v) { return static_cast<const GuideBubble&>(v).outline(); },
            [desktop = deps_.desktop] { return desktop->ownWindows().composited(); });
    }
    // Pending layout work is done before size() is read, because the place is worked out from that
    // size.
    panel_->layout()->activate();
    const QSizeF size = panel_->size();
    GuideState& state = *deps_.state;
    // A place already in the state wins; the saved one is read only when there is none, and then
    // stays in the state for later calls.
    if (!state.placed)
        if (const std::optional<QString> saved = GuideSettings::panelTop.stored(defaults())) {
            const foundation::PointValue p = foundation::pointFromText(*saved);
            state.placed = QPointF(p.x, p.y);
        }
    const platform::Screens& screens = deps_.desktop->screens();
    const std::optional<Guide::ScreenArea> main = mainArea(screens);
    std::optional<platform::NsPoint> placed;
    platform::NsPoint spot;
    // The free spot is worked out only when no place is remembered. Without a main screen it gets
    // an empty area.
    if (state.placed)
        placed = platform::NsPoint{state.placed->x(), state.placed->y()};
    else
        spot = Guide::spot(size, main ? main->visible : platform::NsRect{},
                           Guide::ringObstacles(state.steps, GuideWindows::primaryTop(screens)));
    const platform::NsRect frame = Guide::showFrame(placed, spot, size, areas(screens), main);
    // The Move event may arrive during the call, when placing_ makes the filter skip it, or later,
    // when the filter compares it with set_. Both are therefore set before the window is moved.
    placing_ = true;
    set_ = platform::NsPoint{frame.x, frame.y};
    platform::place(panel_->windowHandle(), frame);
    placing_ = false;
    // Brought to the front only after it has been placed, so it does not first appear at its old
    // position.
    own.orderFrontRegardless(panel_->windowHandle());
}

void BubbleWindow::dragged(platform::NsPoint mouse)
{
    if (!panel_)
        return;
    const platform::NsRect now = platform::frame(panel_->windowHandle());
    // The first call of a drag notes the mouse and the panel's origin. Later calls work from that
    // same start and not from the previous step, so small errors do not add up.
    if (!drag_)
        drag_ = Drag{mouse, {now.x, now.y}};
    const QSizeF size(now.width, now.height);
    const platform::Screens& screens = deps_.desktop->screens();
    const platform::NsPoint o
        = Guide::dragOrigin(drag_->mouse, drag_->origin, mouse, size, areas(screens), mainArea(screens));
    placing_ = true;
    set_ = o;
    platform::place(panel_->windowHandle(), {o.x, o.y, now.width, now.height});
    placing_ = false;
    // Stored as the top edge, while the origin is the bottom one: origin y 200 with height 120
    // gives 320. A panel that changes its height can so keep its top in place.
    deps_.state->placed = QPointF(o.x, o.y + now.height);
}

// Writes to the defaults once, at the end of a drag and not at each step; a drop without a drag
// before it writes nothing.
void BubbleWindow::dropped()
{
    if (!drag_)
        return;
    drag_.reset();
    if (const std::optional<QPointF> p = deps_.state->placed)
        GuideSettings::panelTop.set(defaults(), foundation::pointText(p->x(), p->y()));
}

// May be called with no panel up. A drag under way is forgotten, so it cannot go on with the next
// panel.
void BubbleWindow::close()
{
    drag_.reset();
    if (!panel_)
        return;
    // Taken off the screen at once, as the deletion waits for the event loop.
    deps_.desktop->ownWindows().orderOut(panel_->windowHandle());
    // Later: the close may come from one of the bubble's own buttons.
    panel_->deleteLater();
    // From here on the next show() makes a new panel, and the event filter ignores what still
    // comes from the old window.
    panel_ = nullptr;
}

// The panel is tied to the state it was made with, so it has to go before the state is swapped.
// Nothing is shown again until the next show(), which needs a state that is not null.
void BubbleWindow::setState(GuideState* state)
{
    close();
    deps_.state = state;
}

void BubbleWindow::makeKey()
{
    // The panel comes up without the keyboard, so typing needs this explicit request. The field
    // gets the focus only while it is visible.
    if (!panel_)
        return;
    panel_->windowHandle()->requestActivate();
    if (panel_->questionField()->isVisible())
        panel_->questionField()->setFocus();
}

bool BubbleWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Moves the guide did not make (the screens changed under it) become the remembered place.
    if (panel_ && watched == panel_->windowHandle() && event->type() == QEvent::Move && !placing_) {
        const platform::NsRect f = platform::frame(panel_->windowHandle());
        // Tells a late report of the guide's own move from a foreign one. With set_ at 100, 200 a
        // report of 100.2, 200.2 differs by 0.4 and is ignored, while 101, 200 differs by 1 and is
        // remembered. This changes only the state; dropped() writes the defaults.
        if (!set_ || std::abs(f.x - set_->x) + std::abs(f.y - set_->y) > 0.5)
            deps_.state->placed = QPointF(f.x, f.maxY());
    }
    return QObject::eventFilter(watched, event);
}

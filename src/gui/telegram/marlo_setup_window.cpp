#include "gui/telegram/marlo_setup_window.h"

#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace {

// The set-up at its own size, unless the screen is shorter than its steps: then the window
// stands inside the screen and the steps scroll.
class SetupFrame final : public QScrollArea {
public:
    // Room kept on the screen for the window's decorations and a panel.
    static constexpr int kept = 96;

    explicit SetupFrame(QWidget* view, QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        setWidget(view);
        view->installEventFilter(this);
    }

    QSize sizeHint() const override
    {
        const QWidget* view = widget();
        const QSize want = view ? view->size() : QSize();
        const QScreen* s = screen();
        const int room = s ? s->availableGeometry().height() - kept : want.height();
        if (want.height() <= room)
            return want;
        return {want.width() + verticalScrollBar()->sizeHint().width(), std::max(room, 120)};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::Resize) {
            updateGeometry();
            if (QWidget* w = window(); w != this)
                w->adjustSize();
        }
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

namespace MarloSetupWindow {

QWidget* content(QWidget* view, QWidget* parent) { return new SetupFrame(view, parent); }

} // namespace MarloSetupWindow

/*
 * Holds the process's history window and its model, each made on first use. toggle() gives
 * KeptWindow the held pointer, a maker for the window and a step that reloads the model.
 */
#include "gui/history/history_window.h"

#include "base/history/history_model.h"
#include "gui/history/history_view.h"

#include "gui/shell/kept_window.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// A QPointer turns null by itself if the window is deleted, so window() gives no dangling pointer.
QPointer<QWidget>& held()
{
    static QPointer<QWidget> w;
    return w;
}
} // namespace

namespace HistoryWindow {

HistoryModel& model()
{
    // Never deleted, so the view and the timer below can rely on it until the process ends.
    static HistoryModel* m = new HistoryModel(HistoryModel::Deps::process());
    return *m;
}

QWidget* window() { return held().data(); }

void toggle()
{
    KeptWindow::toggle(
        held(),
        [] {
            auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
            w->setObjectName(QStringLiteral("historyWindow"));
            w->setWindowTitle(QStringLiteral("Claude History"));
            auto* layout = new QVBoxLayout(w);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new HistoryView(model(), HistoryView::Env::app(), w));
            w->setMinimumSize(HistoryView::minimum);
            w->resize(HistoryView::defaultSize);
            return w;
        },
        [](QWidget* w) {
            model().load();
            if (!w->isVisible()) {
                // The setting is read now but applied on a later turn of the event loop, so the
                // value is the one at opening.
                const bool open = model().sessionsOpenSetting();
                QTimer::singleShot(0, &model(), [open] { model().setSessionsShown(open); });
            }
        });
}

} // namespace HistoryWindow

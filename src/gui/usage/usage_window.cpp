/*
 * Holds the window and the two models behind it, each made at the first call that needs it.
 * toggle() hands the held pointer and two callbacks to the kept-window helper: one builds the
 * window around a view on the shared models, the other gets the usage model going.
 */
#include "gui/usage/usage_window.h"

#include "base/shell/app_name.h"
#include "base/usage/activity_model.h"
#include "base/usage/usage_model.h"
#include "gui/shell/kept_window.h"
#include "gui/shell/shown.h"
#include "gui/usage/usage_view.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
// A QPointer turns null when its widget is destroyed, so callers never see a dangling window.
QPointer<QWidget>& usageHeld()
{
    static QPointer<QWidget> w;
    return w;
}
} // namespace

namespace UsageWindow {

UsageModel& model()
{
    // Held by a plain pointer that is not deleted, so no destructor runs among the statics at
    // exit.
    static UsageModel* m = new UsageModel(UsageDeps::process());
    return *m;
}

ActivityModel& activity()
{
    static ActivityModel* m = new ActivityModel(UsageDeps::process());
    return *m;
}

QWidget* window() { return usageHeld().data(); }

void toggle()
{
    KeptWindow::toggle(
        usageHeld(),
        [] {
            auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                               | Qt::WindowMaximizeButtonHint);
            gui::Shown::setTitle(w, AppName::shown() + QStringLiteral(" Usage"));
            auto* layout = new QVBoxLayout(w);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new UsageView(model(), activity(), w));
            w->setMinimumSize(UsageView::minimum);
            w->resize(620, 680);
            return w;
        },
        [](QWidget*) {
            // The test looks the window up at each call instead of capturing it, so it answers
            // false once the window is gone.
            model().setVisible([] { return usageHeld() && usageHeld()->isVisible(); });
            model().checkLimits();
            model().startTicking();
        });
}

} // namespace UsageWindow

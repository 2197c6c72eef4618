/*
 * Holds the process's single window and model and joins the view's paste signal to the shared
 * paster. toggle gives KeptWindow the place where the window is kept, a function that builds it
 * and a function that brings the model up to date.
 */
#include "gui/commands/commands_window.h"

#include "base/commands/commands_model.h"
#include "base/paste/paster.h"
#include "gui/commands/commands_view.h"

#include "gui/shell/kept_window.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
// A QPointer becomes null if the window is destroyed, so window() then returns null and not a
// stale pointer.
QPointer<QWidget>& held()
{
    static QPointer<QWidget> w;
    return w;
}
} // namespace

namespace CommandsWindow {

CommandsModel& model()
{
    // Never deleted, so the reference the view holds stays valid however long the window lives.
    static CommandsModel* m = new CommandsModel(CommandsModel::Deps::process());
    return *m;
}

QWidget* window() { return held().data(); }

void toggle()
{
    KeptWindow::toggle(
        held(),
        [] {
            auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                               | Qt::WindowMaximizeButtonHint);
            w->setWindowTitle(QStringLiteral("Claude Commands"));
            auto* layout = new QVBoxLayout(w);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* view = new CommandsView(model(), w);
            QObject::connect(view, &CommandsView::pasteClicked, view,
                             [](const QString& text) { Paster::shared().pasteIntoClaude(text); });
            layout->addWidget(view);
            w->resize(720, 640);
            return w;
        },
        [](QWidget*) {
            model().loadDoc();
            model().readMenus();
            model().chooseOpeningTab();
        });
}

} // namespace CommandsWindow

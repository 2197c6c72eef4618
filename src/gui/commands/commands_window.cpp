#include "gui/commands/commands_window.h"

#include "base/chat_bridge/paster.h"
#include "base/commands/commands_model.h"
#include "gui/commands/commands_view.h"

#include "gui/shell/kept_window.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<QWidget>& held()
{
    static QPointer<QWidget> w;
    return w;
}
} // namespace

namespace CommandsWindow {

CommandsModel& model()
{
    static CommandsModel* m = new CommandsModel(CommandsModel::Deps::process());
    return *m;
}

QWidget* window() { return held().data(); }

void toggle()
{
    QWidget* w = held();
    if (KeptWindow::inFront(w)) {
        w->close();
        return;
    }
    if (!w) {
        w = new QWidget(nullptr,
                        Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
        w->setWindowTitle(QStringLiteral("Claude Commands"));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new CommandsView(
            model(), [](const QString& text) { Paster::shared().pasteIntoClaude(text); }, w));
        w->resize(720, 640);
        KeptWindow::centre(w);
        held() = w;
    }
    model().loadDoc();
    model().readMenus();
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace CommandsWindow

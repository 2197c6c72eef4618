#include "gui/guard/welcome_window.h"

#include "base/guard/welcome_model.h"
#include "gui/guard/welcome_view.h"
#include "gui/shell/kept_window.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace WelcomeWindow {

namespace {
QPointer<QWidget>& held()
{
    static QPointer<QWidget> w;
    return w;
}
QPointer<gui::WelcomeView>& heldView()
{
    static QPointer<gui::WelcomeView> v;
    return v;
}
} // namespace

QWidget* window() { return held().data(); }
gui::WelcomeView* view() { return heldView().data(); }

void show()
{
    QWidget* w = held();
    if (!w) {
        w = new QWidget(nullptr,
                        Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        w->setObjectName(QStringLiteral("welcomeWindow"));
        w->setWindowTitle(QStringLiteral("Welcome"));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // The model lives as long as the window's content.
        auto* model = new WelcomeModel(WelcomeModel::Deps::process(), w);
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        auto* content = new gui::WelcomeView(*model, gui::WelcomeView::Env::process(), w);
        layout->addWidget(content);
        w->adjustSize();
        KeptWindow::place(w);
        held() = w;
        heldView() = content;
    }
    w->show();
    w->raise();
    w->activateWindow();
}

void close()
{
    // Hidden, not closed: a closed top-level loses its native window, and the view's refresh,
    // still running in the same turn, painted into the window that was gone and showed it anew.
    if (QWidget* w = held())
        w->hide();
}

} // namespace WelcomeWindow

/*
 * Makes the snippet window and its model on first use and brings the same pair back later. open()
 * connects the view to the rest of the program through Env: a replace question, the agent store's
 * mode and whether typed triggers work on this desktop. The store passed in matters only while
 * there is no model yet.
 */
#include "gui/snippets/lens_window.h"

#include "base/agents/agent_store.h"
#include "base/snippets/lens_editor.h"
#include "gui/shell/kept_window.h"
#include "gui/snippets/lens_window_view.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/privacy.h"

#include <QGuiApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The window pointer turns null if the widget is destroyed, and open() then builds a new one over
// the same model, which the application object owns.
struct Held {
    QPointer<QWidget> window;
    LensEditor* editor = nullptr;
};

Held& held()
{
    static Held h;
    return h;
}

bool askReplace(const QString& question)
{
    platform::Alert alert;
    alert.message = question;
    alert.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
    // The result is the pressed button's index, so only 0, "Replace", means yes.
    return platform::Desktop::current().dialogs().alert(alert) == 0;
}

} // namespace

namespace LensWindow {

QWidget* window() { return held().window.data(); }
LensEditor* editor() { return held().editor; }

void open(const LensStore& store)
{
    Held& h = held();
    if (!h.window) {
        // The model lives for the process, so a window closed and opened again shows the same.
        if (!h.editor)
            h.editor = new LensEditor(store, qApp);
        auto* w = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                           | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
        w->setWindowTitle(QStringLiteral("Snippets"));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        LensEditorPane::Env env;
        env.replace = askReplace;
        env.setMode = [](const QString& name) { AgentStore::shared().setMode(name); };
        env.triggersTyped = !platform::Desktop::current().privacy().wayland();
        layout->addWidget(new LensWindowView(*h.editor, env, w));
        w->setMinimumSize(LensWindowView::minimumWidth, LensWindowView::minimumHeight);
        KeptWindow::place(w, QSize(width, height));
        h.window = w;
    }
    // show() alone would leave a window that is already open behind the others.
    h.window->show();
    h.window->raise();
    h.window->activateWindow();
}

} // namespace LensWindow

#include "gui/status/status_window.h"

#include "base/history/history_model.h"
#include "gui/status/status_view.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <memory>

StatusWindow::Env StatusWindow::Env::process()
{
    Env env;
    env.model = StatusModel::Deps::process();
    env.sessions = [](QObject* context, std::function<void(const QList<StatusSession>&)> done) {
        // The sessions come from the engine's history list, read afresh at each opening.
        auto* history = new HistoryModel(HistoryModel::Deps::process(), context);
        auto asked = std::make_shared<bool>(false);
        QObject::connect(history, &HistoryModel::changed, history, [history, asked, done = std::move(done)] {
            if (history->loading()) {
                *asked = true;
                return;
            }
            if (!*asked)
                return;
            *asked = false;
            done(StatusSession::newest(history->sessions(), offered));
            history->deleteLater();
        });
        history->load();
    };
    return env;
}

StatusWindow::StatusWindow(Env env, QWidget* parent)
    : QWidget(parent, Qt::Window), env_(std::move(env)), model_(env_.model), view_(new StatusView(model_, this))
{
    setWindowTitle(QStringLiteral("Live status"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is as big as the card, which grows with its rows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view_);
}

void StatusWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (env_.sessions)
        env_.sessions(this, [this](const QList<StatusSession>& sessions) { model_.setSessions(sessions); });
    if (model_.session() && !model_.following())
        model_.watch(*model_.session());
}

void StatusWindow::closeEvent(QCloseEvent* e)
{
    // Nobody sees the card any more: no reads every second for it.
    model_.stop();
    QWidget::closeEvent(e);
}

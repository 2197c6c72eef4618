#include "gui/status/status_window.h"

#include "base/foundation/wired.h"
#include "base/history/history_model.h"
#include "gui/status/status_view.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <memory>

StatusWindow::Env StatusWindow::Env::process() { return wired::make<Env>("StatusWindow::Env"); }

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

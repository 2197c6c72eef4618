#pragma once
// The live status window: the card over a model of its own. Each opening asks for the sessions
// its menu offers; closing it ends the model's timer, and opening it again follows the session
// it showed afresh.
#include "base/status/status_model.h"
#include "base/status/status_session.h"

#include <QWidget>
#include <functional>

class StatusView;

class StatusWindow : public QWidget {
public:
    // Answers the sessions to offer, once, on the GUI thread; dropped when `context` is gone.
    using SessionSource = std::function<void(QObject* context, std::function<void(const QList<StatusSession>&)> done)>;
    struct Env {
        StatusModel::Deps model;
        SessionSource sessions;
        // The running app's (the process's clock and scheduler; the newest sessions of the
        // engine's history), as src/app/wiring/status_wiring.cpp makes them.
        static Env process();
    };
    // How many sessions the menu offers.
    static constexpr qsizetype offered = 12;

    explicit StatusWindow(Env env, QWidget* parent = nullptr);

    StatusModel& model() { return model_; }
    StatusView& view() { return *view_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    Env env_;
    StatusModel model_;
    StatusView* view_;
};

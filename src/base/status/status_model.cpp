#include "base/status/status_model.h"

#include "base/foundation/clock.h"
#include "base/foundation/wired.h"

StatusModel::Deps StatusModel::Deps::process() { return wired::make<Deps>("StatusModel::Deps"); }

StatusModel::StatusModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

StatusModel::~StatusModel() { stop(); }

void StatusModel::watch(const StatusSession& session)
{
    session_ = session;
    auto reader = std::make_shared<StatusReader>(session.path);
    reader_ = reader;
    rows_.clear();
    ask_.clear();
    ready_ = false;
    // The first read takes the transcript from its start; the GUI thread leaves the reader
    // alone until it is in. A reader another watch replaced meanwhile is dropped.
    deps_.offload(
        this, [reader] { reader->update(); },
        [this, reader] {
            if (reader_ != reader)
                return;
            ready_ = true;
            publish(*reader);
        });
    stop();
    timer_ = deps_.scheduler->every(tickMs, [this] { fire(); });
    emit changed();
}

void StatusModel::stop()
{
    if (timer_ != 0)
        deps_.scheduler->cancel(timer_);
    timer_ = 0;
}

void StatusModel::fire()
{
    if (!reader_ || !ready_)
        return;
    if (reader_->update()) {
        publish(*reader_);
        return;
    }
    ++tick_;
    emit changed();
}

void StatusModel::publish(const StatusReader& reader)
{
    tasks_ = !reader.taskOrder().isEmpty() || !reader.todos().isEmpty();
    ask_ = reader.ask();
    QList<StatusRow> rows = tasks_ ? reader.taskRows() : reader.steps();
    // Only the published copy stops: the reader's rows stay running, so a later line can end them.
    if (const auto& last = reader.lastAt(); last && last->msecsTo(deps_.clock->now()) > quietMs) {
        for (StatusRow& row : rows) {
            if (row.state == StatusRow::State::working) {
                row.state = StatusRow::State::stopped;
                row.ended = *last;
            }
        }
    }
    if (tasks_ || rows.size() <= shownSteps) {
        earlier_ = 0;
    } else {
        earlier_ = int(rows.size() - shownSteps);
        rows = rows.mid(rows.size() - shownSteps);
    }
    rows_ = rows;
    emit changed();
}

void StatusModel::setSessions(const QList<StatusSession>& sessions)
{
    if (sessions_ == sessions)
        return;
    sessions_ = sessions;
    emit changed();
}

void StatusModel::setSession(const std::optional<StatusSession>& session)
{
    session_ = session;
    emit changed();
}

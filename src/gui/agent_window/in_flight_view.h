#pragma once
// The live card of a team batch under way: the lead's line and one row per team agent, each
// opening to its steps. It redraws itself every second, and whenever the store hands it the
// batch again, by setting the texts of the same labels; nothing is rebuilt but a member's step
// lines when its steps changed.
#include "base/agent_window/live_batch.h"
#include "base/agents/run.h"
#include "gui/shell/disclosure.h"
#include "gui/shell/page_view.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QTimer;
class QToolButton;
class QVBoxLayout;

class Spinner;

namespace inflight {
class Badge;
} // namespace inflight

class InFlightView : public QFrame {
    Q_OBJECT
public:
    struct Input {
        QList<Run> pulls;                            // the batch's member runs, newest first
        std::optional<Run> report;                   // the lead's report, once started
        QStringList team;                            // the mission's team agents, in order
        std::function<QColor(const QString&)> color; // a team agent's colour
    };

    // One team agent's row: a disclosure header and, while open, its steps and model.
    class MemberRow : public QWidget {
    public:
        MemberRow(const QString& name, QWidget* parent);
        void display(const LiveBatch::Member& member, const QColor& color);
        bool isOpen() const { return open_; }
        void setOpen(bool open);
        QToolButton* disclosure() const { return disclosure_; }
        QLabel* nameLabel() const;
        QLabel* status() const;
        QLabel* elapsed() const { return elapsed_; }
        QLabel* mark() const { return mark_; }
        QWidget* spinner() const;
        QWidget* details() const { return details_; }
        // The detail lines as shown: "No steps yet." or the steps, then the model line.
        QStringList detailTexts() const;

    private:
        void showDetails(const LiveBatch::Member& member);
        bool open_ = false;
        Disclosure* disclosure_;
        inflight::Badge* badge_;
        QLabel* name_;
        ElidedLabel* status_;
        QLabel* elapsed_;
        Spinner* spinner_;
        QLabel* mark_;
        QWidget* details_;
        QVBoxLayout* detailLines_;
        std::optional<QStringList> shownSteps_;
        std::optional<std::optional<QString>> shownModel_;
        LiveBatch::Member::Mark shownMark_ = LiveBatch::Member::Mark::none;
        bool markShown_ = false;
    };

    InFlightView(Input input, const PageContext& context, QWidget* parent = nullptr);

    // The store re-read the batch.
    void update(Input input);
    // One step of the one-second timeline: re-reads the run folders and sets what moved.
    void tick();

    const Input& input() const { return input_; }
    const LiveBatch::Card& card() const { return card_; }
    const QTimer* timer() const { return timer_; }
    QLabel* leadStatus() const;
    QWidget* leadSpinner() const;
    const QList<MemberRow*>& rows() const { return rows_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void buildRows();

    Input input_;
    PageContext context_;
    LiveBatch::Card card_;
    QTimer* timer_;
    ElidedLabel* leadStatus_;
    Spinner* leadSpinner_;
    QVBoxLayout* memberList_;
    QList<MemberRow*> rows_;
    QStringList builtFor_;
};

#pragma once
// One report in a mission's run list: a collapsible card with the report's subject, kind, author
// and snippet, opened to the report text with its team batch, rating and forwarding. What the
// user does to it (opening it, rating it, replying) it signals; the run list connects that.
#include "base/agent_window/report_card.h"
#include "base/agents/run.h"
#include "gui/shell/page_view.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class QVBoxLayout;
class FittedLabel;
class IconTile;
class Popover;
class RunLog;
class StepList;

class ReportView : public QWidget {
    Q_OBJECT
public:
    // What the run list hands a card.
    struct Fields {
        Run run;
        bool open = false;                                 // the card's open state, owned by the run list
        QList<Run> members;                                // the batch's other runs; empty for a lone run
        QString author;                                    // who wrote the report
        std::optional<QColor> authorColor;                 // none: the author's own palette colour
        std::function<QColor(const QString&)> memberColor; // none: every member gets the member colour
        QString mission;                                   // the mission's shown title
        bool canReply = false;                             // the card offers replies (replied())
    };
    ReportView(Fields fields, const PageContext& context, QWidget* parent = nullptr);
    // The same report as re-read by the store; redraws only what changed.
    void update(Fields fields);
    const Fields& fields() const { return fields_; }

    // The card as shown now: open (the run list's state, or the user's flip not yet echoed
    // back) and whether the details popover is up.
    bool isOpen() const { return fields_.open; }
    bool detailsShown() const { return details_; }
    // What a click on the header does: flips the card, and opening it counts as reading it.
    void toggleOpen();
    // What the "to you" button does.
    void toggleDetails();
    QWidget* header() const { return header_; }
    // Null until the details first open.
    Popover* detailsPopover() const { return popover_; }

    // Where the details' run button shows a run folder; the desktop's file manager by default.
    void setRevealer(std::function<void(const QString& folder)> reveal) { reveal_ = std::move(reveal); }

signals:
    void openToggled(bool open);        // the user opened or closed the card
    void rated(const QString& verdict); // ReportCard::useful or notUseful
    void replied(const QString& text);  // a quick reply; empty: the mission chat to write one
protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void syncHeader();
    void syncOpenSection();
    void syncFooterState();
    QWidget* buildStatusPart();
    QWidget* buildBatch();
    QWidget* buildReplies();
    QWidget* buildFooter();
    QWidget* buildDetails();
    QList<ReportCard::DetailRow> detailRows() const;
    void fillForwardMenu();
    QColor authorColor() const;
    QColor memberColor(const QString& name) const;
    // The status part is rebuilt only when what it shows changed.
    QString statusSignature() const;
    QString reportText() const;
    // The run's status line at `now`, the steps taken from the run's shared stream follower.
    std::optional<ReportCard::StatusLine> currentStatus(const QDateTime& now);

    Fields fields_;
    PageContext context_;
    bool details_ = false;
    std::function<void(const QString&)> reveal_;

    QVBoxLayout* column_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* chevron_ = nullptr;
    FittedLabel* title_ = nullptr;
    QLabel* chip_ = nullptr;
    QWidget* tileSlot_ = nullptr;
    IconTile* tile_ = nullptr;
    QColor tileColor_;
    QLabel* author_ = nullptr;
    FittedLabel* mission_ = nullptr;
    QToolButton* toYou_ = nullptr;
    QLabel* time_ = nullptr;
    FittedLabel* snippet_ = nullptr;
    bool snippetFailed_ = false;
    QPointer<QLabel> progress_; // the open working run's label, updated as it ticks
    QTimer* tick_ = nullptr;
    QWidget* openSection_ = nullptr;
    QVBoxLayout* openColumn_ = nullptr;
    StepList* steps_ = nullptr;
    RunLog* log_ = nullptr;
    QPointer<QWidget> status_;
    QString statusKey_;
    QPointer<QToolButton> useful_;
    QPointer<QToolButton> notUseful_;
    QPointer<QToolButton> speak_;
    bool watchingSpeech_ = false; // hears when the voice starts or stops reading
    QPointer<QMenu> forwardMenu_;
    Popover* popover_ = nullptr;

    QList<ReportCard::DetailRow> detailRows_; // what the popover shows now
    QString look_;                            // the open state and scheme the header is drawn in
};

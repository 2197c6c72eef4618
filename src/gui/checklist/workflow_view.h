#pragma once
// The practice run on screen: the five steps with the current one lit, the banner saying it
// is a simulation, the sample tickets by repository with their marks, ranks, reasons and
// answers, the question box, and the footer's sentence with Start over and the step's main
// button (Return presses it). Rows are built again only when the tickets, the step or the open
// question box change, so typing a question keeps its field.
#include "base/checklist/mock_ticket.h"

#include <QList>
#include <QWidget>
#include <optional>

class WorkflowMock;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Spinner;

class WorkflowView : public QWidget {
    Q_OBJECT
public:
    explicit WorkflowView(WorkflowMock& flow, QWidget* parent = nullptr);

    QPushButton* mainButton() const { return main_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void follow();
    void buildSteps();
    void buildRows();
    QWidget* ticketRow(const MockTicket& t, QWidget* parent);
    void askNow(qint64 id);

    WorkflowMock& flow_;
    QWidget* steps_;
    QVBoxLayout* sections_;
    QWidget* sectionsBox_;
    QLabel* hint_;
    QWidget* thinking_;
    QPushButton* main_;
    QLineEdit* question_ = nullptr;
    QPushButton* ask_ = nullptr;
    // What the rows were built from.
    QList<MockTicket> builtTickets_;
    int builtStep_ = -1;
    std::optional<qint64> builtAsking_;
    bool built_ = false;
    bool rebuildQueued_ = false;
};

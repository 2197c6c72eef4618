#pragma once
// The call-a-meeting sheet: every team with its leads and their team agents to pick from, an
// agenda, and "Start meeting", which calls the store's board. A meeting the store turns down
// (one is still running, or one started under a minute ago) keeps the sheet open and says so,
// and an engine that could not start the meeting is reported once it has given up.
#include "base/conversation/meeting_invite.h"
#include "base/conversation/meeting_setup_model.h"

#include <QDialog>
#include <functional>

class AgentEngine;
class AgentStore;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class MeetingSetup : public QDialog {
    Q_OBJECT
public:
    // `tell` shows a late failure (a notice when unset).
    MeetingSetup(const MeetingInvite& invite, AgentEngine& engine, std::function<void(const QString&)> tell = {},
                 QWidget* parent = nullptr);
    ~MeetingSetup() override;

    const MeetingSetupModel& model() const { return model_; }
    const MeetingInvite& invite() const { return invite_; }
    // Starts the meeting, as the button does.
    void start();

    QPlainTextEdit* agendaField() const { return agenda_; }
    // One checkbox per lead and team agent, in list order; its "key" property is the person key.
    QList<QCheckBox*> people() const { return boxes_; }
    QCheckBox* person(const QString& key) const;
    // The team headers' texts, in order.
    QStringList teamHeaders() const;
    QPushButton* allLeadsButton() const { return allLeads_; }
    QPushButton* noOneButton() const { return noOne_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* startButton() const { return start_; }
    QLabel* failure() const { return failure_; }

signals:
    // The meeting has started and the sheet has closed.
    void meetingStarted();

private:
    void rebuild();
    void refresh();

    MeetingInvite invite_;
    AgentEngine& engine_;
    AgentStore& store_;
    std::function<void(const QString&)> tell_;
    MeetingSetupModel model_;
    QPlainTextEdit* agenda_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QList<QCheckBox*> boxes_;
    QList<QLabel*> headers_;
    QLabel* failure_;
    QPushButton* allLeads_;
    QPushButton* noOne_;
    QPushButton* cancel_;
    QPushButton* start_;
};

#pragma once
// The reading pane's list of the briefs or of the meeting room's meetings: one card per
// conversation, newest first, with the archived ones behind the shared "Archived (N)" switch,
// "Call a meeting" in the room, and each card's Open, Archive and Move to Trash. Everything it
// lists is marked seen each time the pane comes on screen.
#include "base/agents/conversation.h"
#include "gui/conversation/shelf_controls.h"

#include <QFrame>
#include <QMap>

class QLabel;
class QMenu;
class QPushButton;
class QVBoxLayout;
class MarkdownView;

class BriefCard : public QFrame {
    Q_OBJECT
public:
    BriefCard(const Conversation& chat, bool archived, const PageContext& context, QWidget* parent = nullptr);
    const Conversation& chat() const { return chat_; }
    bool archived() const { return archived_; }
    QLabel* date() const { return date_; }
    QLabel* messages() const { return messages_; }
    QPushButton* open() const { return open_; }
    QLabel* agenda() const { return agenda_; }
    QLabel* attendees() const { return attendees_; }
    QWidget* writing() const { return writing_; }
    MarkdownView* report() const { return report_; }
    // The card's context menu, as a right click opens it.
    QMenu* menu();

protected:
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    Conversation chat_;
    bool archived_;
    PageContext context_;
    QLabel* date_;
    QLabel* messages_ = nullptr;
    QPushButton* open_;
    QLabel* agenda_ = nullptr;
    QLabel* attendees_ = nullptr;
    QWidget* writing_ = nullptr;
    MarkdownView* report_ = nullptr;
};

class ReportsPane : public ConversationShelf::ListPage {
    Q_OBJECT
public:
    ReportsPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context,
                QWidget* parent = nullptr);
    const QList<BriefCard*>& cards() const { return cards_; }
    // Null outside the meeting room.
    QPushButton* meetingButton() const { return meeting_; }

protected:
    qsizetype relistItems(const ConversationShelf::Listing& listing) override;
    void showEvent(QShowEvent* e) override;

private:
    QPushButton* meeting_ = nullptr;
    QList<BriefCard*> cards_;
};

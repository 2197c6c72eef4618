#pragma once
// The reading pane's list of the conversations that came in from one channel (this Mac,
// Telegram, phone calls, live voice): compact rows, newest first, each opening its conversation
// in the chat pane, with the archived ones behind the shared "Archived (N)" switch and each
// row's Archive and Move to Trash. It marks nothing seen.
#include "base/agents/conversation.h"
#include "gui/conversation/shelf_controls.h"

#include <QAbstractButton>

class ClampedText;
class QLabel;
class QMenu;
class QVBoxLayout;

class ChannelRow : public QAbstractButton {
    Q_OBJECT
public:
    ChannelRow(const Conversation& chat, bool archived, const PageContext& context, QWidget* parent = nullptr);
    const Conversation& chat() const { return chat_; }
    bool archived() const { return archived_; }
    ClampedText* question() const { return question_; }
    ClampedText* preview() const { return preview_; }
    QLabel* meta() const { return meta_; }
    QMenu* menu();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    Conversation chat_;
    bool archived_;
    PageContext context_;
    ClampedText* question_;
    ClampedText* preview_ = nullptr;
    QLabel* meta_;
};

class ChannelPane : public ConversationShelf::ListPage {
    Q_OBJECT
public:
    ChannelPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context,
                QWidget* parent = nullptr);
    const QList<ChannelRow*>& rows() const { return rows_; }

protected:
    qsizetype relistItems(const ConversationShelf::Listing& listing) override;

private:
    QList<ChannelRow*> rows_;
};

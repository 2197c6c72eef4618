#pragma once
// The reading pane's list of the conversations that came in from one channel (this Mac,
// Telegram, phone calls, live voice): compact rows, newest first, each opening its conversation
// in the chat pane, with the archived ones behind the shared "Archived (N)" switch and each
// row's Archive and Move to Trash. It marks nothing seen.
#include "base/agents/conversation.h"
#include "gui/agent_window/page_view.h"

#include <QAbstractButton>

class ClampedText;
class QLabel;
class QMenu;
class QVBoxLayout;
namespace ConversationShelf { class ArchivedToggle; }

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

class ChannelPane : public PageView {
    Q_OBJECT
public:
    ChannelPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent = nullptr);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;

    const QList<Conversation>& chats() const { return chats_; }
    const QList<ChannelRow*>& rows() const { return rows_; }
    ConversationShelf::ArchivedToggle* archivedToggle() const { return toggle_; }
    QLabel* emptyNote() const { return empty_; }
private:
    void redraw();
    ReadingPage page_;
    QList<Conversation> chats_;
    ConversationShelf::ArchivedToggle* toggle_;
    QVBoxLayout* list_;
    QLabel* empty_;
    QList<ChannelRow*> rows_;
};

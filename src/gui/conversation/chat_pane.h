#pragma once
// The reading pane's chat page: one conversation with the assistant, or a new one, with its
// transcript and composer.
#include "base/conversation/chat_send.h"
#include "gui/shell/page_view.h"

#include <optional>

class Composer;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class Transcript;

class ChatPane : public PageView {
    Q_OBJECT
public:
    ChatPane(const ReadingPage& page, const ReadingInput& input, const PageContext& context, QWidget* parent = nullptr);
    void refresh(const ReadingPage& page, const ReadingInput& input) override;

    // The conversation shown; none for a new chat.
    const std::optional<Conversation>& chat() const { return chat_; }
    Composer* composer() const { return composer_; }
    Transcript* transcript() const { return transcript_; }
    QWidget* header() const { return header_; }
    QWidget* emptyState() const { return empty_; }
    const ChatSender& sender() const { return sender_; }

private:
    // What the header is drawn from; it is rebuilt only when this changes.
    struct HeaderKey {
        enum class Kind : quint8 { none, meeting, channel } kind = Kind::none;
        QStringList attendees;
        std::optional<QString> agenda;
        QString channel;
        QString title;
        bool operator==(const HeaderKey&) const = default;
    };
    HeaderKey headerKey() const;
    void buildHeader();
    void buildEmpty();
    void update();
    bool send(const QString& text);

    ReadingPage page_;
    ReadingInput input_;
    std::optional<Conversation> chat_;
    ChatSender sender_;
    HeaderKey shownHeader_;
    QVBoxLayout* headerLayout_;
    QWidget* header_ = nullptr;
    QStackedLayout* body_;
    QWidget* empty_;
    Transcript* transcript_ = nullptr;
    Composer* composer_ = nullptr;
    bool updating_ = false;
    bool headerBuilt_ = false;
};

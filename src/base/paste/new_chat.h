#pragma once
// A new chat in the Claude app with a briefing already in its message box, opened through the
// app's own link, then Send pressed and the words watched until they leave the box. The
// outcome is one word: "sent", "filled" (in the box, not sent) or "copied" (on the clipboard
// instead). Nothing is typed: the text travels inside the link and the accessibility interface
// only reads the box and presses Send.
//
// A chat app the user named in place of the Claude app has no such link (unless the desktop
// hands claude: links to an app after all): the briefing goes into its open message box through
// the paste route, and the same watch presses its Send.
//
// "sent" is said only on evidence: the box seen emptied after the press, or the words showing
// in the chat more often than before the link was opened. A box that cannot be read (Claude
// no longer in front) is no evidence.
#include "base/paste/message_box_finder.h"
#include "base/paste/paste_deps.h"
#include "platform/ax.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class NewChat {
public:
    static constexpr qint64 firstLookMs = 500;
    static constexpr qint64 wordsPollMs = 250;
    static constexpr double wordsGiveUpSeconds = 8.0;
    static constexpr qint64 sentPollMs = 200;
    static constexpr double sentGiveUpSeconds = 4.0;
    static constexpr int searchBudget = 6000;
    static constexpr int probeLength = 50;

    // The paste route's text delivery, for a chat app without the Claude app's link.
    using Deliver = std::function<void(const QString& text)>;

    // `host`: the Claude app's link host, a build setting.
    NewChat(PasteDeps deps, QString host, Deliver deliver = {});

    // The process's, with the host this build was made with.
    static NewChat& shared();

    void start(const QString& briefing, std::function<void(const QString& outcome)> done);

    // claude://<host>/new?surface=chat&q=<briefing>
    QUrl link(const QString& briefing) const;

private:
    struct Chat;
    void copied(const std::shared_ptr<Chat>& c, const QString& reason);
    void waitForWords(const std::shared_ptr<Chat>& c);
    void waitForSent(const std::shared_ptr<Chat>& c);
    std::optional<platform::AxElement> box(const Chat& c) const;
    std::optional<platform::AxElement> sendButton(const Chat& c) const;
    // How many elements of Claude's window, message boxes aside, show the probe.
    int showings(const Chat& c) const;
    // Whether an element of the chat's window is a message box, by the rule for its app.
    bool composes(const platform::AxNode& n) const;

    PasteDeps deps_;
    QString host_;
    Deliver deliver_;
    MessageBoxFinder finder_;
};

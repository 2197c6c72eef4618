#include "base/paste/new_chat.h"

#include "base/foundation/graphemes.h"
#include "base/paste/chat_apps.h"
#include "base/paste/squashed_text.h"
#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/pasteboard.h"
#include "platform/privacy.h"

#ifndef ZEPHLE_CLAUDE_LINK_HOST
#define ZEPHLE_CLAUDE_LINK_HOST "claude.ai"
#endif

using platform::AxElement;

struct NewChat::Chat {
    QString briefing;
    QString probe;
    qint64 pid = 0;
    qint64 startMs = 0;
    qint64 pressedMs = 0;
    int showingsBefore = 0;
    std::function<void(const QString&)> done;
};

NewChat::NewChat(BridgeDeps deps, QString host)
    : deps_(std::move(deps)), host_(std::move(host)), finder_(deps_.desktop->accessibility())
{
}

NewChat& NewChat::shared()
{
    static NewChat* chat = new NewChat(BridgeDeps::process(), QStringLiteral(ZEPHLE_CLAUDE_LINK_HOST));
    return *chat;
}

QUrl NewChat::link(const QString& briefing) const
{
    QUrl url;
    url.setScheme(QStringLiteral("claude"));
    url.setHost(host_);
    url.setPath(QStringLiteral("/new"));
    // Every byte outside the unreserved set is escaped, so "&", "=", "+" and "#" in the briefing
    // stay its own and no reader takes "+" for a blank.
    url.setQuery(QStringLiteral("surface=chat&q=") + QString::fromLatin1(QUrl::toPercentEncoding(briefing)),
                 QUrl::StrictMode);
    return url;
}

void NewChat::start(const QString& briefing, std::function<void(const QString&)> done)
{
    auto c = std::make_shared<Chat>();
    c->briefing = briefing;
    c->done = std::move(done);
    const std::optional<platform::RunningApp> claude
        = ChatApps::running(deps_.desktop->workspace(), ChatApps::claudeApps(deps_.defaults));
    // The outcome always comes later, never inside this call.
    const auto later = [this](std::function<void()> fn) { deps_.scheduler->after(0, std::move(fn)); };
    if (!claude)
        return later([this, c] { copied(c, QStringLiteral("Claude isn't running")); });
    if (!deps_.desktop->privacy().trusted())
        return later([this, c] { copied(c, QStringLiteral("no ") + deps_.permissionName()); });
    const QUrl url = link(briefing);
    if (!url.isValid() || host_.isEmpty())
        return later([this, c] { copied(c, QStringLiteral("no link")); });
    c->pid = claude->pid;
    c->probe = foundation::graphemePrefix(squashWhitespace(briefing), probeLength);
    c->showingsBefore = showings(*c);
    deps_.desktop->opener().open(url);
    deps_.say(QStringLiteral("chat: opened a new chat in Claude with the briefing (%1 characters)")
                  .arg(foundation::graphemeCount(briefing)));
    c->startMs = deps_.clock->nowMs();
    deps_.scheduler->after(firstLookMs, [this, c] { waitForWords(c); });
}

void NewChat::copied(const std::shared_ptr<Chat>& c, const QString& reason)
{
    platform::Pasteboard& pb = deps_.desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(c->briefing);
    deps_.say(QStringLiteral("chat: %1; the briefing is on the clipboard").arg(reason));
    c->done(QStringLiteral("copied"));
}

std::optional<AxElement> NewChat::box(const Chat& c) const
{
    const std::optional<platform::RunningApp> front = deps_.desktop->workspace().frontmost();
    if (!front || front->pid != c.pid)
        return std::nullopt;
    const std::optional<AxElement> window = finder_.focusedWindow(c.pid);
    return window ? finder_.findPrompt(*window, c.pid) : std::nullopt;
}

void NewChat::waitForWords(const std::shared_ptr<Chat>& c)
{
    const std::optional<AxElement> b = box(*c);
    const std::optional<QString> value = b ? finder_.text(*b, QStringLiteral("AXValue")) : std::nullopt;
    if (value && squashWhitespace(*value).contains(c->probe)) {
        deps_.say(QStringLiteral("chat: the briefing is in the message box after %1ms")
                      .arg(deps_.clock->nowMs() - c->startMs));
        const std::optional<AxElement> send = sendButton(*c);
        if (!send || finder_.ax().perform(*send, QStringLiteral("AXPress")) != platform::AxError::success) {
            deps_.say(QStringLiteral("chat: no Send button to press; left in the box"));
            return c->done(QStringLiteral("filled"));
        }
        c->pressedMs = deps_.clock->nowMs();
        return waitForSent(c);
    }
    if ((deps_.clock->nowMs() - c->startMs) / 1000.0 <= wordsGiveUpSeconds) {
        deps_.scheduler->after(wordsPollMs, [this, c] { waitForWords(c); });
        return;
    }
    if (showings(*c) > c->showingsBefore) {
        deps_.say(QStringLiteral("chat: the briefing shows in the chat already"));
        return c->done(QStringLiteral("sent"));
    }
    copied(c, QStringLiteral("the briefing didn't show up in a new chat"));
}

void NewChat::waitForSent(const std::shared_ptr<Chat>& c)
{
    const std::optional<AxElement> b = box(*c);
    const std::optional<QString> value = b ? finder_.text(*b, QStringLiteral("AXValue")) : std::nullopt;
    // Seen leaving the box, or seen arriving in the chat; a box out of sight proves nothing.
    if ((value && !squashWhitespace(*value).contains(c->probe)) || (!value && showings(*c) > c->showingsBefore)) {
        deps_.say(QStringLiteral("chat: sent"));
        return c->done(QStringLiteral("sent"));
    }
    if ((deps_.clock->nowMs() - c->pressedMs) / 1000.0 <= sentGiveUpSeconds) {
        deps_.scheduler->after(sentPollMs, [this, c] { waitForSent(c); });
        return;
    }
    deps_.say(value ? QStringLiteral("chat: Send pressed, still in the box")
                    : QStringLiteral("chat: Send pressed, but the box went out of sight before it was seen empty"));
    c->done(QStringLiteral("filled"));
}

std::optional<AxElement> NewChat::sendButton(const Chat& c) const
{
    const std::optional<AxElement> window = finder_.focusedWindow(c.pid);
    if (!window)
        return std::nullopt;
    const std::optional<AxElement> b = box(c);
    const std::optional<platform::AxRect> boxFrame = b ? finder_.frame(*b) : std::nullopt;
    for (const platform::AxNode& n : finder_.walk(*window, searchBudget, {QStringLiteral("AXTitle")})) {
        if (n.values[0].string() != QLatin1String("AXButton"))
            continue;
        // The description, then the title.
        for (const int label : {1, 2}) {
            const QString* text = n.values[label].get<QString>();
            const QString lower = text ? text->toLower() : QString();
            if (lower != QLatin1String("send") && lower != QLatin1String("send message"))
                continue;
            const std::optional<platform::AxRect> f = finder_.frame(n.element);
            const bool near = boxFrame && f
                              && platform::AxRect{boxFrame->x - 160, boxFrame->y - 160, boxFrame->width + 320,
                                                  boxFrame->height + 320}
                                     .intersects(*f);
            if (finder_.showing(n.element, c.pid) && near)
                return n.element;
            break; // a candidate that fails is passed over
        }
    }
    return std::nullopt;
}

int NewChat::showings(const Chat& c) const
{
    if (c.probe.isEmpty())
        return 0;
    const std::optional<AxElement> window = finder_.focusedWindow(c.pid);
    if (!window)
        return 0;
    int found = 0;
    for (const platform::AxNode& n : finder_.walk(*window, searchBudget, {QStringLiteral("AXValue")})) {
        if (finder_.isPrompt(n))
            continue;
        // The value when it is a text, else the description.
        const QString* t = n.values[2].get<QString>();
        if (!t)
            t = n.values[1].get<QString>();
        if (t && squashWhitespace(*t).contains(c.probe))
            ++found;
    }
    return found;
}

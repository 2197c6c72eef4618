/*
 * Hands a briefing to a chat app, then polls the app's window until it can say how that ended.
 * start() runs its checks, counts how often the opening words already show, and opens the link or
 * passes the text to the paste route. Timers drive the rest: waitForWords() polls until the box
 * holds the words and presses Send, then waitForSent() polls until they have left it. Both read
 * through box(), and use showings() to find words that are already in the conversation. A failed
 * check, or words that never turn up, ends in copied().
 */
#include "base/paste/new_chat.h"

#include "base/foundation/graphemes.h"
#include "base/paste/chat_apps.h"
#include "base/paste/paster.h"
#include "base/paste/squashed_text.h"
#include "base/paste/target_picker.h"
#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/pasteboard.h"
#include "platform/privacy.h"

#ifndef ZEPHLE_CLAUDE_LINK_HOST
#define ZEPHLE_CLAUDE_LINK_HOST "claude.ai"
#endif

using platform::AxElement;

// State of one request, shared by the timer callbacks through a shared_ptr, so it lives as long as
// a poll is pending. `probe`, the first 50 graphemes of the squashed briefing, stands for the
// whole text in each comparison.
struct NewChat::Chat {
    QString briefing;
    QString probe;
    qint64 pid = 0;
    qint64 startMs = 0;
    qint64 pressedMs = 0;
    int showingsBefore = 0;
    std::function<void(const QString&)> done;
    bool named = false; // an app the user named: no link, the paste route types the briefing
};

// finder_ is built from deps_ and not from the parameter, which has been moved from by then, so
// deps_ must stay declared before finder_. The callback given to the finder captures `this`, so
// the object must not change its address.
NewChat::NewChat(PasteDeps deps, QString host, Deliver deliver)
    : deps_(std::move(deps)),
      host_(std::move(host)),
      deliver_(std::move(deliver)),
      finder_(deps_.desktop->accessibility())
{
    finder_.setNamedByUser(
        [this](qint64 pid) { return ChatApps::namedByUser(deps_.defaults, deps_.desktop->workspace().app(pid)); });
}

NewChat& NewChat::shared()
{
    // Never destroyed: pending timers and the finder's callback hold a bare `this`, which has to
    // stay valid for the whole process.
    static NewChat* chat = new NewChat(PasteDeps::process(), QStringLiteral(ZEPHLE_CLAUDE_LINK_HOST),
                                       [](const QString& text) { Paster::shared().pasteIntoClaude(text); });
    return *chat;
}

// The briefing "a&b c+d" gives the query surface=chat&q=a%26b%20c%2Bd. The escaping is complete
// before setQuery, and StrictMode takes it as it is, so the percent signs are not escaped a second
// time.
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

// `done` is called once per request and without a check that it is set, so callers must pass a
// callable.
void NewChat::start(const QString& briefing, std::function<void(const QString&)> done)
{
    auto c = std::make_shared<Chat>();
    c->briefing = briefing;
    c->done = std::move(done);
    const std::optional<platform::RunningApp> claude
        = ChatApps::running(deps_.desktop->workspace(), ChatApps::claudeApps(deps_.defaults));
    const QString name = TargetPicker(deps_, nullptr).appName(PasteTarget::claude);
    // The outcome always comes later, never inside this call.
    const auto later = [this](std::function<void()> fn) { deps_.scheduler->after(0, std::move(fn)); };
    if (!claude)
        return later([this, c, name] { copied(c, name + QStringLiteral(" isn't running")); });
    if (!deps_.desktop->privacy().trusted())
        return later([this, c] { copied(c, QStringLiteral("no ") + deps_.permissionName()); });
    // An app the user named takes the briefing in its open box, unless the desktop hands
    // claude: links to an app, as it does where that app is the Claude app after all.
    c->named = ChatApps::namedByUser(deps_.defaults, claude)
               && deps_.desktop->opener().takes(QStringLiteral("claude")) != true;
    if (c->named && !deliver_)
        return later([this, c, name] { copied(c, name + QStringLiteral(" has no new-chat link")); });
    const QUrl url = link(briefing);
    // The host is tested on its own because a URL can be valid without one. A named app skips both
    // tests, since its link is not opened.
    if (!c->named && (!url.isValid() || host_.isEmpty()))
        return later([this, c] { copied(c, QStringLiteral("no link")); });
    c->pid = claude->pid;
    // Text read back from the app is squashed the same way, so line breaks or blanks the app lays
    // out differently don't hide a match.
    c->probe = foundation::graphemePrefix(squashWhitespace(briefing), probeLength);
    // Must be counted before the briefing goes out. Later counts are compared with this one, and a
    // copy from an earlier conversation would otherwise pass for a new one.
    c->showingsBefore = showings(*c);
    if (c->named) {
        // Its open conversation is where the briefing goes: there is no new chat to open.
        deliver_(briefing);
        deps_.say(
            QStringLiteral("chat: %1 has no new-chat link; the briefing goes into its message box (%2 characters)")
                .arg(name)
                .arg(foundation::graphemeCount(briefing)));
    } else {
        deps_.desktop->opener().open(url);
        deps_.say(QStringLiteral("chat: opened a new chat in Claude with the briefing (%1 characters)")
                      .arg(foundation::graphemeCount(briefing)));
    }
    // The clock starts after the open or the delivery call, so time spent inside it isn't taken
    // from the limit in waitForWords().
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

// Gives no box while another app is in front; callers then treat the text as unknown, not as
// empty.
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
    // Elapsed time counts from startMs. With reads that take no time, the looks fall at 500, 750
    // and so on up to 8000 ms; 8.0 still passes the test, so the last one comes at 8250 ms.
    if ((deps_.clock->nowMs() - c->startMs) / 1000.0 <= wordsGiveUpSeconds) {
        deps_.scheduler->after(wordsPollMs, [this, c] { waitForWords(c); });
        return;
    }
    // The words may have been sent between two polls, and then they are in the conversation and
    // not in the box. With one showing before, two now count as sent and one does not.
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
    // Measured from the press, so a long wait for the words doesn't shorten this one. A box that
    // still holds the probe gets here, and so does an unreadable one with no new showing.
    if ((deps_.clock->nowMs() - c->pressedMs) / 1000.0 <= sentGiveUpSeconds) {
        deps_.scheduler->after(sentPollMs, [this, c] { waitForSent(c); });
        return;
    }
    deps_.say(value ? QStringLiteral("chat: Send pressed, still in the box")
                    : QStringLiteral("chat: Send pressed, but the box went out of sight before it was seen empty"));
    c->done(QStringLiteral("filled"));
}

// Without a frame for the message box `near` is false for each candidate, so no button is returned
// and nothing gets pressed.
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
            // Null when the attribute is not a text; the empty string it becomes matches neither
            // label.
            const QString* text = n.values[label].get<QString>();
            const QString lower = text ? text->toLower() : QString();
            if (lower != QLatin1String("send") && lower != QLatin1String("send message"))
                continue;
            const std::optional<platform::AxRect> f = finder_.frame(n.element);
            // The button has to touch the box's frame widened by 160 on each side, which rules out
            // a Send elsewhere in the window. A box at x 300, y 700, 600 wide and 40 high gives an
            // area from x 140 to 1060 and y 540 to 900.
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

bool NewChat::composes(const platform::AxNode& n) const
{
    if (finder_.isPrompt(n))
        return true;
    // A named app's box says nothing of a prompt: any editable text of its window may be one,
    // and words seen there are not yet in the chat.
    return finder_.namedByUser(n.element.pid) && finder_.editable(n.element) != MessageBoxFinder::Editable::none;
}

int NewChat::showings(const Chat& c) const
{
    // Every string contains the empty one, so an empty probe would count each element that has a
    // text.
    if (c.probe.isEmpty())
        return 0;
    const std::optional<AxElement> window = finder_.focusedWindow(c.pid);
    if (!window)
        return 0;
    int found = 0;
    for (const platform::AxNode& n : finder_.walk(*window, searchBudget, {QStringLiteral("AXValue")})) {
        if (composes(n))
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

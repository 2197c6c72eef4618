// A new Claude chat with a briefing: the link, the watch for the words, Send, and an outcome
// that says "sent" only when the send was seen.
#include "base/paste/new_chat.h"
#include "base/paste/chat_apps.h"
#include "base/paste/paster.h"
#include "base/paste/squashed_text.h"
#include "support/paste_rig.h"

#include <QUrlQuery>

namespace {
QByteArray scene(const char* options, bool trusted = true, bool claude = true)
{
    const QString claudeApp
        = claude ? QStringLiteral(R"({"template": "claude", "pid": 4101, "options": %1},)").arg(QLatin1String(options))
                 : QString();
    return QStringLiteral(R"({"permissions": {"accessibility": %1}, "pasteboard": {"string": "earlier clipboard"},
        "apps": [%2 {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
                     "front": true}]})")
        .arg(trusted ? "true" : "false", claudeApp)
        .toUtf8();
}
const QString briefing
    = QStringLiteral("Where we are:\nthe deploy & the \"fix\" = 50% done + tests.\n\nNext: ship it.");
} // namespace

TEST(NewChat, TheLinkCarriesTheWholeBriefing)
{
    PasteRig rig("{}");
    NewChat chat(rig.deps, QStringLiteral("claude.ai"));
    const QUrl url = chat.link(briefing);
    EXPECT_EQ(url.scheme(), "claude");
    EXPECT_EQ(url.host(), "claude.ai");
    EXPECT_EQ(url.path(), "/new");
    const QUrlQuery q(url);
    const auto items = q.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], (std::pair<QString, QString>("surface", "chat")));
    EXPECT_EQ(items[1].first, "q");
    EXPECT_EQ(items[1].second, briefing);
    EXPECT_FALSE(url.toString(QUrl::FullyEncoded).contains(u'+'));
}

TEST(NewChat, TheOutcomeSaysWhatHappened)
{
    const struct {
        const char* name;
        QByteArray scene;
        QString host;
        QString outcome;
        QString lastLog;
        bool onClipboard;
        int sendPresses;
    } cases[] = {
        {"the words show, Send is pressed and they leave the box",
         scene(R"({"landing": 0.6, "activation": 0.2, "send": 0.3})"), "claude.ai", "sent", "chat: sent", false, 1},
        {"Claude not running", scene("{}", true, false), "claude.ai", "copied",
         "chat: Claude isn't running; the briefing is on the clipboard", true, 0},
        {"no trust", scene("{}", false), "claude.ai", "copied",
         "chat: no Accessibility; the briefing is on the clipboard", true, 0},
        {"no link host", scene("{}"), "", "copied", "chat: no link; the briefing is on the clipboard", true, 0},
        {"the words never show", scene(R"({"landing": "never"})"), "claude.ai", "copied",
         "chat: the briefing didn't show up in a new chat; the briefing is on the clipboard", true, 0},
        {"Send pressed but the words stay", scene(R"({"send": "never"})"), "claude.ai", "filled",
         "chat: Send pressed, still in the box", false, 1},
    };
    for (const auto& c : cases) {
        PasteRig rig(c.scene);
        NewChat chat(rig.deps, c.host);
        std::optional<QString> outcome;
        chat.start(briefing, [&](const QString& o) {
            EXPECT_FALSE(outcome) << c.name << ": told twice";
            outcome = o;
        });
        EXPECT_FALSE(outcome) << c.name << ": told inside the call";
        rig.advance(15);
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(*outcome, c.outcome) << c.name;
        EXPECT_EQ(rig.log.value(rig.log.size() - 1), c.lastLog) << c.name << "\n" << qPrintable(rig.log.join('\n'));
        EXPECT_EQ(rig.clipboard() == briefing, c.onClipboard) << c.name;
        int presses = 0;
        for (const QJsonObject& p : rig.effects(QStringLiteral("press")))
            presses += p.value(QStringLiteral("description")).toString() == QLatin1String("Send message");
        EXPECT_EQ(presses, c.sendPresses) << c.name;
    }
}

TEST(NewChat, ABoxGoneOutOfSightIsNoSend)
{
    // Send is pressed, nothing leaves the box, and the user turns to Safari: the box can no
    // longer be read, which proves nothing.
    PasteRig rig(scene(R"({"send": "never", "activation": 0})"));
    NewChat chat(rig.deps, QStringLiteral("claude.ai"));
    std::optional<QString> outcome;
    chat.start(briefing, [&](const QString& o) { outcome = o; });
    for (int i = 0; i < 200 && rig.count(QStringLiteral("press")) == 0; ++i)
        rig.advance(0.05);
    ASSERT_EQ(rig.count(QStringLiteral("press")), 1);
    rig.sim->activate(QStringLiteral("com.apple.Safari"));
    rig.advance(6);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, "filled");
    EXPECT_EQ(rig.count(QStringLiteral("sent")), 0);
}

TEST(NewChat, WordsAlreadyInTheWindowBeforeTheLinkAreNoSend)
{
    // The window shows the same words elsewhere before the new chat opens, and the new chat's
    // box never gets them: that is not a send.
    PasteRig rig(scene(R"({"landing": "never", "activation": 0, "secondComposer": true})"));
    rig.sim->activate(QStringLiteral("com.anthropic.claudefordesktop"));
    rig.sim->click({920, 150}); // the second composer
    rig.sim->type(squashWhitespace(briefing));
    NewChat chat(rig.deps, QStringLiteral("claude.ai"));
    std::optional<QString> outcome;
    chat.start(briefing, [&](const QString& o) { outcome = o; });
    rig.advance(10);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, "copied");
}

TEST(NewChat, AChatAppTheUserNamedGetsTheBriefingInItsBoxAndItsSendPressed)
{
    // An IRC-like app named as the user's Claude app: no link of its own, a box that says
    // nothing of a prompt, the focus in its search field. The briefing is typed into its box by
    // the paste route, its Send beside the box is pressed, and the words leave the box.
    const QByteArray chatter = R"({"permissions": {"accessibility": true}, "links": {"claude": false},
        "pasteboard": {"string": "earlier clipboard"},
        "apps": [{"bundle": "org.example.chatter", "name": "Chatter", "pid": 4301, "front": true,
          "windows": [{"title": "#general", "frame": [100, 100, 800, 600], "elements": [
            {"role": "AXTextField", "id": "search", "description": "Search", "value": "",
             "frame": [120, 120, 300, 24], "focused": true},
            {"role": "AXTextArea", "id": "box", "value": "", "frame": [120, 560, 640, 100]},
            {"role": "AXButton", "id": "send", "title": "Send", "frame": [780, 600, 80, 30],
             "onPress": [{"do": "setValue", "target": "box", "text": ""}]}]}],
          "menus": [{"title": "Edit", "items": [{"title": "Paste", "char": "V", "modifiers": 0,
                                                 "action": "paste"}]}]}]})";
    const struct {
        const char* name;
        bool named;
        QString outcome;
        QString lastLog;
    } cases[] = {
        {"named in the settings", true, "sent", "chat: sent"},
        // Not named: it is no chat app, and the Claude app that would take the link is not running.
        {"not named", false, "copied", "chat: Claude isn't running; the briefing is on the clipboard"},
    };
    for (const auto& c : cases) {
        PasteRig rig(chatter);
        if (c.named)
            ChatApps::claudeAppsSetting.set(*rig.defaults, {QStringLiteral("org.example.chatter")});
        Paster paster(rig.deps, nullptr);
        NewChat chat(rig.deps, QStringLiteral("claude.ai"), [&](const QString& text) { paster.pasteIntoClaude(text); });
        std::optional<QString> outcome;
        chat.start(briefing, [&](const QString& o) { outcome = o; });
        rig.advance(15);
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(*outcome, c.outcome) << c.name << "\n" << qPrintable(rig.log.join('\n'));
        EXPECT_EQ(rig.log.value(rig.log.size() - 1), c.lastLog) << c.name << "\n" << qPrintable(rig.log.join('\n'));
        EXPECT_EQ(rig.count(QStringLiteral("url")), 0) << c.name << ": no Claude link is opened";
        const platform::AxElement search = rig.sim->find(4301, QStringLiteral("AXTextField"), QStringLiteral("Search"));
        EXPECT_EQ(rig.sim->element(search)->value.value_or(QString()), QString())
            << c.name << ": the search field was typed into";
        if (c.named) {
            EXPECT_TRUE(rig.log.contains(
                QStringLiteral(
                    "chat: Chatter has no new-chat link; the briefing goes into its message box (%1 characters)")
                    .arg(briefing.size())))
                << qPrintable(rig.log.join('\n'));
        }
    }
}

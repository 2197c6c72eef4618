/*
 * Builds the pane's texts that depend on a name or on the bot's state, by filling the markers of
 * fixed templates. The functions keep nothing and don't call one another, so a caller asks again
 * when the name or the connection changes.
 */
#include "base/settings/assistant_pane.h"

namespace AssistantPane {

QString forgetLabel(const QString& owner)
{
    // The owner "Ann" gives "Forget Ann (the next owner sends a new pairing code)". An empty owner
    // would leave two spaces after "Forget", so this expects a name.
    return QStringLiteral("Forget %1 (the next owner sends a new pairing code)").arg(owner);
}

QString codeHelp(const QString& appName)
{
    return QStringLiteral("Send this code to your bot to become its owner. %1 makes a new one when it runs out.")
        .arg(appName);
}

QString account(bool connected) { return connected ? QStringLiteral("Connected") : QStringLiteral("Not connected"); }

QString footer(bool configured, const QString& name)
{
    if (!configured)
        return QStringLiteral("%1 is your own Claude on this Mac, on your phone, through a Telegram bot you make in a "
                              "minute. It runs your own Claude Code on your subscription; nothing is hosted, and your "
                              "Claude login never leaves the Mac.")
            .arg(name);
    // The marker %1 stands here twice and the single arg(name) fills both, because QString::arg
    // replaces every occurrence of the lowest-numbered marker. The same holds for the two in the
    // long paragraph below.
    const QString business
        = QStringLiteral("To have %1 draft replies in your own chats: in BotFather, /mybots \u2192 your bot \u2192 Bot "
                         "Settings \u2192 Business Mode \u2192 on; then in Telegram, Settings \u2192 Telegram Business "
                         "\u2192 Chatbots \u2192 add your bot and pick the chats. When someone writes, %1 sends you a "
                         "draft to send yourself; it never sends as you. Those messages go to your Claude to write the "
                         "draft.")
              .arg(name);
    // The owner is whoever sends the pairing code, so the paragraph says that rather than "the
    // first person to message the bot".
    const QString main
        = QStringLiteral(
              "%1 is your own Claude on this Mac, on your phone. Type or send a voice note to your bot; "
              "it answers with the same Claude session, persona, tools and location as Talk to %1, as "
              "text, plus a voice note when you spoke. Voice notes are heard by pocketsphinx on this computer, "
              "in English only. The person who sends the bot its pairing code is the only one it "
              "answers. Turns show in Chats. Your Mac polls Telegram; nothing is exposed. Missions from "
              "the phone: /missions, /pull <mission>, /ask <mission> <question>, /brief; scheduled runs "
              "happen while the bot is on, Labs or not, and end in one brief.")
              .arg(name);
    return business + QStringLiteral("\n\n") + main;
}

QString disconnectInfo(const QString& name, const QString& appName)
{
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls, a name that itself contained "%2" would have that part replaced by appName.
    return QStringLiteral("%1 stops answering it, and %2 forgets its token and owner. The bot stays in Telegram; you "
                          "can set it up again any time.")
        .arg(name, appName);
}

} // namespace AssistantPane

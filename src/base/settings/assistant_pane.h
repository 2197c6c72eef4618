#pragma once
// What the Assistant pane says: its row labels, the owner's forget button, the footer as it
// reads with and without a bot, and the disconnect confirmation. The bot answers only an owner
// who sent the pairing code this app shows, so forgetting the owner leads to a new code, never
// to whoever writes first.
#include <QString>

namespace AssistantPane {

inline const QString header = QStringLiteral("Assistant on Telegram");
inline const QString setUpLabel = QStringLiteral("Set up your assistant on your phone\u2026");
inline const QString onLabel = QStringLiteral("Assistant on Telegram");
inline const QString newConversationLabel = QStringLiteral("New conversation");
inline const QString keepAwakeLabel = QStringLiteral("Keep this Mac awake while the assistant is on");
inline const QString draftsLabel = QStringLiteral("Draft replies in chats you connect to the bot");
inline const QString setUpAgainLabel = QStringLiteral("Set up again (name, look, bot, goal)\u2026");
inline const QString disconnectLabel = QStringLiteral("Disconnect this bot\u2026");
inline const QString disconnectHelp = QStringLiteral(
    "Forget the bot's token and owner and stop answering it. The bot stays in Telegram; set up the same or a new one "
    "any time");
inline const QString pairLabel = QStringLiteral("Pair your iPhone (Pippet)\u2026");
inline const QString briefsLabel = QStringLiteral("A brief on the phone when scheduled runs finish");
inline const QString digestsLabel = QStringLiteral("Every report too, in full");
inline const QString codeLabel = QStringLiteral("Pairing code");

// "Forget <owner> (…)": the next owner is whoever sends the new pairing code.
QString forgetLabel(const QString& owner);
// What the code row says about the code: send it to the bot to become its owner.
QString codeHelp(const QString& appName);
QString account(bool connected);

// With a bot: the business-mode paragraph, a blank line and the long paragraph; without one,
// the short paragraph alone.
QString footer(bool configured, const QString& name);

inline const QString disconnectQuestion = QStringLiteral("Disconnect this bot?");
QString disconnectInfo(const QString& name, const QString& appName);

} // namespace AssistantPane

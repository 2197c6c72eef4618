#pragma once
// What the assistant's set-up window says at a given moment: the header, which of the four steps
// are done, the texts of each step and the finishing button's label, all from a few facts of
// the model and the bridge. The window only shows it.
#include "base/agents/mission.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

struct MarloSetupContent {
    struct Facts {
        QString typedName; // the name field as typed
        QString persona;   // the persona's name as it is read
        QString appName;
        std::optional<QString> bot;   // the connected bot's user name
        std::optional<QString> owner; // the bridge's owner
        std::optional<QString> code;  // the pairing code in force
        bool started = false;
    };

    struct Note {
        QString symbol;
        QString text;
        bool operator==(const Note&) const = default;
    };

    // Rows of the bot's instructions: a text and the chip to copy (empty: none).
    struct Instruction {
        QString text;
        QString chip;
        bool operator==(const Instruction&) const = default;
    };

    QString title;
    QString subtitle;
    bool named = false;     // steps 1 and 2: the bot is connected
    bool connected = false; // step 3: the owner wrote
    bool started = false;   // step 4
    QList<Instruction> instructions;
    QString connectedLine;
    QString hello;
    QString invitation;
    QString codeLine;
    QString openBot;
    std::optional<QUrl> botLink;
    bool waiting = false;
    QString finish;
    QList<Note> notes;

    static MarloSetupContent of(const Facts& facts);

    // The four step titles, in order.
    static QStringList stepTitles();
    // Telegram's public link to a user name.
    static QUrl link(const QString& username, const std::optional<QString>& start = std::nullopt);
    // The drafted mission's summary line: its kind, " · ", its schedule or "once, now".
    static QString draftLine(const Mission& mission);
    // The started goal's line: what will come to Telegram, and when.
    static QString startedLine(const QString& title, bool watch);

    static inline const QString subtitleText = QStringLiteral(
        "Your own Claude, on this Mac, in Telegram. Message it from anywhere; it messages you when there's news.");
    static inline const QString goalIntro = QStringLiteral(
        "Something to keep an eye on. It reads, then messages you; it never sends or buys anything for you.");
    static inline const QString goalPlaceholder
        = QStringLiteral("e.g. new Claude Code releases, or the weather before my commute");
    static inline const QString avatarHint
        = QStringLiteral("Optional: send /setuserpic to BotFather, then drag this picture into the chat.");
};

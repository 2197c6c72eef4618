#pragma once
// telegram-owed.json in the data home: what the bridge owes the owner across a restart, written
// on every change and present only while something is owed.
#include "base/telegram/telegram_incoming.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

struct TelegramOwed {
    QList<TelegramIncoming> pending;  // the turn being answered first, then the queued ones
    QMap<QString, QString> waiting;   // run id → the title its answer is sent under
    QMap<QString, QString> pullWatch; // agent → a short label of a pull started from Telegram
    QMap<QString, double> pullSince;  // agent → when that pull started, seconds since 2001
    std::optional<bool> sentFirst;    // the first pending turn was already handed on
    // How many of the first pending turns were handed on (an answer still on its way to
    // Telegram, then the one being answered); none in a file that only tells "sentFirst".
    std::optional<int> sent;

    bool nothingOwed() const { return pending.isEmpty() && waiting.isEmpty() && pullWatch.isEmpty(); }

    static QString path(const QString& home);
    // None when the file is missing or does not decode (all four maps and lists are required).
    static std::optional<TelegramOwed> load(const QString& path);
    // Writes the file whole and private (it holds the owner's words), or deletes it when nothing
    // is owed.
    void save(const QString& path) const;
};

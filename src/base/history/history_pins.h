#pragma once
// The pins file, "history/pins.json": the pinned session ids and the pinned answers, newest
// first. Both members are required; one bad pin fails the file. Written on one line.
#include "base/history/pinned_turn.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <optional>

struct HistoryPins {
    QStringList sessions;
    QList<PinnedTurn> turns;

    bool operator==(const HistoryPins&) const = default;

    static std::optional<HistoryPins> fromJson(const QByteArray& bytes, QString* why = nullptr);
    QByteArray toJson() const;
};

#pragma once
// One line of a session's turn list: a section heading ("Pinned", "All turns" or an empty one)
// or a turn, tagged "pin:<id>" for its copy in the pinned section and "<id>" in the list of all.
#include "base/history/history_turn.h"

#include <QString>
#include <optional>

struct TurnListRow {
    enum class Kind { section, turn };
    Kind kind = Kind::section;
    QString text{}; // the heading
    std::optional<HistoryTurn> turn{};
    bool pinned = false;
    QString tag{};

    bool operator==(const TurnListRow&) const = default;
};

#pragma once
// What the screen shows of a step's outcome: the page address a step names reached, or the text a
// typing step asks for already in its box. A step so done is crossed off with every open step
// before it.
#include "base/guide/guide_step.h"
#include "base/guide/read_budget.h"

#include <QList>
#include <functional>
#include <optional>

namespace Guide {

// An address as both sides are compared: lower case, without the scheme or "www.", and without
// slashes, blanks, full stops and commas at either end.
QString addressKey(const QString& text);
// The first address-like word of a step's wording, as its key; none without one.
std::optional<QString> stepAddress(const QString& say);

using BoxText = std::function<std::optional<QString>(int id)>;
// The ids to cross off, ascending: each open step (not a "see" step) whose address the page has
// reached or whose box holds its text, and every open step before the last of them.
QList<int> outcomeHits(const QList<GuideStep>& steps, const std::optional<QString>& url, const BoxText& boxText);

struct AddressLimits {
    static constexpr int depth = 7;
    // A browser's address field sits near the top of its tree; a page of thousands of elements is
    // not walked every tick to find it.
    static constexpr int visited = 1500;
    static constexpr double timeout = 0.3;
};

// The address shown in the focused window of `pid`: its document when that is a web address,
// else the value of a text field named as an address field, searched depth first. Blocking and
// bounded by `ax`'s budget; for a worker.
std::optional<QString> currentURL(BoundedAx& ax, qint64 pid);

} // namespace Guide

#pragma once
// One model a rewrite can run with: the name the user's sentences call it by, the argument the
// engine gets after "--model", and the identifier its stand-in is looked up under when the
// user's Claude Code reports the model as not found (empty: the argument itself).
#include <QString>
#include <optional>

struct EnhanceChoice {
    QString name;
    QString arg;
    QString key;

    bool operator==(const EnhanceChoice&) const = default;

    // The choice to run instead when this one's model is not found: the fallback table's entry
    // for `key` (or `arg` when `key` is empty), its argument replaced by ZEPHLE_FAKE_FALLBACK
    // when that variable is set. None when the table has no entry.
    std::optional<EnhanceChoice> fallback() const;
};

namespace Enhance {
using Choice = EnhanceChoice;
}

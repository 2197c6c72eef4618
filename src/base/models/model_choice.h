#pragma once
// One model a run can take: the name the user's sentences call it by, the argument the engine
// gets after "--model", and the identifier its stand-in is looked up under when the user's
// Claude Code reports the model as not found (empty: the argument itself).
#include <QString>
#include <optional>

struct ModelChoice {
    QString name;
    QString arg;
    QString key;

    bool operator==(const ModelChoice&) const = default;

    // The choice to run instead when this one's model is not found: the catalogue's fallback
    // for `key` (or `arg` when `key` is empty), its argument replaced by ZEPHLE_FAKE_FALLBACK
    // when that variable is set. None when the catalogue has no fallback for it.
    std::optional<ModelChoice> fallback() const;
};

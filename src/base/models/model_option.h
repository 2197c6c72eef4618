#pragma once
// One row of a model picker: the id as stored and the name it is shown with. The id is empty
// for no pick (the use's own fallback runs), a short alias Claude Code takes ("opus"), or a
// full "claude-…" identifier.
#include <QString>

struct ModelOption {
    QString id;
    QString label;
    bool operator==(const ModelOption&) const = default;
};

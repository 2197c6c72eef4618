#pragma once
// A snippet menu title split into what the styling draws: the name, the summary dimmed after
// it, the trigger dimmed in the right-aligned column, and everything before the tab.
#include <QString>

struct SnippetTitleParts {
    QString name;
    QString summary;
    QString trigger;
    QString left;
    bool operator==(const SnippetTitleParts&) const = default;
};

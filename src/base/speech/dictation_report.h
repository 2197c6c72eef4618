#pragma once
// One report of a streaming recogniser: the text so far (none when it has nothing new), its
// confidence from 0 to 1, and whether it is the last of the dictation.
#include <QString>
#include <optional>

struct DictationReport {
    std::optional<QString> text;
    double confidence = 0;
    bool final = false;
    bool operator==(const DictationReport&) const = default;
};

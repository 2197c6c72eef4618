#pragma once
// How saving a snippet went.
#include "base/snippets/lens.h"

#include <QString>
#include <optional>

struct LensSaved {
    enum class Status {
        saved,      // `lens` is the file written
        noName,     // the name holds no letter, digit, "-" or "_": nothing written
        exists,     // another snippet of that name is in the set (`lens`); ask, then save again with overwrite
        refusedSet, // the set's name would leave the snippets folder
        unreadable, // a file it would write over or remove could not be read whole: nothing written
        failed,     // the file could not be written; nothing on disk changed
    };
    Status status = Status::failed;
    std::optional<Lens> lens;
    QString problem; // one sentence for the user when not saved

    bool ok() const { return status == Status::saved; }
};

#pragma once
// What reading one snippet file gave: its summary and body, the line ends it is written with,
// and whether it was read whole. A file that was not read whole (too large, not UTF-8 text,
// not a regular file, not readable) shows empty, and nothing is ever written over it, since
// its text would be lost.
#include "base/snippets/lens_parts.h"

#include <QString>

struct LensRead {
    enum class State {
        read,      // `parts` is the whole file
        missing,   // no file there: nothing to lose
        unreadable // there is a file, but not all of it could be read: `problem` says why
    };
    State state = State::missing;
    LensParts parts;
    bool crlf = false; // its lines end in CR LF, so it is written back that way
    QString problem;   // a few words for a row or a sentence: "larger than 32 MiB"

    bool whole() const { return state != State::unreadable; }
    // The summary as a list or a menu row shows it: the file's, or that it cannot be read.
    QString summaryShown() const { return whole() ? parts.summary : QStringLiteral("can't be read: ") + problem; }
};

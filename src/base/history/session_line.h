#pragma once
// One line of the sessions sidebar: a section heading, the "Pinned answers" row, a folder's
// header, a folder's empty placeholder or a session.
#include "base/history/history_folder.h"
#include "base/history/history_session.h"

#include <QString>
#include <optional>

struct SessionLine {
    enum class Kind { section, pinnedAnswers, folder, placeholder, session };
    // What a drop of session ids on the row does.
    enum class Drop { none, intoFolder, outOfFolders };

    Kind kind = Kind::section;
    // The heading, the folder's name, the placeholder's words or the pinned answers' count line.
    QString text{};
    std::optional<HistorySession> session{};
    // The folder of a header, and the folder whose section holds a placeholder or a session.
    std::optional<HistoryFolder> folder{};
    bool pinned = false;       // a session row of the pinned section
    bool folded = false;       // a folder header whose section is closed
    qsizetype count = 0;       // a folder header's shown sessions
    bool groupHeading = false; // a heading of the date or project groups

    // The list's selection value of the row: the session's id, "pinned-turns", or none.
    std::optional<QString> tag() const;
    Drop drop() const;

    bool operator==(const SessionLine&) const = default;
};

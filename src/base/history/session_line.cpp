/*
 * Answers, for one sidebar row, which value selects it and what a drop on it does, from its kind
 * and the optional fields filled in with it.
 */
#include "base/history/session_line.h"

std::optional<QString> SessionLine::tag() const
{
    if (kind == Kind::pinnedAnswers)
        return QStringLiteral("pinned-turns");
    if (kind == Kind::session && session)
        return session->id;
    return std::nullopt;
}

SessionLine::Drop SessionLine::drop() const
{
    switch (kind) {
    case Kind::folder:
    case Kind::placeholder:
        return Drop::intoFolder;
    case Kind::session:
        // Pinned and grouped sessions are built without a folder, so their rows take no drop.
        return folder ? Drop::intoFolder : Drop::none;
    case Kind::section:
        return groupHeading ? Drop::outOfFolders : Drop::none;
    case Kind::pinnedAnswers:
        return Drop::none;
    }
    return Drop::none;
}

#pragma once
// The name a Claude model identifier is shown with in menus and pickers: "claude-haiku-4-5-20251001"
// reads "Haiku 4.5". No table of families: any word in the family place is taken as it stands.
#include <QHash>
#include <QList>
#include <QString>

namespace ModelName {

// Every "claude-" removed, the rest cut at "-"; the first piece is the family, with its first
// character in upper case, and the later pieces of one or two digits ("+" allowed before them)
// are the version, kept as written and joined with "."; other pieces (a date, a word) go. An id
// with no pieces at all is returned unchanged, so "claude-" stays "claude-" and a display name
// such as "Opus 5.5" keeps everything but the case of its first character.
QString pretty(const QString& id);
// The pretty names of `ids`, each one that another of them shares followed by its id in
// brackets ("Sonnet 4.5 (claude-sonnet-4-5-20250929)"), so no two rows of a list read the same.
QHash<QString, QString> distinct(const QStringList& ids);
// The version pieces of an id as numbers, for ordering: "claude-haiku-4-5-20251001" gives
// [4, 5]; an id of fewer than two pieces gives none.
QList<int> version(const QString& id);
// The family word of an id as written ("haiku"), or the whole id when it has no pieces.
QString family(const QString& id);

} // namespace ModelName

#pragma once
// The plain title of a menu row that shows a snippet, and how the styling reads it back: the
// name, then an EN SPACE and the summary when there is one, then a TAB and the trigger. The
// styling draws every such title as a name column and a right-aligned trigger column shared
// by the whole menu.
#include "base/snippets/snippet_title_parts.h"

#include <QString>

namespace SnippetMenuTitle {

inline constexpr QChar enSpace = QChar(0x2002);
inline constexpr QChar tab = QChar(0x0009);
// Between the widest name-and-summary and the widest trigger, in points.
inline constexpr double gap = 28;

QString title(const QString& name, const QString& summary, const QString& trigger);
// The first piece before a TAB is `left`, the second the trigger (further pieces are dropped);
// `left` splits at EN SPACEs into the name and the rest, joined again.
SnippetTitleParts parts(const QString& title);
// Whether a row's title is drawn in the two columns.
bool candidate(const QString& title);
// The trigger column's right edge from the widest `left` and the widest trigger.
double tabStop(double widestLeft, double widestTrigger);

} // namespace SnippetMenuTitle

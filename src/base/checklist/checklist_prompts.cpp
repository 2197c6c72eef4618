/*
 * Strips blanks and tabs from both ends of a text and stops at the first line break or page
 * separator, so blanks beyond one stay.
 */
#include "base/checklist/checklist_prompts.h"

namespace {
bool checklistTrimmable(QChar c)
{
    return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar(0x2028) && c != QChar(0x2029) && c != QChar(0x0b)
           && c != QChar(0x0c) && c != QChar(0x85);
}
} // namespace

QString ChecklistPrompts::trimmed(const QString& text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && checklistTrimmable(text.at(start)))
        ++start;
    while (end > start && checklistTrimmable(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

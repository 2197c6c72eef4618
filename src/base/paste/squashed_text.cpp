#include "base/paste/squashed_text.h"

QString squashWhitespace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool gap = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Whitespace beyond the basic plane (none is in use) would need code points.
        if (text.at(i).isSpace()) {
            gap = !out.isEmpty();
            continue;
        }
        if (gap)
            out += u' ';
        gap = false;
        out += text.at(i);
    }
    return out;
}

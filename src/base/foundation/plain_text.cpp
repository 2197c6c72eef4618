/*
 * Trims by moving two indexes inward and compares by converting both texts to code points.
 */
#include "base/foundation/plain_text.h"

#include <QList>
#include <algorithm>

namespace foundation {

QString trimBlanks(const QString& s)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s.at(b)))
        ++b;
    while (e > b && blank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool codePointLess(const QString& a, const QString& b)
{
    const QList<uint> x = a.toUcs4();
    const QList<uint> y = b.toUcs4();
    // A text that is the beginning of a longer one comes first; equal texts give false.
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace foundation

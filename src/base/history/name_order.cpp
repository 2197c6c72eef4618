#include "base/history/name_order.h"

#include "base/history/history_text.h"

#include <QCollator>

namespace NameOrder {

namespace {

bool digit(QChar c) { return c >= u'0' && c <= u'9'; }

// The next run of digits or of other characters, starting at `at`.
QStringView run(QStringView s, qsizetype at)
{
    const bool digits = digit(s.at(at));
    qsizetype end = at + 1;
    while (end < s.size() && digit(s.at(end)) == digits)
        ++end;
    return s.mid(at, end - at);
}

// Two runs of digits by value: without their leading zeros the longer is larger, and equal
// lengths compare digit by digit.
int compareNumbers(QStringView a, QStringView b)
{
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

const QCollator& collator()
{
    // The user's language orders the letters; each thread has its own, as a collator is not
    // shared between threads.
    thread_local const QCollator c = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return c;
}

} // namespace

int compare(const QString& left, const QString& right)
{
    const QString a = HistoryText::composed(left), b = HistoryText::composed(right);
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView ra = run(a, i), rb = run(b, j);
        int c = 0;
        if (digit(ra.front()) && digit(rb.front()))
            c = compareNumbers(ra, rb);
        else
            c = collator().compare(ra, rb);
        if (c != 0)
            return c < 0 ? -1 : 1;
        i += ra.size();
        j += rb.size();
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool less(const QString& a, const QString& b) { return compare(a, b) < 0; }

} // namespace NameOrder

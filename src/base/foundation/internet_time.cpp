/*
 * Parses a time stamp by fixed positions for the date and time, then walks an index over the
 * optional fraction and the zone. Any mismatch returns no value at once, and the result is in UTC.
 * readAny tries read once for each form.
 */
#include "base/foundation/internet_time.h"

#include <QTimeZone>

namespace InternetTime {

namespace {

// The value of `count` ASCII digits at `at`, or -1.
int digits(const QString& s, qsizetype at, int count)
{
    // The length is checked first, so a short text gives -1 and is never read past its end.
    if (at + count > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s.at(at + i);
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

bool at(const QString& s, qsizetype i, char16_t c) { return i < s.size() && s.at(i) == QChar(c); }

} // namespace

std::optional<QDateTime> read(const QString& s, Fraction fraction)
{
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !at(s, 4, u'-') || !at(s, 7, u'-')
        || !(at(s, 10, u'T') || at(s, 10, u't')) || !at(s, 13, u':') || !at(s, 16, u':'))
        return std::nullopt;
    qsizetype i = 19;
    int ms = 0;
    if (at(s, i, u'.')) {
        if (fraction == Fraction::none)
            return std::nullopt;
        ++i;
        // Each digit is worth a tenth of the one before: .25 gives 200 + 50 = 250 ms. After three
        // digits place is 0, so further digits are accepted but add nothing.
        int place = 100, count = 0;
        while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9') {
            ms += (s.at(i).unicode() - u'0') * place;
            place /= 10;
            ++i;
            ++count;
        }
        if (count == 0)
            return std::nullopt;
    } else if (fraction == Fraction::required) {
        return std::nullopt;
    }
    int offset = 0;
    if (at(s, i, u'Z') || at(s, i, u'z')) {
        ++i;
    } else if (at(s, i, u'+') || at(s, i, u'-')) {
        const int oh = digits(s, i + 1, 2), om = digits(s, i + 4, 2);
        if (oh < 0 || om < 0 || !at(s, i + 3, u':') || oh > 23 || om > 59)
            return std::nullopt;
        // Seconds east of UTC: +02:00 gives 7200, so 10:30:05 becomes 08:30:05 in UTC.
        offset = (oh * 3600 + om * 60) * (s.at(i) == u'-' ? -1 : 1);
        i += 6;
    } else {
        return std::nullopt;
    }
    // Text left over after the zone makes the whole stamp invalid.
    if (i != s.size())
        return std::nullopt;
    const QDate date(year, month, day);
    // A leap second reads as the last whole second of its minute.
    const QTime time(hour, minute, second == 60 ? 59 : second, ms);
    // The digit checks let through values such as month 13 or hour 24; they are refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

std::optional<QDateTime> readAny(const QString& text)
{
    // No text fits both forms, so the order of the two tries cannot change the answer.
    if (auto t = read(text, Fraction::required))
        return t;
    return read(text, Fraction::none);
}

} // namespace InternetTime

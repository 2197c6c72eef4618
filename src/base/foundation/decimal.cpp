/*
 * Reads whole numbers strictly and writes decimals without the locale. decimalInteger strips one
 * sign and leaves the digits to decimalDigits, choosing the limit by sign; a lone sign leaves no
 * digits and gives none.
 */
#include "base/foundation/decimal.h"

#include <charconv>
#include <limits>

namespace foundation {

namespace {
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
} // namespace

// Digits only, accumulated with an overflow check against `limit`.
std::optional<quint64> decimalDigits(QStringView text, quint64 limit)
{
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : text) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        const quint64 d = quint64(c.unicode() - u'0');
        // Tests before multiplying, so `value` can't wrap. With limit 255, "256" reaches value 25
        // and digit 6: (255 - 6) / 10 is 24, so it is refused.
        if (value > (limit - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

std::optional<qint64> decimalInteger(const QString& text)
{
    QStringView v(text);
    bool negative = false;
    if (!v.isEmpty() && (v.front() == u'+' || v.front() == u'-')) {
        negative = v.front() == u'-';
        v = v.mid(1);
    }
    const quint64 max = quint64(std::numeric_limits<qint64>::max());
    const auto magnitude = decimalDigits(v, negative ? max + 1 : max);
    if (!magnitude)
        return std::nullopt;
    // The lowest qint64 has no positive counterpart, so it is returned directly instead of
    // negated.
    if (negative)
        return *magnitude == max + 1 ? std::numeric_limits<qint64>::min() : -qint64(*magnitude);
    return qint64(*magnitude);
}

QString fixedPoint(double value, int decimals)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

} // namespace foundation

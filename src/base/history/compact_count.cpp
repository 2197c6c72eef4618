#include "base/history/compact_count.h"

#include <charconv>

namespace CompactCount {

namespace {

// `value` with `places` decimals, rounded exactly as printf does in the C locale.
QString fixed(double value, int places)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    if (error != std::errc())
        return QString::number(value, 'f', places);
    return QString::fromLatin1(buffer, end - buffer);
}

} // namespace

QString k(qint64 n)
{
    if (n < 1000)
        return QString::number(n);
    if (n < 1'000'000)
        return fixed(double(n) / 1000.0, 0) + u'k';
    return fixed(double(n) / 1'000'000.0, 1) + u'M';
}

} // namespace CompactCount

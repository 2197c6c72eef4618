/*
 * Checks text for strict UTF-8, one character at a time: isUtf8 steps through the string by the
 * lengths utf8Char returns, where 0 means malformed or cut short.
 */
#include "front/utf8.h"

namespace front {

size_t utf8Char(const char* p, size_t left, unsigned* cp)
{
    if (left == 0)
        return 0;
    const auto lead = static_cast<unsigned char>(p[0]);
    size_t more;
    unsigned value;
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        value = lead & 0x07;
    } else {
        return 0;
    }
    if (left <= more)
        return 0;
    for (size_t k = 1; k <= more; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: C3 A9 gives 0x03, then 0x03 << 6 | 0x29 = 0xE9.
        value = (value << 6) | (c & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 would give 0), surrogates and values past 0x10FFFF.
    if ((more == 2 && value < 0x800) || (more == 3 && (value < 0x10000 || value > 0x10FFFF))
        || (value >= 0xD800 && value < 0xE000))
        return 0;
    *cp = value;
    return more + 1;
}

bool isUtf8(const std::string& text)
{
    unsigned cp;
    for (size_t i = 0; i < text.size();) {
        const size_t n = utf8Char(text.data() + i, text.size() - i, &cp);
        // Must stop here, as a step of 0 would loop for ever.
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

} // namespace front

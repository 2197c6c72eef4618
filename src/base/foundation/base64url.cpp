/*
 * Converts bytes to unpadded URL-safe base64 and back. Decoding first normalises the text to the
 * standard alphabet with padding, then checks and unpacks it four characters at a time, giving up
 * at the first fault. Empty text decodes to empty bytes, not to none.
 */
#include "base/foundation/base64url.h"

#include <array>

namespace base64url {

namespace {

constexpr char base64urlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of one standard base64 character, -1 for any other.
constexpr std::array<qint8, 128> base64urlValues()
{
    std::array<qint8, 128> values{};
    // Zero is the value of "A", so unused places need a different mark.
    for (auto& v : values)
        v = -1;
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(base64urlAlphabet[i])] = static_cast<qint8>(i);
    return values;
}

} // namespace

QString encode(const QByteArray& bytes)
{
    QByteArray out = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QString::fromLatin1(out);
}

std::optional<QByteArray> decode(QStringView text)
{
    static constexpr auto values = base64urlValues();
    QByteArray s;
    s.reserve(text.size() + 3);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'-')
            s.append('+');
        else if (u == u'_')
            s.append('/');
        else if (u < 128)
            s.append(static_cast<char>(u));
        else
            return std::nullopt;
    }
    // One character over a multiple of four can't be valid: "A" becomes "A===", whose padding in
    // second place is refused below.
    while (s.size() % 4 != 0)
        s.append('=');

    QByteArray out;
    out.reserve(s.size() / 4 * 3);
    for (qsizetype i = 0; i < s.size(); i += 4) {
        const bool lastQuad = i + 4 == s.size();
        int pad = 0;
        quint32 group = 0;
        for (int j = 0; j < 4; ++j) {
            const char c = s[i + j];
            if (c == '=') {
                // Padding only closes the last group, and only its last one or two places.
                if (!lastQuad || j < 2)
                    return std::nullopt;
                ++pad;
                // Padding still shifts, so the bytes sit at the same bits in each group.
                group <<= 6;
                continue;
            }
            if (pad > 0)
                return std::nullopt;
            const qint8 v = values[static_cast<unsigned char>(c) & 0x7f];
            if (v < 0 || static_cast<unsigned char>(c) >= 128)
                return std::nullopt;
            group = (group << 6) | static_cast<quint32>(v);
        }
        // The bits the padding leaves over must be zero: one text per byte string.
        if ((pad == 1 && (group & 0xff) != 0) || (pad == 2 && (group & 0xffff) != 0))
            return std::nullopt;
        // "TQ==" has values 19 and 16 and gives the group 0x4D0000, so one byte, "M", comes out.
        // "TR==" gives 0x4D1000, whose leftover bits are not zero, and has failed above.
        out.append(static_cast<char>((group >> 16) & 0xff));
        if (pad < 2)
            out.append(static_cast<char>((group >> 8) & 0xff));
        if (pad < 1)
            out.append(static_cast<char>(group & 0xff));
    }
    return out;
}

} // namespace base64url

/*
 * Splits a binary relay message into its JSON header and chunk, and puts one together in the same
 * layout.
 */
#include "base/phone/relay_frame.h"

#include "base/foundation/strict_json.h"

std::optional<RelayFrame> RelayFrame::parse(QByteArrayView bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    // The casts keep a byte above 127 from counting as negative: 0x01 0x2C gives 1 * 256 + 44 =
    // 300.
    const qsizetype h = static_cast<unsigned char>(bytes[0]) * 256 + static_cast<unsigned char>(bytes[1]);
    // An empty chunk is allowed; only a header cut short is refused.
    if (bytes.size() < h + 2)
        return std::nullopt;
    const auto header = foundation::parseObject(bytes.sliced(2, h).toByteArray());
    if (!header)
        return std::nullopt;
    return RelayFrame{*header, bytes.sliced(2 + h).toByteArray()};
}

std::optional<QByteArray> RelayFrame::build(const QJsonObject& header, QByteArrayView chunk)
{
    const QByteArray head = foundation::compactJson(header);
    if (head.size() > 0xffff)
        return std::nullopt;
    QByteArray out;
    out.reserve(2 + head.size() + chunk.size());
    out.append(static_cast<char>(head.size() >> 8));
    out.append(static_cast<char>(head.size() & 0xff));
    out.append(head);
    out.append(chunk.data(), chunk.size());
    return out;
}

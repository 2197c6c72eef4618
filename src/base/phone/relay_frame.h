#pragma once
// One binary message on the relay's WebSocket: a 2-byte big-endian header length, the header
// (a JSON object) and a chunk of a sealed envelope, at most 262144 bytes.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <optional>

struct RelayFrame {
    static constexpr qsizetype chunkBytes = 262'144;

    QJsonObject header;
    QByteArray chunk;

    // None when the bytes are too short for their header, or the header is not a JSON object.
    static std::optional<RelayFrame> parse(QByteArrayView bytes);
    // The frame's bytes; none when the compact header would not fit its 2-byte length.
    static std::optional<QByteArray> build(const QJsonObject& header, QByteArrayView chunk);
};

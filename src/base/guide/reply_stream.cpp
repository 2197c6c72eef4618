/*
 * Rebuilds the reply text from raw stream bytes and hands out its lines as they complete. Bytes
 * wait in pending_ until a line feed ends their file line, text deltas are appended to text_, and
 * handled_ remembers how many reply lines went out. Reads must be fed in order and without
 * overlap.
 */
#include "base/guide/reply_stream.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace Guide {

QStringList ReplyStream::feed(const QByteArray& bytes)
{
    if (ended_)
        return {};
    QByteArray all = pending_ + bytes;
    const qsizetype nl = all.lastIndexOf('\n');
    if (nl < 0) {
        pending_ = std::move(all);
    } else {
        // Cutting at the line feed byte also keeps a UTF-8 character split between two reads whole
        // before it is parsed.
        pending_ = all.mid(nl + 1);
        all.truncate(nl + 1);
        for (const QByteArray& line : all.split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !doc.isObject())
                continue;
            const QJsonObject o = doc.object();
            if (o.value(QLatin1String("type")).toString() == QLatin1String("result")) {
                // Returning here leaves handled_ as it was, so it counts only lines really given
                // out.
                ended_ = true;
                pending_.clear();
                return {};
            }
            const QJsonObject delta
                = o.value(QLatin1String("event")).toObject().value(QLatin1String("delta")).toObject();
            const QJsonValue text = delta.value(QLatin1String("text"));
            if (delta.value(QLatin1String("type")).toString() == QLatin1String("text_delta") && text.isString())
                text_ += text.toString();
        }
    }
    // Every piece but the last, which the agent is still writing.
    QStringList pieces = text_.split(u'\n');
    pieces.removeLast();
    // text_ only grows, so handled_ stays a valid index: with 2 given out and 3 complete, only the
    // third is returned. Blank lines count too.
    QStringList fresh = pieces.mid(handled_);
    handled_ += int(fresh.size());
    return fresh;
}

} // namespace Guide

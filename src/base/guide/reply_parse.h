#pragma once
// Reading the guide agent's replies. The usual form is one JSON object per line (steps with
// "say", "target" and "do", and a closing line with "after" and "done"); one object holding a
// "steps" array, possibly spread over lines and wrapped in prose, is read as well.
#include "base/guide/guide_reply.h"

#include <QJsonObject>
#include <QStringView>

namespace Guide {

// At most this many steps come out of one whole reply; the stream takes every line it sees.
inline constexpr int replyStepLimit = 9;

// None when the reply holds nothing that parses.
std::optional<GuideReply> parse(const QString& reply);

// One reply line, blanks and tabs trimmed, when it is a JSON object.
std::optional<QJsonObject> replyObject(QStringView line);
// A step object's fields: "target" only when it is a whole number, "do" only when a string.
ReplyStep replyStep(const QJsonObject& object, bool withKind = true);
// A JSON number with a whole value that fits an int (3 and 3.0; not 3.5 or "3").
std::optional<int> wholeNumber(const QJsonValue& value);

} // namespace Guide

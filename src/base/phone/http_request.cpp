#include "base/phone/http_request.h"

#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

namespace {

QByteArray trimBlanks(const QByteArray& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && (s[from] == ' ' || s[from] == '\t'))
        ++from;
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\t'))
        --to;
    return s.mid(from, to - from);
}

QString trimBlanks(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && (s[from] == u' ' || s[from] == u'\t'))
        ++from;
    while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t'))
        --to;
    return s.mid(from, to - from);
}

QList<QByteArray> headLines(const QByteArray& head)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    while (at <= head.size()) {
        qsizetype end = head.indexOf("\r\n", at);
        if (end < 0)
            end = head.size();
        if (end > at)
            out.append(head.mid(at, end - at));
        at = end + 2;
    }
    return out;
}

// Whether `line` begins with `name` (lower case) once lowered. A beginning in ASCII is compared
// in place, with no lowered copy of every line made for every request; anything else is lowered
// as a whole, as its case mapping may change its length.
bool namedBy(const QString& line, QLatin1StringView name)
{
    if (line.size() < name.size())
        return line.toLower().startsWith(name);
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = line.at(i).unicode();
        if (c >= 0x80)
            return line.toLower().startsWith(name);
        if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != char16_t(name.at(i).unicode()))
            return false;
    }
    return true;
}

// The value of the first line whose name is `name` (lower case, with its colon), untrimmed.
std::optional<QString> firstLine(const QStringList& lines, QLatin1StringView name)
{
    for (const QString& line : lines)
        if (namedBy(line, name))
            return line.mid(name.size());
    return std::nullopt;
}

std::optional<QString> hostName(const QStringList& lines)
{
    const auto value = firstLine(lines, QLatin1StringView("host:"));
    if (!value)
        return std::nullopt;
    QString host = trimBlanks(*value).toLower();
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        return close < 0 ? host : host.left(close + 1);
    }
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0)
        host.truncate(colon);
    return host;
}

// A target of plain path characters only (how every page and route of this server is asked
// for) is its own path: a URL parse would give back the same.
bool plainPath(const QString& target)
{
    if (!target.startsWith(u'/') || target.startsWith(QLatin1StringView("//")))
        return false;
    return std::all_of(target.cbegin(), target.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'/'
               || u == u'-' || u == u'.' || u == u'_' || u == u'~';
    });
}

} // namespace

qint64 HttpRequest::declaredLength(const QByteArray& head)
{
    for (const QByteArray& line : headLines(head)) {
        if (!line.toLower().startsWith("content-length:"))
            continue;
        QList<QByteArray> pieces = line.split(':');
        pieces.removeAll(QByteArray());
        if (pieces.size() < 2)
            return 0;
        const QByteArray v = trimBlanks(pieces.at(1));
        bool ok = false;
        const qint64 n = v.toLongLong(&ok, 10);
        return ok ? n : 0;
    }
    return 0;
}

HttpRequest HttpRequest::parse(const QByteArray& head, QByteArray body)
{
    HttpRequest r;
    r.body = std::move(body);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(head);
    if (utf8.hasError())
        text.clear();
    QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString requestLine = lines.value(0);
    const QStringList words = requestLine.split(u' ', Qt::SkipEmptyParts);
    r.method = words.value(0);
    const QString target = words.size() >= 2 ? words.at(1) : QString();

    if (target.isEmpty()) {
        r.path.clear();
    } else if (plainPath(target)) {
        r.path = target;
    } else if (const QUrl url(target, QUrl::StrictMode); !url.isValid()) {
        r.path = target;
    } else {
        r.path = url.path(QUrl::FullyDecoded);
        if (url.hasQuery()) {
            const QString query = url.query(QUrl::FullyEncoded);
            for (const QString& item : query.split(u'&')) {
                const qsizetype eq = item.indexOf(u'=');
                const QString name = QUrl::fromPercentEncoding((eq < 0 ? item : item.left(eq)).toUtf8());
                const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(item.mid(eq + 1).toUtf8());
                if (!r.query.contains(name))
                    r.query.insert(name, value);
            }
        }
    }

    if (const auto auth = firstLine(lines, QLatin1StringView("authorization:"))) {
        const QString rest = trimBlanks(*auth);
        if (rest.toLower().startsWith(QLatin1StringView("bearer ")))
            r.bearer = trimBlanks(rest.mid(7));
    }
    r.host = hostName(lines);
    return r;
}

HttpReader::HttpReader(BodyLimit limit) : limit_(std::move(limit))
{
    if (!limit_)
        limit_ = [](const QByteArray&) { return smallBody; };
}

HttpReader::State HttpReader::feed(const QByteArray& bytes, bool ended)
{
    if (state_ != State::reading)
        return state_;
    buffer_.append(bytes);
    if (!headDone_) {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) {
            // A head past the limit, or a peer gone before it ended, is no request.
            if (ended || buffer_.size() > headLimit)
                state_ = State::dropped;
            return state_;
        }
        headDone_ = true;
        head_ = buffer_.left(end);
        buffer_.remove(0, end + 4);
        declared_ = std::max<qint64>(HttpRequest::declaredLength(head_), 0);
        // No route takes less than nothing: a head without a body is not looked up.
        if (declared_ > 0 && declared_ > limit_(head_)) {
            state_ = State::tooLarge;
            return state_;
        }
    }
    // Bytes past the declared length stay in the body; the request is answered as soon as the
    // declared length is in, so they are at most one chunk.
    if (buffer_.size() >= declared_ || ended) {
        body_ = std::move(buffer_);
        buffer_.clear();
        state_ = State::complete;
    }
    return state_;
}

QByteArray HttpAnswer::reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "OK";
    }
}

QByteArray HttpAnswer::head() const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Content-Type: " + contentType.toUtf8() + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

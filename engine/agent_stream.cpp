#include "agent_stream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace engine {

namespace {
QString contentText(const QJsonValue& content)
{
    if (content.isString())
        return content.toString();
    QStringList parts;
    for (const QJsonValue& item : content.toArray()) {
        const QJsonObject o = item.toObject();
        if (o.value(QLatin1String("type")).toString() == QLatin1String("text"))
            parts << o.value(QLatin1String("text")).toString();
    }
    return parts.join(QLatin1Char('\n'));
}
} // namespace

bool AgentStream::feed(const QByteArray& line)
{
    if (line.trimmed().isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject()) {
        strayOutput << QString::fromUtf8(line);
        return false;
    }
    const QJsonObject o = doc.object();
    const QString type = o.value(QLatin1String("type")).toString();
    const QJsonValue error = o.value(QLatin1String("error"));
    if (error.isString() && !error.toString().isEmpty())
        reportedError = error.toString();
    if (type == QLatin1String("system") && o.value(QLatin1String("subtype")).toString() == QLatin1String("init")) {
        const QString s = o.value(QLatin1String("session_id")).toString();
        const QString m = o.value(QLatin1String("model")).toString();
        if (!s.isEmpty())
            sessionId = s;
        if (!m.isEmpty())
            model = m;
    } else if (type == QLatin1String("assistant") && error.isString()) {
        errorTexts << contentText(o.value(QLatin1String("message")).toObject().value(QLatin1String("content")));
    } else if (type == QLatin1String("result")) {
        if (result)
            return false; // one result per run file: the guide stops reading at the first
        result = o;
        if (o.value(QLatin1String("is_error")).toBool())
            errorTexts << o.value(QLatin1String("result")).toString();
        for (const QJsonValue& e : o.value(QLatin1String("errors")).toArray())
            errorTexts << e.toString();
        if (!o.value(QLatin1String("session_id")).toString().isEmpty() && !sessionId)
            sessionId = o.value(QLatin1String("session_id")).toString();
    }
    return true;
}

QString errorKind(const QString& reported, const QStringList& texts)
{
    if (reported == QLatin1String("authentication_failed") || reported == QLatin1String("rate_limit"))
        return reported;
    const QString all = texts.join(QLatin1Char('\n')).toLower();
    static const QRegularExpression modelMissing(
        QStringLiteral("model.*(not[ _]found|does ?n[o']t exist|not available|may not exist|not supported)|"
                       "(unknown|invalid) model|not_found_error"));
    if (modelMissing.match(all).hasMatch())
        return QStringLiteral("model_not_found");
    static const QRegularExpression noLogin(
        QStringLiteral("invalid api key|please run /login|not logged in|authentication[ _]failed|oauth token"));
    if (noLogin.match(all).hasMatch())
        return QStringLiteral("authentication_failed");
    static const QRegularExpression limit(QStringLiteral("rate[ _]limit|usage limit|limit reached|too many requests"));
    if (limit.match(all).hasMatch())
        return QStringLiteral("rate_limit");
    static const QRegularExpression word(QStringLiteral("^[a-z0-9_]{1,40}$"));
    if (word.match(reported).hasMatch())
        return reported;
    return QStringLiteral("error");
}

QString redactSecrets(const QString& text)
{
    static const QRegularExpression anthropic(QStringLiteral("sk-ant-[A-Za-z0-9_\\-]+"));
    static const QRegularExpression bearer(QStringLiteral("(?i)(bearer\\s+)[A-Za-z0-9._\\-]{12,}"));
    static const QRegularExpression named(
        QStringLiteral("(?i)((?:api[_-]?key|token|secret|password)[\"']?\\s*[=:]\\s*[\"']?)[^\\s\"',}]{8,}"));
    QString out = text;
    out.replace(anthropic, QStringLiteral("sk-ant-[hidden]"));
    out.replace(bearer, QStringLiteral("\\1[hidden]"));
    out.replace(named, QStringLiteral("\\1[hidden]"));
    return out;
}

OwnReport splitOwnReport(const QString& answer, bool watch)
{
    static const QRegularExpression watchLine(QStringLiteral("^\\W*watch\\W*:\\W*(done|changed|same)\\W*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rememberHeading(QStringLiteral("^(#{1,3})\\s*remember\\s*:?\\s*$"),
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression heading(QStringLiteral("^(#{1,6})\\s"));

    OwnReport out;
    QStringList lines = answer.split(QLatin1Char('\n'));
    for (qsizetype i = lines.size() - 1; watch && i >= 0; --i) {
        const auto m = watchLine.match(lines.at(i).trimmed());
        if (m.hasMatch()) {
            out.watch = m.captured(1).toLower();
            lines.removeAt(i);
            break;
        }
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto m = rememberHeading.match(lines.at(i).trimmed());
        if (!m.hasMatch())
            continue;
        const qsizetype level = m.captured(1).size();
        qsizetype end = i + 1;
        while (end < lines.size()) {
            const auto h = heading.match(lines.at(end));
            if (h.hasMatch() && h.captured(1).size() <= level)
                break;
            ++end;
        }
        out.remember = lines.mid(i + 1, end - i - 1).join(QLatin1Char('\n')).trimmed();
        lines.erase(lines.begin() + i, lines.begin() + end);
        break;
    }
    out.report = lines.join(QLatin1Char('\n')).trimmed() + QLatin1Char('\n');
    return out;
}

qint64 durationMs(const QJsonObject& result, qint64 fallback)
{
    const QJsonValue d = result.value(QLatin1String("duration_ms"));
    // [-2^63, 2^63) converts; anything past it (1e300 from a broken agent) would not.
    constexpr double limit = 9223372036854775808.0;
    if (!d.isDouble() || !(d.toDouble() > -limit && d.toDouble() < limit))
        return fallback;
    return qint64(d.toDouble());
}

} // namespace engine

/*
 * Chooses the relay address and builds the route from it. The url() without arguments gathers the
 * two sources, and the one with arguments decides between them.
 */
#include "base/phone/broker_route.h"

#include "base/phone/phone_settings.h"

namespace BrokerRoute {

QString trimBlanks(const QString& s)
{
    // The text kept is [start, end): space, tab, "ab", space gives 2 and 4, so "ab". In an
    // all-blank text start reaches end and the result is empty, for which route() gives none.
    qsizetype start = 0, end = s.size();
    while (start < end && (s[start] == u' ' || s[start] == u'\t'))
        ++start;
    while (end > start && (s[end - 1] == u' ' || s[end - 1] == u'\t'))
        --end;
    return s.mid(start, end - start);
}

QString url(const std::optional<QString>& environment, const std::optional<QString>& stored)
{
    if (environment && !environment->isEmpty())
        return *environment;
    return stored ? trimBlanks(*stored) : QString();
}

QString url()
{
    std::optional<QString> env;
    if (qEnvironmentVariableIsSet("ZEPHLE_PATHWICK"))
        env = qEnvironmentVariable("ZEPHLE_PATHWICK");
    return url(env, phone_settings::relayUrl.stored());
}

std::optional<QMap<QString, QString>> route(const QString& url, const std::optional<BrokerKeys>& keys)
{
    if (url.isEmpty() || !keys)
        return std::nullopt;
    return QMap<QString, QString>{{QStringLiteral("kind"), QStringLiteral("broker")},
                                  {QStringLiteral("url"), url},
                                  {QStringLiteral("mac_id"), keys->id()},
                                  {QStringLiteral("mac_key"), keys->key()}};
}

} // namespace BrokerRoute

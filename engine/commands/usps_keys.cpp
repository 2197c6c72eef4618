// usps-keys status | set | remove: the package-tracking keys kept in the desktop's keyring.
// Standard error shares the app's one pipe with the answer, so nothing is ever written there;
// the keys come only on standard input and never appear in an answer.
#include "../secret_store.h"
#include "commands.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace engine {

namespace {

int answer(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
    return 0;
}

// The app looks for the exact text `"saved": true`; every answer is one line in this form.
int saved(bool on, bool reachable)
{
    if (!reachable)
        return answer(on ? "{\"saved\": true, \"store\": \"unreachable\"}\n"
                         : "{\"saved\": false, \"store\": \"unreachable\"}\n");
    return answer(on ? "{\"saved\": true}\n" : "{\"saved\": false}\n");
}

// Both members strings, neither empty.
bool wellFormed(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    return o.size() == 2 && o.value(QStringLiteral("client_id")).isString()
           && o.value(QStringLiteral("client_secret")).isString()
           && !o.value(QStringLiteral("client_id")).toString().isEmpty()
           && !o.value(QStringLiteral("client_secret")).toString().isEmpty();
}

} // namespace

int uspsKeysCommand(const QStringList& args)
{
    const QString verb = args.value(0);
    if (args.size() != 1)
        return saved(false, true);
    if (verb == QLatin1String("status")) {
        const SecretAnswer a = lookupUspsKeys();
        return saved(a.value.has_value(), a.reachable);
    }
    if (verb == QLatin1String("set")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return saved(false, true);
        const QByteArray body = in.readAll().trimmed();
        if (!wellFormed(body))
            return saved(false, true);
        // Stored compact, as the tracking tool reads it back.
        const QByteArray compact = QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact);
        const SecretAnswer a = storeUspsKeys(compact);
        if (a.locked)
            return answer("{\"saved\": false, \"store\": \"locked\"}\n");
        return saved(a.ok, a.reachable);
    }
    if (verb == QLatin1String("remove")) {
        const SecretAnswer a = clearUspsKeys();
        const SecretAnswer left = lookupUspsKeys();
        const bool removed = a.ok && left.reachable && !left.value;
        if (!a.reachable)
            return answer("{\"saved\": false, \"removed\": false, \"store\": \"unreachable\"}\n");
        return answer(removed ? "{\"saved\": false, \"removed\": true}\n" : "{\"saved\": true, \"removed\": false}\n");
    }
    return saved(false, true);
}

} // namespace engine

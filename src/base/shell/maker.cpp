/*
 * Reads the maker's contact data from the bundle and keeps only entries that pass secureLink() or
 * plainMailbox(). A rejected entry is left empty or skipped without affecting the others, so
 * callers need only test for emptiness.
 */
#include "base/shell/maker.h"

#include "platform/bundle.h"
#include "platform/desktop.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

// Every edition other than lumora uses the general mailbox.
QString Maker::address(Flavor edition) const { return edition == Flavor::lumora ? teamFeedback : feedback; }

// User info is refused too, so a link cannot put a misleading name before its real host.
bool Maker::secureLink(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty();
}

bool Maker::plainMailbox(const QString& address)
{
    // One local part and one domain, none of the characters that separate addresses or start
    // a query in a mail link.
    static const QRegularExpression shape(
        QStringLiteral("^[^@\\s?&,;:/<>\"]+@[^@\\s?&,;:/<>\"]+\\.[^@\\s?&,;:/<>\"]+$"));
    // A domain without a dot fails, as does an address followed by "?cc=".
    return shape.match(address).hasMatch();
}

Maker Maker::from(const platform::Bundle& bundle)
{
    Maker m;
    const auto data = bundle.value(QStringLiteral("ZephleMaker"));
    if (!data || !data->isObject())
        return m;
    const QJsonObject o = data->toObject();
    const auto mailbox = [&o](const char* key) {
        const QString a = o.value(QLatin1String(key)).toString().trimmed();
        return plainMailbox(a) ? a : QString();
    };
    const auto link = [](const QJsonValue& v) {
        // Strict mode makes a malformed link invalid instead of letting QUrl repair it.
        const QUrl u(v.toString().trimmed(), QUrl::StrictMode);
        return secureLink(u) ? u : QUrl();
    };
    m.feedback = mailbox("feedback");
    m.teamFeedback = mailbox("teamFeedback");
    m.feedbackPage = link(o.value(QStringLiteral("feedbackPage")));
    m.website = link(o.value(QStringLiteral("website")));
    // The limit counts accepted profiles: if the first of three lacks a network, the second and
    // third are kept.
    for (const QJsonValue& p : o.value(QStringLiteral("profiles")).toArray()) {
        const QString network = p.toObject().value(QStringLiteral("network")).toString().simplified();
        const QUrl address = link(p.toObject().value(QStringLiteral("address")));
        if (!network.isEmpty() && !address.isEmpty() && m.profiles.size() < 2)
            m.profiles.append({network, address});
    }
    return m;
}

const Maker& Maker::current()
{
    static const Maker m = from(platform::Desktop::current().bundle());
    return m;
}

#include "base/shell/menu_feedback.h"

#include "base/shell/app_name.h"
#include "platform/desktop.h"
#include "platform/opener.h"

#include <QSysInfo>
#include <QUrlQuery>

namespace Feedback {

// The maker's mailboxes and page. They sit under a reserved name until the maker's own
// endpoints are filled in, so a mail can never reach a stranger's domain by mistake.
QString addressFor(Flavor edition)
{
    return edition == Flavor::lumora ? QStringLiteral("lumora-feedback@zephle.example")
                                     : QStringLiteral("feedback@zephle.example");
}

QString pageHost() { return QStringLiteral("zephle.example"); }

QString address()
{
    static const QString a = addressFor(Flavor::current());
    return a;
}

QUrl page()
{
    static const QUrl u = [] {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(pageHost());
        url.setPath(QStringLiteral("/feedback/"));
        url.setQuery(QStringLiteral("product=mossby"));
        return url;
    }();
    return u;
}

About About::from(const platform::Bundle& bundle, const QString& appName)
{
    About a;
    a.appName = appName;
    a.version = bundle.string(QStringLiteral("CFBundleShortVersionString"));
    a.build = bundle.string(QStringLiteral("CFBundleVersion"));
    a.osName = QStringLiteral("Linux");
    a.osVersion = QSysInfo::prettyProductName();
    return a;
}

QString mailBody(const About& about)
{
    return QStringLiteral("\n\n\n---\n%1 %2 (%3)\n%4 %5\n")
        .arg(about.appName, about.version.value_or(QStringLiteral("?")), about.build.value_or(QStringLiteral("?")),
             about.osName, about.osVersion);
}

std::optional<QUrl> mailLink(const QString& address, const About& about)
{
    if (address.trimmed().isEmpty())
        return std::nullopt;
    // Every value is percent-encoded whole, so an "&", "=" or "+" in a name stays text and
    // cannot start another query item.
    const auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(address, QUrl::DecodedMode);
    url.setQuery(QStringLiteral("subject=%1&body=%2")
                     .arg(enc(about.appName + QStringLiteral(" feedback")), enc(mailBody(about))),
                 QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void compose(Flavor edition, const About& about, const std::function<bool(const QUrl&)>& open)
{
    if (!open)
        return;
    if (edition == Flavor::mossby) {
        open(page());
        return;
    }
    if (auto link = mailLink(addressFor(edition), about))
        open(*link);
}

void compose()
{
    compose(Flavor::current(), About::from(platform::Desktop::current().bundle(), AppName::shown()),
            [](const QUrl& u) { return platform::Desktop::current().opener().open(u); });
}

} // namespace Feedback

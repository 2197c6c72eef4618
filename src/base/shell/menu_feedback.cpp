/*
 * Builds a feedback mail link or picks a web page, then hands the URL to a callback that opens it.
 * The compose() with arguments does this from its inputs alone; the one without gathers the
 * running application's values, passes in the desktop's opener and answers a failure with a log
 * line and, for mail, a notice. The flag set by logFile() decides whether the log is attached or
 * only named, so mailBody() and mailLink() must read it as opposites.
 */
#include "base/shell/menu_feedback.h"

#include "base/shell/app_name.h"
#include "base/shell/log.h"
#include "base/shell/notice.h"
#include "platform/desktop.h"
#include "platform/opener.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUrlQuery>

namespace Feedback {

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

QString mailBody(const About& about, const LogFile& log)
{
    // All values go in with a single arg() call, so a name that contains "%2" is not taken for a
    // place marker. A missing version and build read as "? (?)".
    QString body = QStringLiteral("\n\n\n---\n%1 %2 (%3)\n%4 %5\n")
                       .arg(about.appName, about.version.value_or(QStringLiteral("?")),
                            about.build.value_or(QStringLiteral("?")), about.osName, about.osVersion);
    if (!log.path.isEmpty() && !log.attach)
        body += QStringLiteral("Log: ") + log.path + u'\n';
    return body;
}

LogFile logFile(const QString& path, std::optional<bool> attaches)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return {};
    // The path is made absolute because the mail program may run in another working directory.
    return {file.absoluteFilePath(), attaches.value_or(false)};
}

std::optional<QUrl> mailLink(const QString& address, const About& about, const LogFile& log)
{
    if (!address.isEmpty() && !Maker::plainMailbox(address))
        return std::nullopt;
    // Every value is percent-encoded whole, so an "&", "=" or "+" in a name stays text and
    // cannot start another query item.
    const auto enc = [](const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // DecodedMode takes the address literally: a "%" in it is encoded, not read as the start of an
    // escape.
    url.setPath(address, QUrl::DecodedMode);
    // One arg() call is needed here even for ordinary names: a comma is encoded as "%2C", which a
    // second call would take for marker 2.
    QString query = QStringLiteral("subject=%1&body=%2")
                        .arg(enc(about.appName + QStringLiteral(" feedback")), enc(mailBody(about, log)));
    if (!log.path.isEmpty() && log.attach)
        query += QStringLiteral("&attach=") + enc(log.path);
    // The text is already encoded. StrictMode keeps Qt from repairing it, so a malformed query
    // makes the URL invalid and the check below catches it.
    url.setQuery(query, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool compose(Flavor edition, const Maker& maker, const About& about, const std::function<bool(const QUrl&)>& open,
             const LogFile& log)
{
    if (!open)
        return false;
    // This edition has no fallback to mail: an empty page returns false without calling `open`.
    if (edition == Flavor::mossby)
        return !maker.feedbackPage.isEmpty() && open(maker.feedbackPage);
    const auto link = mailLink(maker.address(edition), about, log);
    return link && open(*link);
}

void compose()
{
    platform::Desktop& desktop = platform::Desktop::current();
    const Flavor edition = Flavor::current();
    const bool opened = compose(
        edition, Maker::current(), About::from(desktop.bundle(), AppName::shown()),
        [&desktop](const QUrl& u) { return desktop.opener().open(u); },
        logFile(Log::url(), desktop.opener().mailAttaches()));
    if (opened)
        return;
    const bool noPage = edition == Flavor::mossby && Maker::current().feedbackPage.isEmpty();
    Log::line(noPage ? QStringLiteral("feedback: this build names no feedback page")
                     : QStringLiteral("feedback: nothing on this desktop took the mail link"));
    // Said where the user looks: the click did nothing they could see. (The public edition
    // sends to a page, not a mail program.)
    if (edition != Flavor::mossby)
        Notice::show(noMailNotice(Maker::current().address(edition), logFile(Log::url(), false).path), 15);
}

QString noMailNotice(const QString& address, const QString& logPath)
{
    const QString text = QStringLiteral("No mail program answered the feedback link.");
    if (address.isEmpty())
        return logPath.isEmpty() ? text : text + QStringLiteral(" The log is ") + logPath + u'.';
    return text + QStringLiteral(" Write to ") + address
           + (logPath.isEmpty() ? QString() : QStringLiteral(" and add the log, ") + logPath) + u'.';
}

} // namespace Feedback

#pragma once
// The menus' feedback entry: a mail to the maker, or the maker's feedback page in the public
// edition. Nothing is sent by us; the user's mail program or browser takes over.
#include "base/shell/flavor.h"
#include "base/shell/maker.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {
struct Bundle;
}

namespace Feedback {

// What the mail's body names.
struct About {
    QString appName;
    std::optional<QString> version; // "CFBundleShortVersionString"
    std::optional<QString> build;   // "CFBundleVersion"
    QString osName;                 // the system's name
    QString osVersion;              // the system's version text
    static About from(const platform::Bundle& bundle, const QString& appName);
};

// The app's log as the mail carries it: attached where the desktop's mail program takes a file
// from the link, else its path named in the body for the user to attach. No path: no log.
struct LogFile {
    QString path;
    bool attach = false;
};

// The body: three empty lines, "---", the name with version and build, the system line, and
// "Log: <path>" when the log is named rather than attached.
QString mailBody(const About& about, const LogFile& log = {});
// mailto:<address>?subject=<name> feedback&body=<body>[&attach=<path>]; an empty address leaves
// the recipient to the user. None when no link can be formed (an address that is not one plain
// mailbox).
std::optional<QUrl> mailLink(const QString& address, const About& about, const LogFile& log = {});
// The log at `path` as this desktop's mail can carry it: nothing when there is no such file,
// attached when `attaches` says the mail program takes it (none: not known yet, so named).
LogFile logFile(const QString& path, std::optional<bool> attaches);

// Sends the user to the feedback channel through `open`: the maker's page in the public
// edition, the mail link to the edition's mailbox elsewhere. False when nothing was opened (no
// page in this build, no link, or the desktop took none).
bool compose(Flavor edition, const Maker& maker, const About& about, const std::function<bool(const QUrl&)>& open,
             const LogFile& log = {});
// The running application's form, opening through the desktop, with the app's log.
void compose();

// What a notice says when no mail program took the link: where to write, and the log to add.
QString noMailNotice(const QString& address, const QString& logPath);

} // namespace Feedback

#pragma once
// The menus' feedback entry: a mail to the maker, or the maker's feedback page in the public
// edition. Nothing is sent by us; the user's mail program or browser takes over.
#include "base/shell/flavor.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace platform {
struct Bundle;
}

namespace Feedback {

// The maker's endpoints, fixed in the build: they are never read from the user's settings,
// which the settings migration copies wholesale from other builds.
QString addressFor(Flavor edition);
QString pageHost();

// The feedback mailbox of the running edition, worked out once.
QString address();
// https://<host>/feedback/?product=mossby, worked out once.
QUrl page();

// What the mail's body names.
struct About {
    QString appName;
    std::optional<QString> version; // "CFBundleShortVersionString"
    std::optional<QString> build;   // "CFBundleVersion"
    QString osName;                 // the system's name
    QString osVersion;              // the system's version text
    static About from(const platform::Bundle& bundle, const QString& appName);
};

// The body: three empty lines, "---", the name with version and build, the system line.
QString mailBody(const About& about);
// mailto:<address>?subject=<name> feedback&body=<body>; none when no link can be formed.
std::optional<QUrl> mailLink(const QString& address, const About& about);

// Sends the user to the feedback channel through `open`: the page in the public edition, the
// mail link elsewhere; does nothing when no link can be formed.
void compose(Flavor edition, const About& about, const std::function<bool(const QUrl&)>& open);
// The running application's form, opening through the desktop.
void compose();

} // namespace Feedback

#pragma once
// What the Support pane shows and copies: who makes the app, its links, the version, and the
// diagnostics text (the version, the system, which permissions and parts are on; never anything
// the user made or typed). Diagnostics are read at the moment of copying.
#include "base/shell/flavor.h"
#include "base/shell/maker.h"
#include "base/shell/menu_feedback.h"

#include <QList>
#include <QString>
#include <functional>

class Features;

namespace SupportPane {

QString intro(const QString& appName);

struct Link {
    QString label;
    QString icon;
    QString address;
};
// The founder's two profiles, the website and the feedback page, in that order, each only when
// the build names it.
QList<Link> links(const Maker& maker);
// The address without any "https://" or "www.".
QString shown(const QString& address);

// "<short version> (<build>)", "?" for either that is missing.
QString version(const Feedback::About& about);

struct Access {
    bool trusted = false;
    bool screen = false;
    bool input = false;
};
// The lines joined by line feeds, no line feed after the last.
QString diagnostics(const Feedback::About& about, const Access& access, Flavor edition,
                    const std::function<bool(Feature)>& partOn);

inline const QString copyLabel = QStringLiteral("Copy diagnostics");
inline const QString copiedLabel = QStringLiteral("Copied");
inline constexpr qint64 copiedMs = 1500;
inline const QString footer = QStringLiteral("Diagnostics are the version, macOS and which permissions and parts are "
                                             "on. Never your snippets, pictures or anything you typed.");
// The accessibility permission as this desktop names it.
inline const QString accessName = QStringLiteral("Accessibility");

} // namespace SupportPane

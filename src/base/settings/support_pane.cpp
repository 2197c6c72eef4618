/*
 * Turns the values passed in into the pane's strings and link rows, keeping no state between
 * calls. The diagnostics text reuses version() and lets editionOffers() decide which features are
 * listed, so it varies with the edition as well as with the switches.
 */
#include "base/settings/support_pane.h"

#include "base/shell/edition_features.h"
#include "base/shell/feature.h"

#include <QStringList>

namespace SupportPane {

QString intro(const QString& appName)
{
    // arg() replaces each "%1", so one call puts the name in both places.
    return QStringLiteral("%1 is made by Bram, a solo founder who just wants to build something people love. If you "
                          "love %1, have feedback, or want to see something added, follow along and tell him.")
        .arg(appName);
}

QList<Link> links(const Maker& maker)
{
    QList<Link> list;
    const QString profileIcons[] = {QStringLiteral("at"), QStringLiteral("person.crop.square")};
    // Icons are matched to profiles by position; the bound of 2 keeps i inside profileIcons, and a
    // third profile would be left out.
    for (qsizetype i = 0; i < maker.profiles.size() && i < 2; ++i)
        list.append({maker.profiles[i].network, profileIcons[i], maker.profiles[i].address.toString()});
    if (!maker.website.isEmpty())
        list.append({QStringLiteral("Website"), QStringLiteral("globe"), maker.website.toString()});
    if (!maker.feedbackPage.isEmpty())
        list.append({QStringLiteral("Feedback"), QStringLiteral("bubble.left.and.text.bubble.right"),
                     maker.feedbackPage.toString()});
    return list;
}

QString shown(const QString& address)
{
    QString s = address;
    s.remove(QStringLiteral("https://"));
    s.remove(QStringLiteral("www."));
    return s;
}

QString version(const Feedback::About& about)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside the version text is
    // not replaced in turn.
    return QStringLiteral("%1 (%2)").arg(about.version.value_or(QStringLiteral("?")),
                                         about.build.value_or(QStringLiteral("?")));
}

QString diagnostics(const Feedback::About& about, const Access& access, Flavor edition,
                    const std::function<bool(Feature)>& partOn)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    QStringList parts;
    // A feature the edition lacks is left out, not listed as "off". With partOn unset, each
    // offered feature reads "off".
    for (Feature f : allFeatures())
        if (editionOffers(edition, f))
            parts << featureId(f) + QLatin1Char(' ') + onOff(partOn && partOn(f));
    const QStringList lines{
        about.appName + QLatin1Char(' ') + version(about),
        about.osName + QLatin1Char(' ') + about.osVersion,
        accessName + QStringLiteral(": ") + onOff(access.trusted),
        QStringLiteral("Screen Recording: ") + onOff(access.screen),
        QStringLiteral("Input Monitoring: ") + onOff(access.input),
        QStringLiteral("Parts: ") + parts.join(QStringLiteral(", ")),
    };
    return lines.join(QLatin1Char('\n'));
}

} // namespace SupportPane

#include "base/settings/support_pane.h"

#include "base/shell/edition_features.h"
#include "base/shell/feature.h"

#include <QStringList>

namespace SupportPane {

QString intro(const QString& appName)
{
    return QStringLiteral("%1 is made by Bram, a solo founder who just wants to build something people love. If you "
                          "love %1, have feedback, or want to see something added, follow along and tell him.")
        .arg(appName);
}

const QList<Link>& links()
{
    // The maker's pages sit under the same reserved name as the feedback mailbox until the
    // maker's own are filled in, so no link leads to a stranger's page.
    static const QList<Link> list{
        {QStringLiteral("Mastodon"), QStringLiteral("at"), QStringLiteral("https://social.zephle.example/@bram")},
        {QStringLiteral("LinkedIn"), QStringLiteral("person.crop.square"),
         QStringLiteral("https://www.zephle.example/in/bram")},
        {QStringLiteral("Website"), QStringLiteral("globe"), QStringLiteral("https://www.zephle.example/")},
        {QStringLiteral("Feedback"), QStringLiteral("bubble.left.and.text.bubble.right"), Feedback::page().toString()},
    };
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
    return QStringLiteral("%1 (%2)").arg(about.version.value_or(QStringLiteral("?")),
                                         about.build.value_or(QStringLiteral("?")));
}

QString diagnostics(const Feedback::About& about, const Access& access, Flavor edition,
                    const std::function<bool(Feature)>& partOn)
{
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    QStringList parts;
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

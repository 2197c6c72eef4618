/*
 * Supplies the pane's fixed choices and edition-dependent or tray-dependent texts. Both option
 * lists share one type, so indexOf() can turn a stored value into a position in either.
 */
#include "base/settings/general_pane.h"

#include "base/shell/edition_features.h"

namespace GeneralPane {

const QList<Option>& fuelUnits()
{
    // The first string of each pair is what gets stored. Changing it would leave a choice saved
    // earlier without a match in indexOf().
    static const QList<Option> o{{QStringLiteral("tokens"), QStringLiteral("Tokens")},
                                 {QStringLiteral("api"), QStringLiteral("API value")}};
    return o;
}

const QList<Option>& clockStyles()
{
    static const QList<Option> o{{QStringLiteral("system"), QStringLiteral("Match the Mac")},
                                 {QStringLiteral("12"), QStringLiteral("12-hour (8:00 PM)")},
                                 {QStringLiteral("24"), QStringLiteral("24-hour (20:00)")}};
    return o;
}

QString iconFooter(const QString& appName, bool trayThere)
{
    // The parentheses around the choice are needed, because ?: binds more loosely than + and would
    // otherwise take the whole sum as its condition.
    return appName
           + QStringLiteral("'s icon floats above your other apps. Click it to open or close the dock; drag it "
                            "anywhere. Off: ")
           + (trayThere ? QStringLiteral("the icon in the macOS Dock and the menu bar open the dock.")
                        : QStringLiteral("this desktop has no tray, so Window \u203A Show the dock in the menu bar "
                                         "opens it."));
}

bool showsAgents(Flavor edition)
{
    return editionOffers(edition, Feature::missions) || editionOffers(edition, Feature::chat);
}

int indexOf(const QList<Option>& options, const QString& stored)
{
    // The match is exact: among clockStyles(), "12" gives 1 and "12-hour" gives -1.
    for (int i = 0; i < options.size(); ++i)
        if (options[i].value == stored)
            return i;
    return -1;
}

} // namespace GeneralPane

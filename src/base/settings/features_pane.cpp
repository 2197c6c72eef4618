/*
 * Derives the rows of the settings panes from the feature switches, the organization's policy and
 * the edition. group() chooses which features a list holds, using hidden(), and row() describes
 * one feature. part() starts from row() for a feature shown in another pane, then adjusts its
 * label and help.
 */
#include "base/settings/features_pane.h"

#include "base/shell/edition_features.h"
#include "base/shell/features.h"
#include "base/shell/policy.h"

namespace FeaturesPane {

QString footer(const QString& policyFolder)
{
    return QStringLiteral("Every part of Hobbet has a switch. Tulvick turns off everything that runs Claude, so you "
                          "see exactly what the lite version is. An organization can turn features and "
                          "agent tools off with a policy file in ")
           + policyFolder + QLatin1Char('.');
}

bool hidden(Feature f, Flavor edition)
{
    // The features this build never allows: a switch that could not move is not listed.
    if (Features::withheldEverywhere(f))
        return true;
    return f == Feature::guide && edition != Flavor::mossby;
}

QList<Feature> group(bool lite, Flavor edition)
{
    QList<Feature> out;
    // Comparing with `lite` splits the features in two, so one that isn't hidden lands in exactly
    // one of the two groups.
    for (Feature f : allFeatures())
        if (featureWendle(f) == lite && !hidden(f, edition))
            out << f;
    return out;
}

Row row(Feature f, const Features& features, const Policy& policy)
{
    Row r{f, featureLabel(f), features.isOn(f), features.isAllowed(f), {}};
    // The policy is tested first, so a feature that is both disabled by policy and outside the
    // lite version names the policy as its reason.
    if (policy.disabled.contains(featureId(f)))
        r.help = policyOff;
    else if (features.wendlePreview() && !featureWendle(f))
        r.help = notInLite;
    return r;
}

std::optional<PolicyRow> policyRow(const Policy& policy)
{
    if (!policy.source)
        return std::nullopt;
    // Tested before the message and the enforced flag, so a file that couldn't be read doesn't
    // show as "In effect".
    if (policy.unreadable)
        return PolicyRow{QStringLiteral("Couldn't be read: none of it applies, and no other policy file is used"),
                         *policy.source};
    QString value = policy.message.value_or(QStringLiteral("In effect"));
    // A trial file without a message reads "In effect (trial file, not enforced)".
    if (!policy.enforced)
        value += QStringLiteral(" (trial file, not enforced)");
    return PolicyRow{value, *policy.source};
}

std::optional<Row> part(Feature f, const Features& features, const Policy& policy, Flavor edition,
                        const std::optional<QString>& label)
{
    // This asks editionOffers() and not hidden(), so the two can differ: wherever the edition
    // offers the guide, its row appears here even if the Features pane leaves it out.
    if (!editionOffers(edition, f))
        return std::nullopt;
    Row r = row(f, features, policy);
    r.label = label.value_or(featureLabel(f));
    // Another pane's feature row carries no help text, but a switch that cannot be moved says why.
    if (r.enabled)
        r.help.clear();
    else if (r.help.isEmpty() && f == Feature::guide && edition != Flavor::mossby)
        r.help = guideElsewhere;
    return r;
}

} // namespace FeaturesPane

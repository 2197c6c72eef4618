#pragma once
// What the Features pane shows: which features each of its two groups lists, why a switch is
// off, and the policy row. Read afresh at every redraw; nothing is kept.
#include "base/shell/feature.h"
#include "base/shell/flavor.h"

#include <QList>
#include <QString>
#include <optional>

class Features;
struct Policy;

namespace FeaturesPane {

inline const QString liteHeader = QStringLiteral("Tulvick · helps you use the Claude app");
inline const QString fullHeader = QStringLiteral("Hobbet · runs your own claude for you");
inline const QString versionHelp
    = QStringLiteral("Tulvick shows only what the lite version has: nothing that runs Claude");
// The section's footer, naming the folder where this desktop keeps an organisation's policy.
QString footer(const QString& policyFolder);
inline const QString labsFooter = QStringLiteral("Built, not finished. Off by default; nothing is deleted when off.");
inline const QString policyOff = QStringLiteral("Turned off by your organization's policy");
inline const QString notInLite = QStringLiteral("Not in Tulvick: it runs Claude");

// Never listed: what this build withholds everywhere (board and location), and guide outside
// the public edition. The web status page is no longer withheld, so its switch is listed.
bool hidden(Feature f, Flavor edition);
// The features of one group (lite: the ones lite mode admits), in their fixed order.
QList<Feature> group(bool lite, Flavor edition);

// Why the guide's switch stays off outside the public edition.
inline const QString guideElsewhere
    = QStringLiteral("Guide me comes with the public edition (Mossby); this edition keeps it off.");
struct Row {
    Feature feature;
    QString label;
    bool on = false;
    bool enabled = false;
    QString help; // the reason it is off, empty when there is none to give
    bool operator==(const Row&) const = default;
};
Row row(Feature f, const Features& features, const Policy& policy);

// The "Policy" row: present when a policy file was read (or found unreadable).
struct PolicyRow {
    QString value;
    QString help; // the file's path
    bool operator==(const PolicyRow&) const = default;
};
std::optional<PolicyRow> policyRow(const Policy& policy);

// A feature row of another pane: none when the edition has no such feature at all.
std::optional<Row> part(Feature f, const Features& features, const Policy& policy, Flavor edition,
                        const std::optional<QString>& label = std::nullopt);

} // namespace FeaturesPane

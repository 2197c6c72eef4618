/*
 * Serves the fixed facts about each feature: its id, settings key, label, default per edition and
 * whether lite mode admits it. One constant table holds the ids and defaults; it is indexed by the
 * enum's number going from feature to fact, and scanned going from id to feature. Nothing here
 * reads a setting. Features takes the keys and defaults from here and decides what is on.
 */
#include "base/shell/feature.h"

#include "base/shell/marlo.h"
#include "base/shell/shell_settings.h"

// Names of their own: the unity build puts this file beside others with rows of their own.
namespace {
struct FeatureRow {
    Feature f;
    // Doubles as the raw value and as the tail of the settings key, so renaming an id orphans the
    // user's stored switch and any policy entry that uses it.
    const char* id;
    bool defaultOnFull;
    bool defaultOnPublic;
};
// Rows must stand in enum order, because featureRow() indexes by the enum's number and never
// checks f. Feature::usage is 3, so its row must be the fourth; two swapped rows would trade ids
// and defaults without a compile error.
constexpr FeatureRow featureRows[FeatureInfo::count] = {
    {Feature::capture, "capture", true, true},   {Feature::lenses, "lenses", true, true},
    {Feature::commands, "commands", true, true}, {Feature::usage, "usage", true, false},
    {Feature::history, "history", true, true},   {Feature::sessions, "sessions", true, true},
    {Feature::pin, "pin", true, true},           {Feature::makeRoom, "makeRoom", true, true},
    {Feature::guide, "guide", true, true},       {Feature::voice, "voice", true, true},
    {Feature::chat, "chat", true, true},         {Feature::missions, "missions", true, true},
    {Feature::telegram, "telegram", true, true}, {Feature::phone, "phone", false, true},
    {Feature::location, "location", true, true}, {Feature::webStatus, "webStatus", false, true},
    {Feature::board, "board", true, true},
};
const FeatureRow& featureRow(Feature f) { return featureRows[static_cast<int>(f)]; }
} // namespace

const std::array<Feature, FeatureInfo::count>& allFeatures()
{
    // Built at the first call and kept, so the returned reference stays valid. The cast relies on
    // the enum running from 0 without gaps.
    static const std::array<Feature, FeatureInfo::count> all = [] {
        std::array<Feature, FeatureInfo::count> a{};
        for (int i = 0; i < FeatureInfo::count; ++i)
            a[i] = static_cast<Feature>(i);
        return a;
    }();
    return all;
}

QString featureId(Feature f) { return QString::fromLatin1(featureRow(f).id); }

// The match is exact and case-sensitive: "makeRoom" is found, "makeroom" gives nullopt.
std::optional<Feature> featureFromRawValue(const QString& raw)
{
    for (const FeatureRow& r : featureRows)
        if (raw == QLatin1String(r.id))
            return r.f;
    return std::nullopt;
}

QString featureKey(Feature f)
{
    // Missions keeps its switch under a key outside the common prefix, so callers must ask here
    // and not build a key from the id.
    if (f == Feature::missions)
        return shell_settings::missionsSwitch.key;
    return shell_settings::featurePrefix + featureId(f);
}

QString featureLabel(Feature f)
{
    switch (f) {
    case Feature::capture:
        return QStringLiteral("Highlight: hold your keys and draw; the picture goes into Claude");
    case Feature::lenses:
        return QStringLiteral("Snippets: the dock row and ;name expansion");
    case Feature::commands:
        return QStringLiteral("Claude Commands window");
    case Feature::usage:
        return QStringLiteral("Usage meter");
    case Feature::history:
        return QStringLiteral("Claude History: sessions, prompts, tokens, images");
    case Feature::sessions:
        return QStringLiteral("Session row: New, Search, Window");
    case Feature::pin:
        return QStringLiteral("Pin the dock to Claude's window");
    case Feature::makeRoom:
        return QStringLiteral("Make room: Claude narrows so the open dock fits beside it");
    case Feature::guide:
        return QStringLiteral("Guide me: it rings each thing to click, in any app");
    case Feature::voice:
        return QStringLiteral("Talk to ") + Marlo::name();
    case Feature::chat:
        return QStringLiteral("Chat and agent tiles");
    case Feature::missions:
        return QStringLiteral("Missions: routines, watches and tasks");
    case Feature::telegram:
        return Marlo::name() + QStringLiteral(" on your phone (a Telegram bot that is your Claude on this Mac)");
    case Feature::phone:
        return QStringLiteral("Calls with ") + Marlo::name()
               + QStringLiteral(
                   ": send /talk on Telegram for a live voice call (needs Tailscale on this Mac and your phone)");
    case Feature::location:
        return QStringLiteral("Location for agents");
    case Feature::webStatus:
        return QStringLiteral("Web status page");
    case Feature::board:
        return QStringLiteral("Task board: the checklist for your repos and missions");
    }
    // Reached only by a value outside the enum. With no default label in the switch, a compiler
    // can warn about a feature that has no text.
    return {};
}

bool featureDefaultOn(Feature f, bool publicEdition)
{
    // With nothing stored, usage starts on in the full column and off in the public one; phone is
    // the other way round.
    return publicEdition ? featureRow(f).defaultOnPublic : featureRow(f).defaultOnFull;
}

// Goes by enum position: makeRoom is 7 and passes, guide is 8 and does not. A feature inserted
// ahead of makeRoom would enter lite mode too.
bool featureWendle(Feature f) { return static_cast<int>(f) <= static_cast<int>(Feature::makeRoom); }

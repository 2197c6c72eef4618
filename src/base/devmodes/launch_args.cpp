/*
 * Turns the argument list into small value objects through three readers: utilityMode and
 * selfTestMode give at most one launch, developerFlags gives a list. Two constant tables hold the
 * rules for the last two, and rowOf indexes them by enum value. The readers share find and, for
 * the table-driven ones, wordsAfter; a row whose required words are missing is skipped and the
 * search goes on. withheldFlags, openingFlags and checkFlags filter what developerFlags returns,
 * and unknownOptions collects its known words from all three groups.
 */
#include "base/devmodes/launch_args.h"

#include "base/foundation/decimal.h"

#include <QHash>

#include <limits>

namespace devmodes {

std::optional<qsizetype> find(const QStringList& args, const QString& flag)
{
    const qsizetype at = args.indexOf(flag);
    if (at < 0)
        return std::nullopt;
    return at;
}

namespace {

// The words after position `at`, at most `n` of them (all of them for n < 0).
QStringList wordsAfter(const QStringList& args, qsizetype at, qsizetype n)
{
    // The position may be that of the last word or lie beyond it, which gives an empty list. With
    // 5 arguments, at 1 and n 2, there are 3 words available and those at 2 and 3 are returned.
    const qsizetype available = args.size() - at - 1;
    if (available <= 0)
        return {};
    return args.mid(at + 1, n < 0 ? available : std::min(n, available));
}

} // namespace

std::optional<qint64> decimalInteger(const QString& text) { return foundation::decimalInteger(text); }

std::optional<quint16> port(const QString& text)
{
    // One leading plus is cut off before the digits are read. The limit of 65535 keeps the cast
    // below from wrapping: "+8080" gives 8080, "65536" gives none.
    QStringView v(text);
    if (!v.isEmpty() && v.front() == u'+')
        v = v.mid(1);
    const auto value = foundation::decimalDigits(v, 65535);
    if (!value)
        return std::nullopt;
    return quint16(*value);
}

// ---------------------------------------------------------------------------------------------
// Utility modes

namespace {

std::optional<BenchStt> readBench(const QStringList& args, qsizetype at)
{
    // A model, a run count and at least one more word have to follow. That word may be an option,
    // so "m 5 --full" is accepted with an empty file list.
    if (args.size() - at - 1 < 3)
        return std::nullopt;
    const auto runs = decimalInteger(args[at + 2]);
    if (!runs)
        return std::nullopt;
    BenchStt bench;
    bench.model = args[at + 1];
    bench.runs = *runs;
    qsizetype i = at + 3;
    // Options count only between the run count and the first word without "--"; from that word on
    // everything is a file, even "--gpu".
    while (i < args.size() && args[i].startsWith(QLatin1String("--"))) {
        const QString& option = args[i];
        if (option == QLatin1String("--full")) {
            bench.full = true;
        } else if (option == QLatin1String("--gpu")) {
            bench.gpu = true;
        } else if (option == QLatin1String("--lang")) {
            // Steps over the language word here and over the option itself in the shared step
            // below: for "--lang de a.wav" i moves on by 2 and the files start at a.wav. As the
            // last word, --lang leaves the language unset.
            if (i + 1 < args.size()) {
                bench.language = args[i + 1];
                ++i;
            }
        }
        // Any other "--" word is dropped.
        ++i;
    }
    bench.files = args.mid(i);
    return bench;
}

} // namespace

std::optional<UtilityMode> utilityMode(const QStringList& args)
{
    // Without a word after the flag the search goes on, and selfTestMode can then take
    // --transcribe as a self-test. For "app --transcribe a.wav" the position is 1; 1 + 2 is not
    // below the size of 3, so the default model is used.
    if (auto at = find(args, QStringLiteral("--transcribe")); at && *at + 1 < args.size()) {
        Transcribe t;
        t.args = args;
        t.position = *at;
        t.model = *at + 2 < args.size() ? args[*at + 2] : defaultTranscribeModel;
        return t;
    }
    // A malformed --bench-stt does not end the search: --fleet-shots is still tried.
    if (auto at = find(args, QStringLiteral("--bench-stt")))
        if (auto bench = readBench(args, *at))
            return *bench;
    if (auto at = find(args, QStringLiteral("--fleet-shots")); at && *at + 1 < args.size())
        return FleetShots{args[*at + 1]};
    return std::nullopt;
}

// Relies on the variant listing its types in the enum's order: a BenchStt has index 1, the value
// of UtilityKind::benchStt. Reorder one and the other must follow.
UtilityKind kindOf(const UtilityMode& mode) { return UtilityKind(mode.index()); }

QString flagOf(UtilityKind kind)
{
    switch (kind) {
    case UtilityKind::transcribe:
        return QStringLiteral("--transcribe");
    case UtilityKind::benchStt:
        return QStringLiteral("--bench-stt");
    case UtilityKind::fleetShots:
        return QStringLiteral("--fleet-shots");
    }
    return {};
}

bool lineBuffered(UtilityKind kind) { return kind == UtilityKind::benchStt; }

// ---------------------------------------------------------------------------------------------
// Self-test launch modes

const std::array<SelfTestRow, selfTestCount>& selfTestTable()
{
    using S = SelfTest;
    // Row order has two jobs: rowOf indexes by enum value, and selfTestMode returns the first row
    // that fits. Moving a row therefore means moving its enumerator too, and changes which test
    // wins when several flags are given. The last two numbers are the wait in milliseconds and the
    // status after it: 90 s and 0 for serveTest.
    static const std::array<SelfTestRow, selfTestCount> rows{{
        {S::serveTest, "--serve-test", 1, true, true, 90'000, 0},
        {S::ringCheck, "--ring-check", 1, true, true, 40'000, 0},
        // Only ever reached as the last argument: the process entry takes it otherwise.
        {S::transcribe, "--transcribe", -1, false, true, 300'000, 1},
        {S::pictureLabels, "--picture-labels", 0, false, false, 0, 0},
        {S::snippetsCheck, "--snippets-check", 0, false, false, 0, 0},
        {S::lensCheck, "--lens-check", 0, false, false, 0, 0},
        {S::talkCheck, "--talk-check", 0, false, false, 0, 0},
        {S::renderStatus, "--render-status", 2, false, true, 0, 0},
        {S::timeAgents, "--time-agents", 0, false, true, 0, 0},
        {S::timeGuide, "--time-guide", 2, false, true, 0, 0},
        {S::timeDock, "--time-dock", 0, false, true, 0, 0},
        {S::sendSim, "--send-sim", 0, false, true, 0, 0},
        {S::sendCheck, "--send-check", 0, false, true, 0, 0},
        {S::renderEnhance, "--render-enhance", 2, false, true, 0, 0},
        {S::guideSim, "--guide-sim", 1, false, true, 0, 0},
        {S::guideShot, "--guide-shot", 3, false, true, 0, 0},
        {S::guideCheck, "--guide-check", 3, false, true, 0, 0},
        {S::render, "--render", 2, false, false, 0, 0},
    }};
    return rows;
}

const SelfTestRow& rowOf(SelfTest test) { return selfTestTable()[size_t(test)]; }

QString SelfTestLaunch::flag() const { return QString::fromLatin1(rowOf(test).flag); }

// Table order decides, not the order typed: "app --render a b --talk-check" selects talkCheck,
// whose row comes earlier. A row with missing words or an unusable port is passed over, so a later
// row can still apply.
std::optional<SelfTestLaunch> selfTestMode(const QStringList& args)
{
    for (const SelfTestRow& row : selfTestTable()) {
        const auto at = find(args, QString::fromLatin1(row.flag));
        if (!at)
            continue;
        SelfTestLaunch launch;
        launch.test = row.test;
        launch.values = wordsAfter(args, *at, row.arguments);
        // Counts of 0 and -1 demand nothing. For the others this guarantees that values is filled,
        // which the call to first() for the port depends on.
        if (row.arguments > 0 && launch.values.size() < row.arguments)
            continue;
        if (row.takesPort) {
            launch.port = port(launch.values.first());
            if (!launch.port)
                continue;
        }
        if (row.test == SelfTest::renderEnhance) {
            // Picks the optional third word after the flag: with the flag at 1, that is argument
            // 4. A third word that is not a number, such as "--dark", gives 1 picture.
            const QStringList third = wordsAfter(args, *at + 2, 1);
            if (!third.isEmpty())
                launch.pictures = decimalInteger(third.first()).value_or(1);
            launch.run = !args.contains(QStringLiteral("norun"));
        }
        if (row.test == SelfTest::guideShot || row.test == SelfTest::renderEnhance)
            launch.dark = args.contains(QStringLiteral("--dark"));
        return launch;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Developer launch flags

const std::array<DevFlagRow, devFlagCount>& devFlagTable()
{
    using D = DevFlag;
    using F = Found;
    using R = Route;
    // The rows must stand in enum order because rowOf indexes by it, and developerFlags returns
    // its launches in this order. The two numbers are the word count and the delay in
    // milliseconds: --guide-ask-check takes 5 words and has a delay of 2000.
    static const std::array<DevFlagRow, devFlagCount> rows{{
        {D::guideColors, "--guide-colors", F::withArguments, 1, 1000, R::delayed, true},
        {D::guide308Check, "--guide-308-check", F::withArguments, 1, 1000, R::delayed, true},
        {D::guideFoldCheck, "--guide-fold-check", F::withArguments, 1, 1000, R::delayed, true},
        {D::enhanceRecentCheck, "--enhance-recent-check", F::withArguments, 1, 1000, R::delayed, true},
        {D::briefCheck, "--brief-check", F::withArguments, 1, 1000, R::delayed, true},
        {D::pasteTargetCheck, "--paste-target-check", F::anywhere, 0, 1000, R::delayed, true},
        {D::guideReadCheck, "--guide-read-check", F::anywhere, 0, 1000, R::delayed, true},
        {D::guideDnsCheck, "--guide-dns-check", F::withArguments, 1, 0, R::background, true},
        {D::guideAskCheck, "--guide-ask-check", F::withArguments, 5, 2000, R::delayed, true},
        {D::pillCheck, "--pill-check", F::anywhere, 0, 2000, R::delayed, true},
        {D::orderCheck, "--order-check", F::anywhere, 0, 2000, R::delayed, true},
        {D::floatCheck, "--float-check", F::anywhere, 0, 1500, R::delayed, true},
        {D::menuRender, "--menu-render", F::withArguments, 1, 2500, R::delayed, true},
        {D::snippetsMenuCheck, "--snippets-menu-check", F::anywhere, 0, 2500, R::delayed, true},
        {D::guideOpen, "--guide-open", F::anywhere, 0, 1500, R::delayed, false},
        {D::guideSees, "--guide-sees", F::anywhere, 0, 1500, R::delayed, true},
        {D::menuDump, "--menu-dump", F::anywhere, 0, 2500, R::delayed, true},
        {D::dockOpen, "--dock-open", F::anywhere, 0, 2000, R::delayed, false},
        {D::enhance, "--enhance", F::anywhere, 0, 1500, R::delayed, false},
        {D::commands, "--commands", F::anywhere, 0, 1500, R::delayed, false},
        {D::usage, "--usage", F::anywhere, 0, 1000, R::delayed, false},
        {D::marlo, "--marlo", F::anywhere, 0, 0, R::atOnce, false},
        {D::history, "--history", F::anywhere, 0, 1000, R::delayed, false},
        {D::checklist, "--checklist", F::withArguments, 1, 1000, R::delayed, false},
        {D::talkLink, "--talk-link", F::anywhere, 0, 2000, R::delayed, false},
        {D::settings, "--settings", F::optionalValue, 1, 1500, R::delayed, false},
        {D::lenses, "--lenses", F::anywhere, 0, 1000, R::delayed, false},
        {D::mission, "--mission", F::withArguments, 1, 1500, R::delayed, false},
        {D::fleet, "--fleet", F::optionalValue, 1, 1000, R::delayed, false},
    }};
    return rows;
}

const DevFlagRow& rowOf(DevFlag flag) { return devFlagTable()[size_t(flag)]; }

QString DevFlagLaunch::name() const { return QString::fromLatin1(rowOf(flag).name); }

qint64 DevFlagLaunch::delayMs() const { return rowOf(flag).delayMs; }

Route DevFlagLaunch::route() const { return rowOf(flag).route; }

// Collects each row that applies instead of stopping at the first. Words taken by one flag stay
// visible to the others: "app --settings --fleet" yields settings with the value "--fleet", and
// also fleet with no value.
QList<DevFlagLaunch> developerFlags(const QStringList& args, const std::function<bool(Feature)>& featureOn)
{
    QList<DevFlagLaunch> found;
    for (const DevFlagRow& row : devFlagTable()) {
        const auto at = find(args, QString::fromLatin1(row.name));
        if (!at)
            continue;
        DevFlagLaunch launch;
        launch.flag = row.flag;
        launch.values = wordsAfter(args, *at, row.arguments);
        // Only withArguments demands its words; an optionalValue flag at the end of the list is
        // kept with empty values.
        if (row.found == Found::withArguments && launch.values.size() < row.arguments)
            continue;
        switch (row.flag) {
        case DevFlag::pasteTargetCheck:
            launch.grok = args.contains(QStringLiteral("grok"));
            break;
        case DevFlag::guideAskCheck:
            // Index 4 exists because the check above has already turned away fewer than 5 words.
            launch.done = decimalInteger(launch.values[4]).value_or(0);
            break;
        case DevFlag::checklist:
            // The continue belongs to the for loop, so it skips the append below. An empty
            // featureOn counts as the board being off.
            if (!featureOn || !featureOn(Feature::board))
                continue;
            break;
        default:
            break;
        }
        found.append(launch);
    }
    return found;
}

// Reads the arguments twice, once with the real gate and once with every feature on, and names the
// difference. A --checklist without its board is in neither list, so it is not reported. Launches
// are compared whole, which works because both readings see the same arguments.
QStringList withheldFlags(const QStringList& args, const std::function<bool(Feature)>& featureOn)
{
    QStringList out;
    const QList<DevFlagLaunch> kept = developerFlags(args, featureOn);
    for (const DevFlagLaunch& l : developerFlags(args, [](Feature) { return true; }))
        if (!kept.contains(l))
            out.append(l.name());
    return out;
}

namespace {
QList<DevFlagLaunch> endingAs(const QStringList& args, const std::function<bool(Feature)>& featureOn, bool ends)
{
    QList<DevFlagLaunch> out = developerFlags(args, featureOn);
    // Keeps the launches whose endsProcess equals ends, still in table order, so an applicable
    // flag lands in exactly one of openingFlags and checkFlags.
    out.removeIf([ends](const DevFlagLaunch& l) { return rowOf(l.flag).endsProcess != ends; });
    return out;
}
} // namespace

QList<DevFlagLaunch> openingFlags(const QStringList& args, const std::function<bool(Feature)>& featureOn)
{
    return endingAs(args, featureOn, false);
}

QList<DevFlagLaunch> checkFlags(const QStringList& args, const std::function<bool(Feature)>& featureOn)
{
    return endingAs(args, featureOn, true);
}

QStringList unknownOptions(const QStringList& args)
{
    // Each of ours with the number of words it takes after it; -1: all the rest.
    static const QHash<QString, int> ours = [] {
        // Filled once, on the first call. These words are added by hand because they have no row
        // of their own; --dark only modifies other modes.
        QHash<QString, int> known{{QStringLiteral("--help"), 0},
                                  {QStringLiteral("-h"), 0},
                                  {QStringLiteral("--version"), 0},
                                  {QStringLiteral("--dark"), 0}};
        for (int k = 0; k < utilityCount; ++k)
            known.insert(flagOf(UtilityKind(k)), -1);
        // insert replaces an earlier value, but --transcribe, which is also a utility flag, is -1
        // in both places, so the order of these loops does not matter for it.
        for (const SelfTestRow& r : selfTestTable())
            known.insert(QString::fromLatin1(r.flag), r.arguments);
        for (const DevFlagRow& r : devFlagTable())
            known.insert(QString::fromLatin1(r.name), r.found == Found::anywhere ? 0 : r.arguments);
        return known;
    }();
    QStringList unknown;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& word = args[i];
        if (const auto it = ours.find(word); it != ours.end()) {
            // This flag takes the rest of the line, so nothing after it is reported.
            if (*it < 0)
                break;
            // Skips the words the flag takes so that they are not judged as options: in "app
            // --settings -x --foo" only --foo is reported. A jump past the end simply ends the
            // loop.
            i += *it;
        } else if (word.size() > 1 && word.startsWith(u'-')) {
            // A lone "-" does not get here, because the length test leaves it out; "-5" does,
            // unless a flag before it took it.
            unknown << word;
        }
    }
    return unknown;
}

} // namespace devmodes

// The three stages of the command line: which mode or flag a list of arguments chooses, with
// which arguments, and which wins when several are given.
#include "base/devmodes/launch_args.h"

#include <gtest/gtest.h>

#include <limits>

using namespace devmodes;

namespace {

// The program path first, then the words of `line` split at blanks.
QStringList launchArgv(const QString& line)
{
    // The path is at index 0, so the first typed word has position 1, which is what the expected
    // positions below count on.
    QStringList args{QStringLiteral("/opt/Zephle/bin/zephle")};
    args += line.split(u' ', Qt::SkipEmptyParts);
    return args;
}

// Joins with a bar, so that a failure shows where one word ends and the next begins, and word
// lists can be compared as plain strings.
std::string show(const QStringList& l) { return l.join(u'|').toStdString(); }

} // namespace

namespace devmodes {
// Readable failures.
void PrintTo(const UtilityMode& m, std::ostream* os)
{
    // GoogleTest finds PrintTo() by argument-dependent lookup, hence the namespace. The last
    // branch calls std::get without asking, so another kind of mode needs its own branch here, or
    // std::bad_variant_access is thrown while a failure is being printed.
    if (auto* t = std::get_if<Transcribe>(&m))
        *os << "transcribe at " << t->position << " model " << t->model.toStdString();
    else if (auto* b = std::get_if<BenchStt>(&m))
        *os << "bench " << b->model.toStdString() << " runs " << b->runs << " files [" << show(b->files) << "] lang "
            << b->language.value_or("-").toStdString() << " full " << b->full << " gpu " << b->gpu;
    else
        *os << "fleet-shots " << std::get<FleetShots>(m).folder.toStdString();
}
} // namespace devmodes

TEST(LaunchArgs, NumbersAreWholeArgumentsOfAsciiDigits)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    const qint64 min = std::numeric_limits<qint64>::min();
    // Each text goes through both parsers, as a port is the narrower case. 65536 is still an
    // integer but does not fit the 16 bits of a port, and -3 is an integer but no port. One past
    // either end of the 64-bit range gives no value rather than a clamped one.
    struct Case {
        const char* text;
        std::optional<qint64> integer;
        std::optional<quint16> port;
    } cases[] = {
        {"3", 3, 3},
        {"+3", 3, 3},
        {"-3", -3, std::nullopt},
        {"007", 7, 7},
        {"0", 0, 0},
        {"65535", 65535, 65535},
        {"65536", 65536, std::nullopt},
        {"70000", 70000, std::nullopt},
        {"99999", 99999, std::nullopt},
        {"9223372036854775807", max, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"-9223372036854775808", min, std::nullopt},
        {"-9223372036854775809", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"x", std::nullopt, std::nullopt},
        {"three", std::nullopt, std::nullopt},
        {" 3", std::nullopt, std::nullopt},
        {"3 ", std::nullopt, std::nullopt},
        {"3.0", std::nullopt, std::nullopt},
        {"+-3", std::nullopt, std::nullopt},
        {"\u0663", std::nullopt, std::nullopt}, // an Arabic-Indic digit is no ASCII digit
    };
    for (const Case& c : cases) {
        // The decoding matters for the last case: read as Latin-1, its two bytes would become two
        // other characters and no foreign digit would be tested.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(decimalInteger(text), c.integer) << c.text;
        EXPECT_EQ(port(text), c.port) << c.text;
    }
}

TEST(LaunchArgs, UtilityModesTakeTheirArgumentsAndFallThroughWhenTheyAreMissing)
{
    struct Case {
        const char* line;
        // No value means that the line chooses no utility mode and is left to the later stages.
        std::optional<UtilityMode> mode;
    };
    // `at` is the flag's index in the whole list, program path included. The result keeps that
    // whole list, so the line given here must be the same one the case parses.
    const auto transcribe = [](const char* line, qsizetype at, const char* model) {
        return UtilityMode(Transcribe{launchArgv(QString::fromUtf8(line)), at, QString::fromUtf8(model)});
    };
    const auto bench
        = [](const char* model, qint64 runs, QStringList files, std::optional<QString> lang, bool full, bool gpu) {
              return UtilityMode(BenchStt{QString::fromUtf8(model), runs, files, lang, full, gpu});
          };
    // For --bench-stt, options count only between the run count and the first file: `--full a.wav`
    // sets the option, `a.wav --full` adds a second file. --lang takes the next word even if it
    // looks like an option, so `--lang --full a.wav` gives the language "--full" and leaves `full`
    // unset. At least one word must follow the count, but it need not be a file.
    const Case cases[] = {
        {"--transcribe clip.wav", transcribe("--transcribe clip.wav", 1, "pocketsphinx-en-us")},
        {"--transcribe clip.wav small", transcribe("--transcribe clip.wav small", 1, "small")},
        {"--transcribe clip.wav --gpu", transcribe("--transcribe clip.wav --gpu", 1, "--gpu")},
        {"x --transcribe clip.wav", transcribe("x --transcribe clip.wav", 2, "pocketsphinx-en-us")},
        {"--transcribe", std::nullopt},
        {"--transcribe=clip.wav", std::nullopt},
        {"--Transcribe clip.wav", std::nullopt},
        {"--bench-stt base 3 a.wav", bench("base", 3, {"a.wav"}, std::nullopt, false, false)},
        {"--bench-stt base 0 a.wav", bench("base", 0, {"a.wav"}, std::nullopt, false, false)},
        {"--bench-stt base 3", std::nullopt},
        {"--bench-stt base three a.wav", std::nullopt},
        {"--bench-stt base 3 --full --lang de --gpu a.wav b.wav",
         bench("base", 3, {"a.wav", "b.wav"}, "de", true, true)},
        {"--bench-stt base 3 a.wav --full", bench("base", 3, {"a.wav", "--full"}, std::nullopt, false, false)},
        {"--bench-stt base 3 --lang", bench("base", 3, {}, std::nullopt, false, false)},
        {"--bench-stt base 3 --lang --full a.wav", bench("base", 3, {"a.wav"}, "--full", false, false)},
        {"--bench-stt base 3 --verbose a.wav", bench("base", 3, {"a.wav"}, std::nullopt, false, false)},
        {"--bench-stt base 2 --gpu", bench("base", 2, {}, std::nullopt, false, true)},
        {"--bench-stt base +3 a.wav", bench("base", 3, {"a.wav"}, std::nullopt, false, false)},
        {"--bench-stt base -3 a.wav", bench("base", -3, {"a.wav"}, std::nullopt, false, false)},
        {"--bench-stt base 9223372036854775808 a.wav", std::nullopt},
        {"--fleet-shots", std::nullopt},
        {"--fleet-shots out", UtilityMode(FleetShots{"out"})},
        // Precedence: transcribe, then bench, then fleet pictures, wherever they stand.
        {"--fleet-shots out --bench-stt base 3 a.wav", bench("base", 3, {"a.wav"}, std::nullopt, false, false)},
        {"--bench-stt base 3 a.wav --transcribe x.wav",
         transcribe("--bench-stt base 3 a.wav --transcribe x.wav", 5, "pocketsphinx-en-us")},
        {"--fleet-shots out --transcribe", UtilityMode(FleetShots{"out"})},
        // The fleet flag is an unknown option here, and its folder the first audio file.
        {"--bench-stt base 3 --fleet-shots out", bench("base", 3, {"out"}, std::nullopt, false, false)},
        {"--bench-stt base x a.wav --fleet-shots out", UtilityMode(FleetShots{"out"})},
    };
    for (const Case& c : cases) {
        const auto got = utilityMode(launchArgv(QString::fromUtf8(c.line)));
        EXPECT_EQ(got, c.mode) << c.line;
    }
}

TEST(LaunchArgs, AFlagIsFoundAtItsFirstOccurrenceAndItsValuesAreTheWordsAfterIt)
{
    // The second --transcribe is the first one's audio file, whatever it looks like.
    const auto got = utilityMode(launchArgv("--transcribe --transcribe"));
    ASSERT_TRUE(got);
    // Index 1 is the first occurrence. Choosing the one at index 2 would leave no word after it
    // for the audio file.
    EXPECT_EQ(std::get<Transcribe>(*got).position, 1);
    // The program path is searched too.
    EXPECT_EQ(find(QStringList{"--fleet-shots", "out"}, "--fleet-shots"), 0);
    EXPECT_EQ(utilityMode(QStringList{"--fleet-shots", "out"}), UtilityMode(FleetShots{"out"}));
}

TEST(LaunchArgs, ANegativeRunCountRunsNothing)
{
    BenchStt bench;
    // The parser lets a negative count through, as `--bench-stt base -3 a.wav` shows, so the clamp
    // to 0 is in runCount(). Code that repeats the benchmark has to ask it rather than read
    // `runs`.
    bench.runs = -3;
    EXPECT_EQ(bench.runCount(), 0);
    bench.runs = 4;
    EXPECT_EQ(bench.runCount(), 4);
    EXPECT_TRUE(lineBuffered(UtilityKind::benchStt));
    EXPECT_FALSE(lineBuffered(UtilityKind::transcribe));
    EXPECT_FALSE(lineBuffered(UtilityKind::fleetShots));
}

TEST(LaunchArgs, SelfTestsAreTriedInTableOrderWithTheirConditions)
{
    using S = SelfTest;
    struct Case {
        const char* line;
        std::optional<S> test;
        // The defaults from here on are what a launch holds when the line says nothing about them,
        // so a case names only what differs.
        QStringList values = {};
        std::optional<quint16> port = std::nullopt;
        // Read from an extra word after the two that --render-enhance needs: `3` gives 3, while a
        // missing word, `x` or `norun` leaves 1.
        qint64 pictures = 1;
        // Cleared by the word norun wherever it stands, even before the flag.
        bool run = true;
        // Set by --dark on either side of --guide-shot.
        bool dark = false;
    } cases[] = {
        {"--serve-test 8787", S::serveTest, {"8787"}, 8787},
        {"--serve-test +80", S::serveTest, {"+80"}, 80},
        {"--serve-test 0", S::serveTest, {"0"}, 0},
        {"--serve-test 70000", std::nullopt},
        {"--serve-test 99999", std::nullopt},
        {"--serve-test x", std::nullopt},
        {"--serve-test -1", std::nullopt},
        {"--serve-test", std::nullopt},
        {"--ring-check 9000", S::ringCheck, {"9000"}, 9000},
        {"--ring-check 70000 --serve-test 1", S::serveTest, {"1"}, 1},
        {"--guide-sim out.txt --serve-test 9000", S::serveTest, {"9000"}, 9000},
        {"--serve-test 99999 --guide-sim out.txt", S::guideSim, {"out.txt"}},
        {"--transcribe", S::transcribe},
        {"--picture-labels --snippets-check", S::pictureLabels},
        {"--snippets-check --picture-labels", S::pictureLabels},
        {"--lens-check", S::lensCheck},
        {"--talk-check", S::talkCheck},
        {"--render-status t.jsonl out.png", S::renderStatus, {"t.jsonl", "out.png"}},
        {"--render-status t.jsonl", std::nullopt},
        {"--time-agents", S::timeAgents},
        {"--time-dock --time-guide app", S::timeDock},
        {"--time-guide app --time-dock", S::timeGuide, {"app", "--time-dock"}},
        {"--send-sim --send-check", S::sendSim},
        {"--send-check", S::sendCheck},
        {"--render-enhance ask.txt out.png", S::renderEnhance, {"ask.txt", "out.png"}},
        {"--render-enhance ask.txt out.png 3", S::renderEnhance, {"ask.txt", "out.png"}, std::nullopt, 3},
        {"--render-enhance ask.txt out.png x", S::renderEnhance, {"ask.txt", "out.png"}, std::nullopt, 1},
        {"norun --render-enhance ask.txt out.png", S::renderEnhance, {"ask.txt", "out.png"}, std::nullopt, 1, false},
        {"--render-enhance ask.txt out.png norun", S::renderEnhance, {"ask.txt", "out.png"}, std::nullopt, 1, false},
        {"--render-enhance ask.txt out.png 3 norun", S::renderEnhance, {"ask.txt", "out.png"}, std::nullopt, 3, false},
        {"--render-enhance ask.txt", std::nullopt},
        {"--guide-shot app goal out.png --dark", S::guideShot, {"app", "goal", "out.png"}, std::nullopt, 1, true, true},
        {"--dark --guide-shot app goal out.png", S::guideShot, {"app", "goal", "out.png"}, std::nullopt, 1, true, true},
        {"--guide-shot app goal out.png", S::guideShot, {"app", "goal", "out.png"}},
        {"--guide-shot app goal", std::nullopt},
        {"--guide-check app goal out", S::guideCheck, {"app", "goal", "out"}},
        {"--render a", std::nullopt},
        {"--render a b", S::render, {"a", "b"}},
        {"--render-status=a b c", std::nullopt},
        {"", std::nullopt},
    };
    // The table's order decides, but only among flags whose words are there. `--time-guide app
    // --time-dock` gives timeGuide its two words, the second being --time-dock itself. In
    // `--time-dock --time-guide app` it has one word, so it is passed over and timeDock is chosen.
    // A port out of range is passed over in the same way.
    for (const Case& c : cases) {
        const auto got = selfTestMode(launchArgv(QString::fromUtf8(c.line)));
        // Equal here means that both are set or both are empty, so past the `continue` both can be
        // dereferenced.
        ASSERT_EQ(got.has_value(), c.test.has_value()) << c.line;
        if (!got)
            continue;
        EXPECT_EQ(got->test, *c.test) << c.line;
        // The values are just the words the row asks for. The picture count, norun and --dark are
        // read into their own fields and do not show up here.
        EXPECT_EQ(show(got->values), show(c.values)) << c.line;
        EXPECT_EQ(got->port, c.port) << c.line;
        EXPECT_EQ(got->pictures, c.pictures) << c.line;
        EXPECT_EQ(got->run, c.run) << c.line;
        EXPECT_EQ(got->dark, c.dark) << c.line;
    }
}

TEST(LaunchArgs, EverySelfTestFlagIsRecognisedAndOnlyWithItsWords)
{
    for (const SelfTestRow& row : selfTestTable()) {
        QStringList args = launchArgv(QString::fromLatin1(row.flag));
        // A negative count in the table is taken as no words, since the loop and the size check
        // below need a plain number.
        const int needed = std::max(row.arguments, 0);
        if (needed > 0) {
            // One word short: passed over.
            for (int i = 0; i + 1 < needed; ++i)
                args << QStringLiteral("w%1").arg(i);
            // With two words needed the list holds the flag and w0 at this point, and with one it
            // holds the bare flag.
            EXPECT_FALSE(selfTestMode(args)) << row.flag;
            // A port row is recognised only if its word reads as a port, so a plain word would not
            // do.
            args << (row.takesPort ? QStringLiteral("443") : QStringLiteral("last"));
        }
        // Only one flag is in the list, so no other row can win by its place in the table.
        const auto got = selfTestMode(args);
        ASSERT_TRUE(got) << row.flag;
        EXPECT_EQ(got->test, row.test) << row.flag;
        EXPECT_EQ(got->flag(), QString::fromLatin1(row.flag));
        EXPECT_EQ(got->values.size(), needed) << row.flag;
    }
}

TEST(LaunchArgs, SelfTestRowsSayHowTheProcessEnds)
{
    // Rows with a run-loop wait, and which switch standard output to line buffering.
    for (const SelfTestRow& row : selfTestTable()) {
        const bool waits
            = row.test == SelfTest::serveTest || row.test == SelfTest::ringCheck || row.test == SelfTest::transcribe;
        EXPECT_EQ(row.runLoopMs > 0, waits) << row.flag;
        // Uses the enumerators' numeric order, so the ranges below follow the declaration of
        // SelfTest. A new enumerator placed inside one of them is expected to be line buffered,
        // and moving one across an edge changes what is expected.
        const int order = int(row.test);
        const bool buffered = order <= int(SelfTest::transcribe)
                              || (order >= int(SelfTest::renderStatus) && order <= int(SelfTest::guideCheck));
        EXPECT_EQ(row.lineBuffered, buffered) << row.flag;
    }
    EXPECT_EQ(rowOf(SelfTest::serveTest).runLoopMs, 90'000);
    EXPECT_EQ(rowOf(SelfTest::ringCheck).runLoopMs, 40'000);
    EXPECT_EQ(rowOf(SelfTest::transcribe).runLoopMs, 300'000);
    // The 1 applies only if the loop reaches its limit. A transcription that ends the process
    // itself before then gives its own status.
    EXPECT_EQ(rowOf(SelfTest::transcribe).statusAfterLoop, 1);
    EXPECT_EQ(rowOf(SelfTest::serveTest).statusAfterLoop, 0);
}

TEST(LaunchArgs, DeveloperFlagsAreEachFoundInTableOrderWithTheirValues)
{
    using D = DevFlag;
    struct Want {
        D flag;
        QStringList values = {};
        qint64 delayMs = -1; // -1: not checked
        // Set when the word grok stands on either side of the flag. The word is not put among the
        // flag's values.
        bool grok = false;
        // The number in the fifth word of --guide-ask-check: `7` gives 7, `x` gives 0. The word
        // also stays in the values as typed.
        qint64 done = 0;
    };
    struct Case {
        const char* line;
        // Whether the board feature is on. --checklist is found only when it is, and then still
        // needs its word.
        bool boardOn;
        QList<Want> want;
    } cases[] = {
        {"", false, {}},
        {"--usage --history", false, {{D::usage, {}, 1000}, {D::history, {}, 1000}}},
        {"--history --usage", false, {{D::usage}, {D::history}}},
        {"--guide-colors", false, {}},
        {"--guide-colors out.png", false, {{D::guideColors, {"out.png"}, 1000}}},
        {"--settings voice", false, {{D::settings, {"voice"}, 1500}}},
        {"--settings", false, {{D::settings, {}, 1500}}},
        {"--settings --usage", false, {{D::usage}, {D::settings, {"--usage"}}}},
        {"--fleet", false, {{D::fleet, {}, 1000}}},
        {"--fleet teams", false, {{D::fleet, {"teams"}}}},
        {"--checklist repo", false, {}},
        {"--checklist repo", true, {{D::checklist, {"repo"}, 1000}}},
        {"--checklist", true, {}},
        {"--guide-ask-check app goal question out.txt x",
         false,
         {{D::guideAskCheck, {"app", "goal", "question", "out.txt", "x"}, 2000, false, 0}}},
        {"--guide-ask-check app goal question out.txt 7",
         false,
         {{D::guideAskCheck, {"app", "goal", "question", "out.txt", "7"}, 2000, false, 7}}},
        {"--guide-ask-check app goal question out.txt", false, {}},
        {"--paste-target-check", false, {{D::pasteTargetCheck, {}, 1000, false}}},
        {"--paste-target-check grok", false, {{D::pasteTargetCheck, {}, 1000, true}}},
        {"grok --paste-target-check", false, {{D::pasteTargetCheck, {}, 1000, true}}},
        {"--marlo", false, {{D::marlo, {}, 0}}},
        {"--guide-dns-check", false, {}},
        {"--guide-dns-check out", false, {{D::guideDnsCheck, {"out"}, 0}}},
        {"--fleet --marlo --guide-colors a", false, {{D::guideColors, {"a"}}, {D::marlo}, {D::fleet, {"--marlo"}}}},
        {"--menu-dump --menu-dump", false, {{D::menuDump, {}, 2500}}},
        {"--mission shelf", false, {{D::mission, {"shelf"}, 1500}}},
        {"--mission", false, {}},
        {"--menu-render out.png --float-check --order-check",
         false,
         {{D::orderCheck, {}, 2000}, {D::floatCheck, {}, 1500}, {D::menuRender, {"out.png"}, 2500}}},
        {"--usage=1 --USAGE", false, {}},
    };
    // Unlike the self-tests, these flags do not exclude each other, and a word can serve twice:
    // `--settings --usage` yields usage, and also settings with "--usage" as its value. The
    // results come in table order, not as typed, and a flag typed twice counts once.
    for (const Case& c : cases) {
        // The predicate denies every feature but the board, so a flag tied to another feature
        // would be absent from the results.
        const auto got = developerFlags(launchArgv(QString::fromUtf8(c.line)),
                                        [&](Feature f) { return f == Feature::board && c.boardOn; });
        // Both lists are indexed together below, so unequal sizes must end the test here.
        ASSERT_EQ(got.size(), c.want.size()) << c.line;
        for (qsizetype i = 0; i < got.size(); ++i) {
            const Want& w = c.want[i];
            EXPECT_EQ(got[i].flag, w.flag) << c.line << " #" << i;
            EXPECT_EQ(show(got[i].values), show(w.values)) << c.line << " #" << i;
            if (w.delayMs >= 0) {
                EXPECT_EQ(got[i].delayMs(), w.delayMs) << c.line << " #" << i;
            }
            EXPECT_EQ(got[i].grok, w.grok) << c.line;
            EXPECT_EQ(got[i].done, w.done) << c.line;
        }
    }
}

TEST(LaunchArgs, OnlyTwoFlagsSkipTheDelayAndOnlyTheDnsCheckGoesThroughTheBackground)
{
    // A row not named here must be delayed by 1000 to 2500 ms, so a new flag with another route or
    // time fails until this test names it.
    for (const DevFlagRow& row : devFlagTable()) {
        if (row.flag == DevFlag::marlo)
            EXPECT_EQ(row.route, Route::atOnce);
        else if (row.flag == DevFlag::guideDnsCheck)
            EXPECT_EQ(row.route, Route::background);
        else {
            EXPECT_EQ(row.route, Route::delayed) << row.name;
            EXPECT_GE(row.delayMs, 1000) << row.name;
            EXPECT_LE(row.delayMs, 2500) << row.name;
        }
    }
}

TEST(LaunchArgs, EveryDeveloperFlagIsRecognisedAndPassedOverWithoutItsWords)
{
    // With all features on no row is withheld, so an empty result can only come from missing
    // words.
    const auto boardOn = [](Feature) { return true; };
    for (const DevFlagRow& row : devFlagTable()) {
        QStringList args = launchArgv(QString::fromLatin1(row.name));
        // Only these rows insist on words. The others are recognised bare, including those such as
        // --settings that take a word if one follows.
        if (row.found == Found::withArguments) {
            for (int i = 0; i + 1 < row.arguments; ++i)
                args << QStringLiteral("w%1").arg(i);
            EXPECT_TRUE(developerFlags(args, boardOn).isEmpty()) << row.name;
            // For the five words of --guide-ask-check the list now holds w0 to w3 and this one. It
            // is not a number, which does not keep the flag from being found.
            args << QStringLiteral("last");
        }
        const auto got = developerFlags(args, boardOn);
        ASSERT_EQ(got.size(), 1) << row.name;
        EXPECT_EQ(got.first().flag, row.flag);
        EXPECT_EQ(got.first().name(), QString::fromLatin1(row.name));
    }
}

TEST(LaunchArgs, ALaunchBesideARunningCopySplitsWhatOpensFromWhatPrints)
{
    // Keeps the order of the list, so the comparisons below check the order as well as the
    // contents.
    const auto names = [](const QList<DevFlagLaunch>& flags) {
        QStringList out;
        for (const DevFlagLaunch& f : flags)
            out << f.name();
        return out;
    };
    // Builds a predicate that turns off the board alone. `on` is copied into the inner lambda,
    // which outlives the call that made it.
    const auto board = [](bool on) { return [on](Feature f) { return f != Feature::board || on; }; };
    struct Case {
        const char* line;
        bool boardOn;
        // Both lists are in table order, whatever was typed: `--mission news --usage` gives
        // --usage first.
        QStringList opening, checks;
    } cases[] = {
        {"", true, {}, {}},
        {"--mission mission-news", true, {"--mission"}, {}},
        {"--mission", true, {}, {}}, // its name is missing: ignored, so nothing is handed over
        {"--menu-dump", true, {}, {"--menu-dump"}},
        {"--menu-dump --mission news --usage", true, {"--usage", "--mission"}, {"--menu-dump"}},
        {"--fleet teams --settings voice --float-check", true, {"--settings", "--fleet"}, {"--float-check"}},
        {"--guide-open --guide-sees", true, {"--guide-open"}, {"--guide-sees"}},
        {"--checklist repo", false, {}, {}},
        {"--checklist repo", true, {"--checklist"}, {}},
    };
    for (const Case& c : cases) {
        const QStringList args = launchArgv(QString::fromLatin1(c.line));
        EXPECT_EQ(names(openingFlags(args, board(c.boardOn))), c.opening) << c.line;
        EXPECT_EQ(names(checkFlags(args, board(c.boardOn))), c.checks) << c.line;
        // Together they are every flag found, nothing dropped and nothing twice.
        EXPECT_EQ(openingFlags(args, board(c.boardOn)).size() + checkFlags(args, board(c.boardOn)).size(),
                  developerFlags(args, board(c.boardOn)).size())
            << c.line;
    }
}

TEST(LaunchArgs, TheFlagsAFeatureWithholdsAreNamed)
{
    const auto board = [](bool on) { return [on](Feature f) { return f != Feature::board || on; }; };
    const QStringList args = launchArgv(QStringLiteral("--checklist repo --usage"));
    // Only the flag held back by its feature is named; --usage is found as usual and does not
    // appear.
    EXPECT_EQ(withheldFlags(args, board(false)), QStringList{"--checklist"});
    EXPECT_EQ(withheldFlags(args, board(true)), QStringList{});
    // A flag missing its words is not typed as a flag at all.
    EXPECT_EQ(withheldFlags(launchArgv(QStringLiteral("--checklist")), board(false)), QStringList{});
}

TEST(LaunchArgs, AnOptionNoneOfOursTakesIsUnknownAndTheWordsOursTakeAreNot)
{
    const struct {
        QStringList args;
        QStringList unknown;
    } cases[] = {
        {{"zephle"}, {}},
        {{"zephle", "--x"}, {"--x"}},
        {{"zephle", "-x", "--mission", "news", "--y"}, {"-x", "--y"}},
        // The word a flag takes is its value, whatever it looks like.
        {{"zephle", "--mission", "-odd-name"}, {}},
        {{"zephle", "--settings", "--general", "--z"}, {"--z"}},
        {{"zephle", "--render-status", "-a", "-b", "-c"}, {"-c"}},
        // A flag that takes every word after it, and one that takes none.
        {{"zephle", "--transcribe", "clip.wav", "--anything"}, {}},
        {{"zephle", "--history", "--menu-dump", "--help", "-h", "--version", "--guide-shot", "--dark"}, {}},
        // A lone dash and plain words are no options.
        {{"zephle", "-", "word"}, {}},
        // The program path is never one.
        {{"--x"}, {}},
    };
    // How many words a flag takes decides the answer. --render-status takes two, so of -a -b -c
    // only the last is unknown, and --settings takes --general as its optional word. --guide-shot
    // lacks its three words in one case and still does not count as unknown. Unknown options are
    // listed in the order typed.
    for (const auto& c : cases)
        EXPECT_EQ(unknownOptions(c.args), c.unknown) << c.args.join(u' ').toStdString();
}

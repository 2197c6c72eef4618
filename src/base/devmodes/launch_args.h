#pragma once
// The command line, read in three stages: the utility modes that run instead of the
// application, the self-test launch modes that run inside its start and end the process, and
// the developer launch flags that act shortly after a normal start. Everything here is a pure
// reading of the argument list (the program path first), so the precedence rules are tested
// without starting anything.
//
// Shared rules: a flag is a whole argument compared exactly; it is found at its first
// occurrence anywhere in the list (the program path included); its values are the words right
// after it, whatever they look like; a flag whose values are missing or unusable is passed
// over silently.
#include "base/shell/feature.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <variant>

namespace devmodes {

// The position of the first argument equal to `flag`.
std::optional<qsizetype> find(const QStringList& args, const QString& flag);
// The whole argument as an optional "+" or "-" and one or more ASCII digits, within the signed
// 64-bit range.
std::optional<qint64> decimalInteger(const QString& text);
// The whole argument as ASCII digits, optionally after a "+", within 0 to 65535.
std::optional<quint16> port(const QString& text);

// ---------------------------------------------------------------------------------------------
// Stage 1: utility modes, tried in this order; the first that applies wins.

enum class UtilityKind : uint8_t { transcribe, benchStt, fleetShots };
inline constexpr int utilityCount = 3;

struct Transcribe {
    QStringList args;       // the whole argument list
    qsizetype position = 0; // where "--transcribe" stands; the audio file is the next word
    QString model;          // the second word after the flag, else defaultTranscribeModel
    bool operator==(const Transcribe&) const = default;
};

struct BenchStt {
    QString model;
    qint64 runs = 0; // as written; a negative count runs nothing (runCount())
    QStringList files;
    std::optional<QString> language;
    bool full = false;
    bool gpu = false; // set the recogniser's compute units before the task starts
    qint64 runCount() const { return runs < 0 ? 0 : runs; }
    bool operator==(const BenchStt&) const = default;
};

struct FleetShots {
    QString folder;
    bool operator==(const FleetShots&) const = default;
};

using UtilityMode = std::variant<Transcribe, BenchStt, FleetShots>;

// The recogniser this machine has: no Whisper model can be installed here, so "openai_whisper-base"
// would only ever say it cannot be loaded. A model named on the command line is still used.
inline const QString defaultTranscribeModel = QStringLiteral("pocketsphinx-en-us");

std::optional<UtilityMode> utilityMode(const QStringList& args);
UtilityKind kindOf(const UtilityMode& mode);
QString flagOf(UtilityKind kind);
// Whether the mode's output is switched to line buffering before it starts.
bool lineBuffered(UtilityKind kind);

// ---------------------------------------------------------------------------------------------
// Stage 2: self-test launch modes, tried in table order inside the application's start.

enum class SelfTest : uint8_t {
    serveTest,
    ringCheck,
    transcribe,
    pictureLabels,
    snippetsCheck,
    lensCheck,
    talkCheck,
    renderStatus,
    timeAgents,
    timeGuide,
    timeDock,
    sendSim,
    sendCheck,
    renderEnhance,
    guideSim,
    guideShot,
    guideCheck,
    render,
};
inline constexpr int selfTestCount = 18;

struct SelfTestRow {
    SelfTest test;
    const char* flag;
    // Words that must follow the flag; -1: every word after it is handed on, none required.
    int arguments;
    bool takesPort; // the first word must be a port
    bool lineBuffered;
    qint64 runLoopMs;    // 0: the process ends when the mode's function returns
    int statusAfterLoop; // the exit status when the run-loop wait ends
};
const std::array<SelfTestRow, selfTestCount>& selfTestTable();
const SelfTestRow& rowOf(SelfTest test);

struct SelfTestLaunch {
    SelfTest test = SelfTest::serveTest;
    QStringList values; // the words after the flag that the mode takes
    std::optional<quint16> port;
    qint64 pictures = 1; // --render-enhance
    bool run = true;     // --render-enhance: false when "norun" is any argument
    bool dark = false;   // --guide-shot, --render-enhance: "--dark" is any argument
    QString flag() const;
    bool operator==(const SelfTestLaunch&) const = default;
};

std::optional<SelfTestLaunch> selfTestMode(const QStringList& args);

// ---------------------------------------------------------------------------------------------
// Stage 3: developer launch flags, each one found scheduled on its own, in table order.

enum class DevFlag : uint8_t {
    guideColors,
    guide308Check,
    guideFoldCheck,
    enhanceRecentCheck,
    briefCheck,
    pasteTargetCheck,
    guideReadCheck,
    guideDnsCheck,
    guideAskCheck,
    pillCheck,
    orderCheck,
    floatCheck,
    menuRender,
    snippetsMenuCheck,
    guideOpen,
    guideSees,
    menuDump,
    dockOpen,
    enhance,
    commands,
    usage,
    marlo,
    history,
    checklist,
    talkLink,
    settings,
    lenses,
    mission,
    fleet,
};
inline constexpr int devFlagCount = 29;

enum class Found : uint8_t {
    anywhere,      // present anywhere; takes no word
    withArguments, // first occurrence, needs `arguments` words after it
    optionalValue, // present anywhere; the word after the first occurrence, if any, is its value
};
enum class Route : uint8_t {
    delayed,    // on the main queue after the delay
    atOnce,     // on the main queue without delay
    background, // at once through a background queue, which hands it back to the main queue
};

struct DevFlagRow {
    DevFlag flag;
    const char* name;
    Found found;
    int arguments;
    qint64 delayMs;
    Route route;
    bool endsProcess; // the work ends the process itself when done
};
const std::array<DevFlagRow, devFlagCount>& devFlagTable();
const DevFlagRow& rowOf(DevFlag flag);

struct DevFlagLaunch {
    DevFlag flag = DevFlag::guideColors;
    QStringList values; // the words the flag takes (at most one for an optional value)
    bool grok = false;  // --paste-target-check: "grok" is any argument
    qint64 done = 0;    // --guide-ask-check: the fifth word as a decimal integer, else 0
    QString name() const;
    qint64 delayMs() const;
    Route route() const;
    bool operator==(const DevFlagLaunch&) const = default;
};

// The flags that apply, in table order. `featureOn` answers the feature gate at the moment the
// schedule is made (--checklist needs the board).
QList<DevFlagLaunch> developerFlags(const QStringList& args, const std::function<bool(Feature)>& featureOn);
// The flags typed that this launch withholds, by name: --checklist where the board is off. The
// app says of each that it is not available, as a running copy answers when handed one.
QStringList withheldFlags(const QStringList& args, const std::function<bool(Feature)>& featureOn);
// The two halves of them: the flags that open something and leave the application running, and
// the checks that print and end the process. A launch beside a running copy hands the first to
// it and runs the second itself.
QList<DevFlagLaunch> openingFlags(const QStringList& args, const std::function<bool(Feature)>& featureOn);
QList<DevFlagLaunch> checkFlags(const QStringList& args, const std::function<bool(Feature)>& featureOn);

// ---------------------------------------------------------------------------------------------
// The words that look like options (a leading "-") and are none of ours, in order: neither a
// mode, a self-test, a flag, "--help", "--version", nor a word one of them takes. They are
// ignored; the caller says so. Qt's own options are to be taken out of the list first.
QStringList unknownOptions(const QStringList& args);

} // namespace devmodes

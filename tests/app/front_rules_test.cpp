// The front's own readings of the launch, held against the app's: which launches it hands over,
// the runtime folder, the socket's name, the request line and the answers. Where they differ the
// front would talk to another socket than the app or hand over what the app runs itself.
#include "base/devmodes/dev_mode_table.h"
#include "base/devmodes/help_text.h"
#include "base/devmodes/launch_args.h"
#include "base/shell/local_commands.h"
#include "front/bundle_id.h"
#include "front/launch_words.h"
#include "front/open_request.h"
#include "front/runtime_folder.h"
#include "platform/bundle.h"
#include "support/scoped_variable.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Runs the front's functions, which work on standard strings, and the app's Qt-based ones on the
// same input within one process, and compares what they return. `words` turns a QStringList into
// UTF-8 strings, so both sides are given the same launch. The tests share no state: they walk
// tables of cases or lists, and those that need files build them in a temporary folder of their
// own. Some expected values stand in the tables; others are asked of the app's function at run
// time, so a change there that the front does not follow fails here.
std::vector<std::string> words(const QStringList& args)
{
    std::vector<std::string> out;
    for (const QString& a : args)
        out.push_back(a.toStdString());
    return out;
}

} // namespace

TEST(FrontRules, TheOpeningFlagsAreTheAppsFlagsThatLeaveItRunning)
{
    std::vector<std::string> fromTable;
    for (const devmodes::DevFlagRow& row : devmodes::devFlagTable()) {
        // A flag that ends the process cannot be handed to a running copy, so the front must not
        // list it; the size check after the loop would catch it if it did.
        if (row.endsProcess)
            continue;
        fromTable.push_back(row.name);
        const auto& front = front::openingFlags();
        // Looked up by name, so the two lists may differ in order. Wrapping the name in a
        // std::string compares the text, whatever type the names have.
        const auto it = std::find_if(front.begin(), front.end(),
                                     [&](const front::OpeningFlag& f) { return std::string(f.name) == row.name; });
        // Must stop the test here, because the next lines read through the iterator.
        ASSERT_NE(it, front.end()) << row.name;
        EXPECT_EQ(it->optional, row.found == devmodes::Found::optionalValue) << row.name;
        // A flag that counts wherever it stands is expected with 0 arguments in the front's list,
        // whatever number its row in the table gives.
        EXPECT_EQ(it->arguments, row.found == devmodes::Found::anywhere ? 0 : row.arguments) << row.name;
    }
    // The loop only proves that each flag of the app is known to the front. Equal sizes add the
    // other direction: an extra flag on the front's side makes its list longer.
    EXPECT_EQ(front::openingFlags().size(), fromTable.size());
}

TEST(FrontRules, ALaunchTheFrontHandsOverIsOneTheAppHandsOverTheSameWay)
{
    using L = front::Launch;
    const struct {
        QStringList args;
        L launch;
    } cases[] = {
        {{"zephle"}, L::reopen},
        {{"/usr/bin/zephle", "stray", "words"}, L::reopen},
        {{"zephle", "--mission", "mission-news"}, L::open},
        {{"zephle", "--mission"}, L::reopen}, // no name: passed over, as the app passes it over
        {{"zephle", "--checklist"}, L::reopen},
        {{"zephle", "--settings"}, L::open},
        {{"zephle", "--fleet", "map"}, L::open},
        {{"zephle", "--mission", "--usage"}, L::open},
        {{"zephle", "--usage", "--history", "--lenses", "--talk-link"}, L::open},
        {{"zephle", "--mission", "naïve \"news\" 🗞"}, L::open},
        // The app's to judge: help, the version, checks, self-tests, utilities, Qt's options,
        // unknown options, option-like values, a program path that looks like a flag.
        {{"zephle", "--help"}, L::app},
        {{"zephle", "-h"}, L::app},
        {{"zephle", "--version"}, L::app},
        {{"zephle", "--usage", "--menu-dump"}, L::app},
        {{"zephle", "--mission", "--menu-dump"}, L::app},
        {{"zephle", "--render", "welcome", "/tmp/x.png"}, L::app},
        {{"zephle", "--transcribe", "a.wav"}, L::app},
        {{"zephle", "--fleet-shots", "/tmp/x"}, L::app},
        {{"zephle", "--serve-test", "8000"}, L::app},
        {{"zephle", "-platform", "offscreen"}, L::app},
        {{"zephle", "--platform", "xcb", "--usage"}, L::app},
        {{"zephle", "--dark"}, L::app},
        {{"zephle", "--nonsense"}, L::app},
        {{"zephle", "-"}, L::app},
        {{"--usage"}, L::app},
    };
    // Reports every feature as present, so the app's answers below depend on the words alone and
    // not on what this build includes.
    const auto anyFeature = [](Feature) { return true; };
    for (const auto& c : cases) {
        const std::string line = c.args.join(' ').toStdString();
        const L judged = front::judge(words(c.args));
        EXPECT_EQ(judged, c.launch) << line;
        // The checks below hold only for launches the front hands over; one left to the app may
        // well be a help, utility or self-test launch.
        if (judged == L::app)
            continue;
        // Whatever the front hands over, the app itself would have handed over alike.
        EXPECT_FALSE(devmodes::wantsHelp(c.args) || devmodes::wantsVersion(c.args)) << line;
        EXPECT_FALSE(devmodes::utilityMode(c.args)) << line;
        EXPECT_FALSE(devmodes::selfTestMode(c.args)) << line;
        EXPECT_TRUE(devmodes::checkFlags(c.args, anyFeature).isEmpty()) << line;
        EXPECT_TRUE(devmodes::unknownOptions(c.args).isEmpty()) << line;
        // Ties both outcomes to the app's own list: `--mission mission-news` is judged `open` and
        // must yield at least one opening flag, while `--mission` without a name is judged
        // `reopen` and must yield none.
        EXPECT_EQ(judged == L::open, !devmodes::openingFlags(c.args, anyFeature).isEmpty()) << line;
    }
    // A word the app would read back changed is not handed over.
    EXPECT_EQ(front::judge({"zephle", "--mission", "bad\xff"}), L::app);
    // These bytes are passed as standard strings because a QString could not carry them unchanged.
    // 0xff never occurs in UTF-8, and 0xc0 0xaf is an overlong form of `/`, which UTF-8 forbids.
    EXPECT_EQ(front::judge({"zephle", "--mission", "\xc0\xaf"}), L::app);
}

TEST(FrontRules, TheRuntimeFolderIsTheAppsOwn)
{
    QTemporaryDir dir;
    const QString own = dir.filePath("own"), open = dir.filePath("open"), link = dir.filePath("link");
    QDir().mkpath(own);
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(own).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    // Makes `link` a symbolic link to `own`, so the folder behind it has mode 0700 and only the
    // link itself sets the case apart.
    QFile::link(own, link);
    // The fallback under a temporary folder of the test's own, with the spellings Qt cleans.
    const QString temp = dir.filePath("tmp");
    // One `temp` serves all the cases, so a fallback folder made for an early case is still there
    // for the later ones.
    QDir().mkpath(temp);
    // `missing` is not created beforehand, and neither is `sub`: `/sub/..` leads back to `temp`
    // only when the path is cleaned as text, since the system cannot walk through a folder that
    // does not exist.
    const struct {
        const char* runtime; // null: unset
        QString tmpdir;
    } cases[] = {
        {nullptr, temp},
        {"", temp},
        {"relative/run", temp},
        {"own", temp},
        {"open", temp},
        {"link", temp},
        {"missing", temp},
        {"open", temp + "//./"},
        {"open", temp + "/sub/.."},
        {nullptr, temp + "/"},
    };
    for (const auto& c : cases) {
        // Null stays null, and an empty value or one with a slash is kept as written, so
        // `relative/run` stays relative. A bare name becomes a path in the test's folder: `own`
        // turns into `<dir>/own`.
        const QByteArray runtime = !c.runtime ? QByteArray()
                                   : QByteArray(c.runtime).isEmpty() || QByteArray(c.runtime).contains('/')
                                       ? QByteArray(c.runtime)
                                       : QFile::encodeName(dir.filePath(QString::fromLatin1(c.runtime)));
        support::ScopedVariable xdg("XDG_RUNTIME_DIR", c.runtime ? std::optional<QByteArray>(runtime) : std::nullopt);
        support::ScopedVariable tmp("TMPDIR", QFile::encodeName(c.tmpdir));
        const std::string line = std::string(c.runtime ? c.runtime : "(unset)") + " " + c.tmpdir.toStdString();
        // Each may make the folder it settles on, so the one asked second finds it made.
        const std::string front = front::runtimeFolder();
        const QString app = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        EXPECT_EQ(front, app.toStdString()) << line;
        // Asked again after the app, the front must still settle on the same folder now that it
        // exists.
        EXPECT_EQ(front::runtimeFolder(), front) << line;
    }
}

TEST(FrontRules, TheSocketIsNamedAsTheAppNamesIt)
{
    QTemporaryDir dir;
    const struct {
        const char* info; // null: no Info.json
        bool inBin;
        bool judged; // false: the front leaves it to the app
    } cases[] = {
        {R"({"CFBundleIdentifier": "dev.zephle-lab.Zephle", "CFBundleVersion": "3"})", true, true},
        {R"({"CFBundleName": "Hobbet", "nested": {"a": [1, -2.5e3, true, null, {"CFBundleIdentifier": "no"}]},
             "CFBundleIdentifier": "com.corvane.hobbet"})",
         true, true},
        {R"({"CFBundleIdentifier": "first", "CFBundleIdentifier": "second"})", true, true},
        {R"({"CFBundleIdentifier": "esc\u00e9\"\\\/\ud83d\uddde"})", true, true},
        {R"({"CFBundleIdentifier": "naïve"})", true, true},
        {R"({"CFBundleIdentifier": 7})", true, true},
        {R"({"CFBundleIdentifier": ""})", true, true},
        {R"({"other": "x"})", true, true},
        {R"({})", true, true},
        {R"([])", true, false},
        {R"({"CFBundleIdentifier": "x",})", true, false},
        {R"({"CFBundleIdentifier": "x"} trailing)", true, false},
        {R"({"CFBundleIdentifier": "x", "n": 01})", true, false},
        {"", true, false},
        {nullptr, true, true},
        {R"({"CFBundleIdentifier": "not.read"})", false, true},
    };
    // Numbers a separate root for each case, so the case without an Info.json cannot find one left
    // by an earlier case.
    int n = 0;
    for (const auto& c : cases) {
        const QString root = dir.filePath(QString::number(++n));
        const QString exe = root + (c.inBin ? "/bin/zephle" : "/libexec/zephle");
        // Only the folder of the program is made, not the program: both sides work from its path.
        QDir().mkpath(QFileInfo(exe).absolutePath());
        QDir().mkpath(root + "/Resources");
        // Null writes no file, while an empty string writes an empty one. The front gives a name
        // in the first case and leaves the second to the app.
        if (c.info) {
            // Closed at the end of this block, which flushes the text to disk before either side
            // reads it.
            QFile f(root + "/Resources/Info.json");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.info);
        }
        const std::optional<std::string> front = front::instanceId(exe.toStdString());
        ASSERT_EQ(front.has_value(), c.judged) << (c.info ? c.info : "(none)");
        if (front) {
            // The expected name comes from the app, so the table need not say which of two equal
            // keys wins or what stands in for a number or an empty name.
            EXPECT_EQ(*front, LocalCommands::instanceId(platform::Bundle::locate(exe)).toStdString())
                << (c.info ? c.info : "(none)");
        }
    }
}

TEST(FrontRules, TheOpenLineIsReadBackWordForWord)
{
    // Covers quotes, a backslash, a character outside the 16-bit range, a tab, a newline, control
    // characters, a trailing space and an empty last word, which must not be lost.
    const QStringList args{
        "zephle", "--mission", "naïve \"news\" \\ 🗞", "tab\there\nnew line", QString(QChar(1)), "\x7f end ", ""};
    const std::string line = front::openLine(words(args));
    ASSERT_EQ(line.rfind("open ", 0), 0u);
    // The newline inside the fourth word has to be escaped, because a raw one would end the
    // request early.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
    QJsonParseError error;
    // Skips the five characters of `open `; the rest must be a complete JSON array.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line.substr(5)), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line;
    QStringList back;
    for (const QJsonValue& v : doc.array())
        back << v.toString();
    EXPECT_EQ(back, args);
    // Written as the app's JSON writer writes the list.
    EXPECT_EQ(line,
              "open " + QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact).toStdString());
}

TEST(FrontRules, TheAnswersReadAsTheAppPrintsThem)
{
    // The flag ends at the second space and the rest is the message, spaces included: `refused
    // --mission no mission named a b` gives `no mission named a b`. `done` and an unknown word
    // like `hello` both read as no answer.
    const struct {
        std::string line;
        std::optional<front::Answer> answer;
    } cases[] = {
        {"taken --mission", front::Answer{"--mission", true, {}}},
        {"unavailable --checklist", front::Answer{"--checklist", false, {}}},
        {"refused --mission no mission named a b", front::Answer{"--mission", false, "no mission named a b"}},
        {"refused --mission", front::Answer{"--mission", false, {}}},
        {"done", std::nullopt},
        {"hello", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(front::readAnswer(c.line), c.answer) << c.line;
    // The text and the exit status for an unavailable flag exist on both sides, so they are held
    // equal here.
    EXPECT_EQ(front::notAvailable("--usage"), devmodes::notAvailable("--usage").toStdString());
    EXPECT_EQ(front::notAvailableStatus, devmodes::notAvailableStatus);
}

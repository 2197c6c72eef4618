// `--brief-check <out>` in the real binary, against the stand-in engine and the scripted fake
// agent: it prints the session, the briefing's length and one line per criterion, writes the
// chat message to <out>, and ends with 0 only when all four passed.
#include "app/app_process.h"
#include "support/one_turn_session.h"

#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Returns nothing because gtest's ASSERT macros need a void function; a failed open ends only this
// helper, and the calling test goes on. The file is closed on return, before the app reads it.
void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A session of one turn, as Claude Code writes it.
void session(const AppSandbox& box)
{
    put(box.home() + "/.claude/projects/-home-ann-shop/" + support::oneTurnId + ".jsonl",
        support::oneTurnSession("Set up the checkout page"));
}

// Builds a text of exactly n words, for n of at least 10. The sentence has ten, and `extra` must
// be a single word: for 300 with a link, 10 + 289 fillers + 1. The sentence itself says what is
// open and what is next, so that criterion passes.
QByteArray words(int n, const QByteArray& extra = {})
{
    QByteArray out = "The form is still open and next is the receipt";
    for (int i = 10 + (extra.isEmpty() ? 0 : 1); i < n; ++i)
        out += " word";
    return extra.isEmpty() ? out : out + " " + extra;
}

struct Checked {
    AppSandbox::Ended ended;
    QStringList lines;
    QByteArray written;
};

Checked check(AppSandbox& box, const QByteArray& agentScript)
{
    QDir().mkpath(box.home() + "/.local/bin");
    QFile::copy(support::fixture("/fake_claude/fake_claude"), box.home() + "/.local/bin/claude");
    QFile::setPermissions(box.home() + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    put(box.dir.path() + "/agent-script", agentScript);
    QProcessEnvironment env = box.env();
    // An inherited value could point away from the .claude folder in the sandbox's home, where
    // session() puts its file.
    env.remove("CLAUDE_CONFIG_DIR");
    env.insert("FAKE_CLAUDE_SCRIPT", box.dir.path() + "/agent-script");
    const QString out = box.dir.path() + "/message.txt";
    Checked r;
    // A run that outlasts the 90 seconds comes back with status -100 and no output.
    r.ended = box.run({"--brief-check", out}, 90000, env);
    r.lines = QString::fromUtf8(r.ended.out).split('\n', Qt::SkipEmptyParts);
    QFile f(out);
    // No message file leaves `written` empty.
    if (f.open(QIODevice::ReadOnly))
        r.written = f.readAll();
    return r;
}

const QString opening = QStringLiteral("Let's talk through this Claude Code session by voice. Here's where it stands:");

TEST(BriefCheckMode, JudgesTheBriefingTheAgentWrote)
{
    struct Case {
        const char* name;
        QByteArray briefing;
        int words;
        QStringList verdicts;
        int status;
    };
    // The failing cases below take their passing lines from here by index, so the order must stay
    // that of the printed criteria.
    const QStringList allOk{"ok   about 300 to 400 words",
                            "ok   reads aloud: no lists, tables, headings, code or links",
                            "ok   covers what's open and what's next", "ok   no key or token in it", "all passed"};
    // Each failing case breaks one criterion only: the link and the key are counted within 300
    // words, so the length still passes.
    const QList<Case> cases{
        {"a sound briefing", words(320), 320, allOk, 0},
        {"249 words",
         words(249),
         249,
         {"FAIL about 300 to 400 words", allOk.at(1), allOk.at(2), allOk.at(3), "SOME FAILED"},
         1},
        {"a link in it",
         words(300, "http://x.example"),
         300,
         {allOk.at(0), "FAIL reads aloud: no lists, tables, headings, code or links", allOk.at(2), allOk.at(3),
          "SOME FAILED"},
         1},
        {"a key in it",
         words(300, "ghp_abc"),
         300,
         {allOk.at(0), allOk.at(1), allOk.at(2), "FAIL no key or token in it", "SOME FAILED"},
         1},
    };
    for (const Case& c : cases) {
        // A new sandbox for each case, so no message or session of the case before is left in it.
        AppSandbox box;
        session(box);
        // The briefing holds no newline, so it stays on the script's one text line.
        const Checked r = check(box, "text " + c.briefing + "\nresult\n");
        EXPECT_EQ(r.ended.status, c.status) << c.name << "\n" << r.ended.out.constData() << r.ended.err.constData();
        // Session, briefing, four verdicts and the summary make seven. Asserted, since at() below
        // must not go past the end.
        ASSERT_EQ(r.lines.size(), 7) << c.name << "\n" << r.ended.out.constData();
        EXPECT_TRUE(QRegularExpression("^session: 1 of 1 turns, \\d+ characters$").match(r.lines.at(0)).hasMatch())
            << c.name << ": " << qPrintable(r.lines.at(0));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^briefing: %1 words in \\d+s$").arg(c.words))
                        .match(r.lines.at(1))
                        .hasMatch())
            << c.name << ": " << qPrintable(r.lines.at(1));
        EXPECT_EQ(r.lines.mid(2), c.verdicts) << c.name;
        // Checked for the failing cases as well: the message is written whatever the verdicts.
        EXPECT_EQ(QString::fromUtf8(r.written), opening + "\n\n" + QString::fromUtf8(c.briefing)) << c.name;
        // The session text went to the engine in a private file that is gone now.
        EXPECT_TRUE(QDir(box.runtime() + "/zephle").entryList(QDir::Files).isEmpty()) << c.name;
    }
}

TEST(BriefCheckMode, SaysWhyItCouldNotJudge)
{
    AppSandbox box; // no session on this computer
    // The fake agent is installed here too, so the lack of a session is what ends the run.
    const Checked r = check(box, "text never asked\nresult\n");
    EXPECT_EQ(r.ended.status, 1);
    EXPECT_EQ(r.lines, QStringList{"no session"});
}

} // namespace

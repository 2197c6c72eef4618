// A conversation's transcript over real run folders: each status's answer column, the meta
// line and screenshot, turns added and updated in place as the store republishes, the scroll to
// the newest turn on every change of the statuses (and only then), and finished turns that are
// not read again.
#include "gui/conversation/transcript.h"
#include "base/agents/agent_test_support.h"
#include "fake_voice.h"
#include "gui/conversation/speak_button.h"
#include "gui/conversation/step_list.h"
#include "gui/look/markdown_view.h"
#include "gui/shell/symbols.h"
#include "support/shots.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a chat agent over a temporary home and records what the view asks to reveal or open
// instead of launching anything. The callbacks capture this, so a rig has to stay where it was
// built. The view is declared last and so destroyed first, while the lists and folders its
// callbacks refer to still exist.
struct TranscriptRig {
    agenttest::Rig rig;
    Agent agent{"chat", "bubble.left", "Talks", "", std::nullopt};
    QStringList revealed, opened;
    std::unique_ptr<Transcript> view;

    TranscriptRig()
    {
        agent.dir = rig.home() + "/chat";
        TurnActions actions;
        actions.reveal = [this](const QString& d) { revealed.append(d); };
        actions.open = [this](const QString& f) { opened.append(f); };
        view = std::make_unique<Transcript>(agent, actions);
        view->resize(560, 300);
    }
    ::Run turn(const QString& id, const agenttest::Files& files, const std::optional<QString>& resume = {})
    {
        ::Run r;
        // The Run mirrors the same map that is written to disk; a file left out of the map leaves
        // its field empty. This is a snapshot: writing a new status file later does not change
        // r.status, so a test has to update both.
        r.id = id;
        r.dir = rig.run("chat", id, files);
        r.status = QString::fromUtf8(files.value("status"));
        r.question = QString::fromUtf8(files.value("input.md"));
        r.resume = resume;
        return r;
    }
    void settle()
    {
        // Repeated passes let work that is posted while handling earlier events run too. It does
        // not wait for time to pass, so nothing here may depend on a timer with a real interval.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
};

QByteArray png()
{
    // The picture is twice as wide as it is high and smaller than the thumbnail frame, so the size
    // check shows both that the proportions are kept and that small pictures are enlarged.
    QImage img(80, 40, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

QString shot(QWidget& w, const QString& name) { return testshots::save(w, QDir::tempPath() + "/zephle-shots", name); }

} // namespace

TEST(Transcript, EachStatusShowsItsAnswerColumn)
{
    // Declared before the rig, so it outlives the view and its read-aloud buttons.
    FakeVoice voice;
    TranscriptRig t;
    // In the text fields an empty string also stands for a widget that is not there, because the
    // checks below turn a null label into an empty string before comparing.
    struct Case {
        const char* name;
        agenttest::Files files;
        QString label; // the status label's text; empty when none
        bool answer, speak, showFiles;
        QString statusLine, error;
    };
    // The first case covers the status line: the model loses its "claude-" prefix and 61260 ms
    // becomes 61.26 s, shown as 61.3 s. The last case has "Done" with a capital: statuses match by
    // exact case, so it gets the error label and the files button, though no error text since it
    // has no stderr.txt.
    const Case cases[] = {
        {"done",
         {{"status", "done"},
          {"input.md", "Hi?"},
          {"result.md", "Hi[[END_CALL]]\n\n\n\nBye  "},
          {"model", "claude-opus-4-1"},
          {"meta.json", R"({"duration_ms": 61260})"}},
         "",
         true,
         true,
         false,
         "opus-4-1 · 61.3 s",
         ""},
        {"done without result", {{"status", "done"}, {"input.md", "Hi?"}}, "", false, false, false, "", ""},
        {"working", {{"status", "working"}, {"input.md", "Hi?"}}, "Working…", false, false, false, "", ""},
        {"interrupted", {{"status", "interrupted"}, {"input.md", "Hi?"}}, "Interrupted", false, false, false, "", ""},
        {"died",
         {{"status", "died"}, {"input.md", "Hi?"}, {"stderr.txt", "killed\n"}},
         "Stopped unexpectedly",
         false,
         false,
         true,
         "",
         "killed"},
        {"other", {{"status", "Done"}, {"input.md", "Hi?"}}, "Something went wrong", false, false, true, "", ""},
    };
    // The conversation carries the id of its first turn: n starts at 0 and is padded to two
    // digits, giving 20260101-100000, then 20260101-100001 and so on.
    Conversation chat{"20260101-100000", {}};
    int n = 0;
    for (const Case& c : cases)
        chat.turns.append(t.turn(QStringLiteral("20260101-1000%1").arg(n++, 2, 10, QLatin1Char('0')), c.files));
    t.view->setChat(chat);
    ASSERT_EQ(t.view->turnIds().size(), qsizetype(std::size(cases)));
    // Counting restarts so that each case is matched with the turn built from it.
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurnView* v = t.view->turn(chat.turns[n++].id);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->bubble()->text(), "Hi?");
        EXPECT_EQ(v->statusLabel() ? v->statusLabel()->text() : QString(), c.label);
        EXPECT_EQ(v->answer() != nullptr, c.answer);
        EXPECT_EQ(v->speak() != nullptr, c.speak);
        EXPECT_EQ(v->showFiles() != nullptr, c.showFiles);
        EXPECT_EQ(v->statusLine() ? v->statusLine()->text() : QString(), c.statusLine);
        EXPECT_EQ(v->error() ? v->error()->text() : QString(), c.error);
        if (c.answer) {
            // The call marker is gone, the four line breaks after it are cut to three, and the
            // trailing spaces give way to a single line break. The voice gets the same cleaned
            // text as the screen.
            EXPECT_EQ(v->answer()->text(), "Hi\n\n\nBye\n");
            EXPECT_EQ(v->speak()->spokenText(), "Hi\n\n\nBye\n");
            EXPECT_EQ(v->speak()->id(), v->run().id);
        }
        if (c.showFiles) {
            // Two cases have this button; without clearing, the folder from the earlier click
            // would still be in the list.
            t.revealed.clear();
            QTest::mouseClick(v->showFiles(), Qt::LeftButton);
            EXPECT_EQ(t.revealed, QStringList{v->run().dir});
        }
    }
    shot(*t.view, "transcript_statuses");
}

TEST(Transcript, MetaLineAndScreenshot)
{
    TranscriptRig t;
    // An empty question with both a heard text and a mode: the meta line has to join the two with
    // a dot, and the picture has to show without any question text.
    const ::Run both = t.turn(
        "20260101-100000",
        {{"status", "working"}, {"input.md", ""}, {"heard", "hello"}, {"mode", "voice"}, {"input.png", png()}});
    const ::Run mode = t.turn("20260101-100001", {{"status", "working"}, {"input.md", "Q"}, {"mode", "voice"}});
    const ::Run none = t.turn("20260101-100002", {{"status", "working"}, {"input.md", "Q"}, {"input.png", "broken"}});
    t.view->setChat({"20260101-100000", {both, mode, none}});
    t.view->show();
    TurnView* a = t.view->turn(both.id);
    EXPECT_EQ(a->meta()->text(), "hello · voice mode");
    EXPECT_TRUE(a->meta()->isVisibleTo(a));
    // The thumbnail stands above an empty bubble, and a click opens the picture.
    ASSERT_TRUE(a->screenshot()->isVisibleTo(a));
    // The width is the tighter limit: 260 / 80 = 3.25 against 180 / 40 = 4.5, and 40 × 3.25 = 130.
    EXPECT_EQ(a->screenshot()->pixmap().size(), QSize(260, 130)); // fitted into 260 × 180
    EXPECT_EQ(a->screenshot()->toolTip(), "Open the screenshot");
    EXPECT_EQ(a->bubble()->text(), "");
    QTest::mouseClick(a->screenshot(), Qt::LeftButton);
    EXPECT_EQ(t.opened, QStringList{both.dir + "/input.png"});

    TurnView* b = t.view->turn(mode.id);
    // With no heard text the mode stands alone, without a separator.
    EXPECT_EQ(b->meta()->text(), "voice mode");
    EXPECT_FALSE(b->screenshot()->isVisibleTo(b));
    TurnView* c = t.view->turn(none.id);
    // The meta and screenshot widgets exist in every row here and are hidden when they have
    // nothing to show, so visibility is checked rather than null.
    EXPECT_FALSE(c->meta()->isVisibleTo(c));
    EXPECT_FALSE(c->screenshot()->isVisibleTo(c)); // a picture that does not load is left out
}

TEST(Transcript, UpdatesInPlaceAndScrollsOnlyWhenStatusesChange)
{
    TranscriptRig t;
    t.view->show();
    // Sixty paragraphs overflow the 300-pixel view. With a short answer the scroll range would be
    // zero, and being at the end or scrolled up would prove nothing.
    agenttest::Files doneFiles{
        {"status", "done"}, {"input.md", "First"}, {"result.md", QByteArray("Long answer\n\n").repeated(60)}};
    const ::Run first = t.turn("20260101-100000", doneFiles);
    t.view->setChat({first.id, {first}});
    t.settle();
    EXPECT_EQ(t.view->scrolls(), 1); // shown at its end
    TurnView* firstView = t.view->turn(first.id);
    EXPECT_EQ(firstView->reads(), 1);

    // The same list again: nothing scrolls, the finished turn is not read again.
    t.view->setChat({first.id, {first}});
    EXPECT_EQ(t.view->scrolls(), 1);
    EXPECT_EQ(firstView->reads(), 1);

    // A working turn added: a new row, the first one kept, and a scroll to the end.
    ::Run second = t.turn("20260101-100500", {{"status", "working"}, {"input.md", "Second"}}, "S1");
    // The statuses go from one done to done and working, which counts as a change even though the
    // first turn is the same.
    t.view->setChat({first.id, {first, second}});
    t.settle();
    EXPECT_EQ(t.view->turnIds(), (QStringList{first.id, second.id}));
    EXPECT_EQ(t.view->turn(first.id), firstView);
    EXPECT_EQ(t.view->scrolls(), 2);
    EXPECT_TRUE(t.view->atEnd());
    EXPECT_GT(t.view->verticalScrollBar()->maximum(), 0);

    // The user scrolls up; steps growing in the working turn do not scroll.
    t.view->verticalScrollBar()->setValue(0);
    // Only the event stream grows; second.status stays "working", so the list of statuses passed
    // next equals the last one.
    agenttest::write(
        second.dir + "/events.jsonl",
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"WebSearch","input":{"query":"x"}}]}})"
        "\n");
    TurnView* secondView = t.view->turn(second.id);
    t.view->setChat({first.id, {first, second}});
    t.settle();
    EXPECT_EQ(t.view->scrolls(), 2);
    EXPECT_EQ(t.view->verticalScrollBar()->value(), 0);

    // Its change to done redraws that row in place and scrolls again.
    agenttest::write(second.dir + "/result.md", "All done.");
    // The result is written before the view hears of the new status, because a finished turn is
    // read once: a result arriving after that read would not show up through the same list again.
    agenttest::write(second.dir + "/status", "done");
    second.status = "done";
    t.view->setChat({first.id, {first, second}});
    t.settle();
    // The same pointer as before the change proves that the row was updated and not rebuilt.
    EXPECT_EQ(t.view->turn(second.id), secondView);
    ASSERT_NE(secondView->answer(), nullptr);
    EXPECT_EQ(secondView->answer()->text(), "All done.\n");
    EXPECT_EQ(t.view->scrolls(), 3);
    EXPECT_TRUE(t.view->atEnd());
    // Still one read after five setChat calls that included this turn.
    EXPECT_EQ(firstView->reads(), 1);

    // Another conversation replaces the turns.
    const ::Run other = t.turn("20260102-000000", {{"status", "done"}, {"input.md", "Other"}});
    // The rows held in firstView and secondView belong to turns that are no longer listed from
    // here on.
    t.view->setChat({other.id, {other}});
    EXPECT_EQ(t.view->turnIds(), QStringList{other.id});
    EXPECT_EQ(t.view->chatId(), other.id);
}

TEST(Transcript, NoTurnsShowsAnEmptyColumn)
{
    TranscriptRig t;
    t.view->setChat({"x", {}});
    t.view->show();
    t.settle();
    EXPECT_TRUE(t.view->turnIds().isEmpty());
    // With no rows there is nothing to scroll, and that counts as being at the end.
    EXPECT_TRUE(t.view->atEnd());
}

TEST(Transcript, TheAgentsSymbolShowsWholeInItsFrame)
{
    // Once here and once more at twice the pixels per point.
    testshots::rerunAt(2);
    TranscriptRig t;
    // Stops here if the symbol set lacks this icon, since the drawing checks below would then say
    // nothing about the agent's symbol.
    ASSERT_TRUE(Symbols::known(t.agent.icon));
    Conversation chat{"20260101-100000", {}};
    chat.turns.append(t.turn("20260101-100000", {{"status", "done"}, {"input.md", "Hi?"}, {"result.md", "Hello."}}));
    t.view->setChat(chat);
    t.view->show();
    t.settle();
    auto* icon = t.view->findChild<QLabel*>("agentIcon");
    ASSERT_NE(icon, nullptr);
    const QImage drawn = icon->pixmap().toImage();
    EXPECT_DOUBLE_EQ(drawn.devicePixelRatio(), icon->devicePixelRatioF()) << "drawn for the screen it is on";
    // The label's alignment decides where the picture sits inside the frame, so the check needs it
    // along with the image.
    testshots::showsWhole(icon, drawn, icon->alignment());
    // Each pixel ratio gets its own file name, so the second run does not overwrite the first
    // picture.
    shot(*t.view, testshots::ratio() > 1 ? "transcript_agent_symbol@2x" : "transcript_agent_symbol");
}

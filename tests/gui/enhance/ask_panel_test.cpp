// The ask panel as a person sees it, at one and two pixels per point, light and dark: the
// card with its round corners, the capture's thumbnail, the field with its placeholder and the
// red microphone while listening, the hint, the waiting line, the answer as markdown with its
// link-coloured actions, and a long answer scrolling inside 300 points. The panel keeps its top
// edge as it grows; Escape and Return in the field; the actions by phase.
#include "gui/enhance/ask_panel.h"

#include "../conversation/fake_voice.h"
#include "base/enhance/ask_flow.h"
#include "base/enhance/ask_rules.h"
#include "base/look/palette.h"
#include "gui/enhance/ask_view.h"
#include "gui/look/markdown_view.h"
#include "platform/geometry.h"
#include "support/pictures.h"
#include "support/shots.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Drives the real AskFlow and AskPanel with a fake voice, hand-moved time and callbacks that only
// record into the lists below. A test opens a panel with flow->show, asks through the field or the
// voice, then calls end() to make the run finish. The callbacks capture this, and flow is declared
// after what they and its Deps point to, so it is destroyed first.
struct AskPanelRig {
    QTemporaryDir dir;
    FakeVoice voice;
    foundation::ManualClock clock{1'800'000'000'000};
    // Time moves only through scheduler.advance, so the flow's polling and its silence pause come
    // due exactly where a test says.
    foundation::ManualScheduler scheduler{clock};
    QStringList asked;
    QList<QByteArray> pasted;
    QStringList copied;
    int chats = 0;
    QList<Run> runs;
    std::unique_ptr<AskFlow> flow;
    // Taken before the constructor body changes the application's palette, so the destructor can
    // put it back for the tests that follow.
    QPalette saved = QGuiApplication::palette();

    explicit AskPanelRig(Palette::Scheme scheme = Palette::Scheme::light)
    {
        QGuiApplication::setPalette(Palette::qpalette(scheme));
        AskFlow::Deps d;
        d.voice = &voice;
        d.scheduler = &scheduler;
        d.ask = [this](const QByteArray&, const QString& question, AskFlow::Started started) {
            asked << question;
            // The run is reported as started inside the ask call itself. Its id is the one end()
            // gives the finished run, and the one the voice is later handed with the answer.
            started(AskFlow::AskRun{"chat", "20261216-190000"});
        };
        d.markSeen = [](const Run&) {};
        // The runs are handed out only for "chat", the agent named in the AskRun above; a question
        // about another agent finds an empty list.
        d.runsOf = [this](const QString& agent) { return agent == "chat" ? runs : QList<Run>(); };
        d.paste = [this](const QByteArray& png) { pasted << png; };
        d.copy = [this](const QString& text) { copied << text; };
        d.openChat = [this] { ++chats; };
        flow = std::make_unique<AskFlow>(std::move(d));
        AskPanel::attach(*flow);
    }
    ~AskPanelRig()
    {
        flow->close();
        // Carries out deletions still queued after the close. No event loop runs between tests to
        // do it, and processEvents leaves such events waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QGuiApplication::setPalette(saved);
    }
    QWidget* panel() const { return AskPanel::panel(); }
    AskView* view() const { return panel() ? panel()->findChild<AskView*>() : nullptr; }
    // Valid only while a panel is open. After a close flow->state() is empty, so tests check that
    // directly instead of calling this.
    AskState& state() const { return *flow->state(); }
    // The answering run ends: its folder holds `status` and, when given, `result`.
    void end(const QString& status, const std::optional<QString>& result, const QString& errors = {})
    {
        Run run;
        run.id = "20261216-190000";
        run.dir = dir.filePath("run");
        run.status = status;
        QDir().mkpath(run.dir);
        // Without a result no result.md is written, which is how a failed run with nothing but
        // stderr.txt is played.
        if (result)
            write(run.dir + "/result.md", result->toUtf8());
        if (!errors.isEmpty())
            write(run.dir + "/stderr.txt", errors.toUtf8());
        runs = {run};
        // The files and the run list must be in place before this step: one polling interval
        // passes, and the flow sees the run as ended on that poll.
        scheduler.advance(AskFlow::pollMs);
        QCoreApplication::processEvents();
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // A fatal assertion leaves only this helper, so a test whose file could not be opened is
        // marked failed but still runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QImage picture() const
    {
        QCoreApplication::processEvents();
        return panel()->grab().toImage();
    }
    void shot(const QString& name) const
    {
        QCoreApplication::processEvents();
        // The name carries the scale, so pictures taken at one and two pixels per point do not
        // overwrite each other: "asking-light" at 2 ends in /ask-asking-light-2x.png.
        const QString path
            = testshots::folder(dir.path()) + QStringLiteral("/ask-%1-%2x.png").arg(name).arg(testshots::ratio());
        EXPECT_TRUE(picture().save(path)) << path.toStdString();
    }
};

// Pixels of `area` (in points) near `colour`.
int askCount(const QImage& image, const QRect& area, QColor colour, int slack = 50)
{
    const qreal r = image.devicePixelRatio();
    int n = 0;
    // QRect::bottom() is the last row inside the area, hence the + 1. An area with top 10 and
    // height 20 has bottom 29, and at ratio 2 covers pixel rows 20 to 59.
    for (int y = int(area.top() * r); y < int((area.bottom() + 1) * r) && y < image.height(); ++y)
        for (int x = int(area.left() * r); x < int((area.right() + 1) * r) && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each channel must differ by less than slack, and see-through pixels never count. For
            // the red 220, 30, 30 with slack 50, red may run from 171 to 255 and the other two
            // from 0 to 79.
            n += c.alpha() > 200 && std::abs(c.red() - colour.red()) < slack
                 && std::abs(c.green() - colour.green()) < slack && std::abs(c.blue() - colour.blue()) < slack;
        }
    return n;
}

// Pixels of `area` that stand out from the card's fill.
int askInk(const QImage& image, const QRect& area, QColor fill)
{
    // Whatever askCount leaves out is ink, including see-through pixels and any outside the
    // picture, so the area has to lie within the card. An area of 100 × 20 points at ratio 2
    // starts from 8000 pixels.
    return int(area.width() * area.height() * image.devicePixelRatio() * image.devicePixelRatio())
           - askCount(image, area, fill, 40);
}

// The widget's place in root's coordinates, in points, to match a picture grabbed from root. The
// widget must be a descendant of root, as mapTo requires.
QRect askArea(const QWidget* w, const QWidget* root) { return QRect(w->mapTo(root, QPoint(0, 0)), w->size()); }

// Takes one panel through asking, thinking and answered, in that order, since each part builds on
// the state the one before left. A failed ASSERT ends only this pass, and the caller goes on to
// the next scheme.
void askPhases(Palette::Scheme scheme)
{
    AskPanelRig r(scheme);
    const qreal ratio = testshots::ratio();
    const char* name = scheme == Palette::Scheme::dark ? "dark" : "light";
    const QColor fill = QGuiApplication::palette().color(QPalette::Window);
    r.flow->show(support::colourPng(300, 200, QColor(220, 30, 30)), {200, 600}, true);
    ASSERT_TRUE(r.panel());
    ASSERT_TRUE(r.view());
    QCoreApplication::processEvents();
    EXPECT_TRUE(r.panel()->isVisible());
    EXPECT_EQ(r.panel()->width(), AskRules::width);
    EXPECT_EQ(r.panel()->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint) << "no title bar";

    // Asking and listening: the red thumbnail, the placeholder, the red microphone, the hint.
    AskView* v = r.view();
    EXPECT_TRUE(v->field()->isVisible());
    EXPECT_EQ(v->field()->placeholderText(), AskRules::placeholder(true));
    EXPECT_TRUE(v->micMark()->isVisible());
    EXPECT_EQ(v->hintLabel()->text(), AskRules::hint("Marlo"));
    QImage asking = r.picture();
    EXPECT_EQ(asking.devicePixelRatio(), ratio);
    EXPECT_EQ(asking.width(), int(AskRules::width * ratio));
    EXPECT_EQ(qAlpha(asking.pixel(0, 0)), 0) << "round corners";
    EXPECT_GT(qAlpha(asking.pixel(asking.width() / 2, asking.height() / 2)), 200) << name;
    EXPECT_TRUE(Palette::schemeOf(QGuiApplication::palette()) == scheme);
    // Sampled 40 points in from the right edge and 4 above the bottom, clear of the round corner,
    // where the card's own ground shows.
    const QColor middle
        = asking.pixelColor(int(AskRules::width * ratio) - int(40 * ratio), asking.height() - int(4 * ratio));
    EXPECT_EQ(qGray(middle.rgb()) > 128, scheme == Palette::Scheme::light) << "the card's ground follows the scheme";
    // Thresholds are in square points times the ratio squared, so one check holds at both scales:
    // 1200 pixels at 1, 4800 at 2.
    EXPECT_GT(askCount(asking, askArea(v->thumbnail(), r.panel()), QColor(220, 30, 30)), int(1200 * ratio * ratio))
        << "the capture's thumbnail";
    EXPECT_GT(askCount(asking, askArea(v->micMark(), r.panel()), Palette::red().in(scheme), 70),
              int(10 * ratio * ratio))
        << "the microphone in red";
    EXPECT_GT(askInk(asking, askArea(v->hintLabel(), r.panel()), fill), int(40 * ratio * ratio)) << "the hint is drawn";
    r.shot(QStringLiteral("asking-%1").arg(name));
    // Listening ends with the question still unsent: the field stays open for typing, under its
    // other placeholder and without the microphone.
    r.voice.finishListening([](const QString&) {});
    QCoreApplication::processEvents();
    EXPECT_EQ(v->field()->placeholderText(), AskRules::placeholder(false));
    EXPECT_FALSE(v->micMark()->isVisible());

    // Sent: the question as text on at most two lines, the waiting line; the top edge kept.
    const int top = r.panel()->geometry().top();
    // Kept until the answer is in, to show that the panel became taller while its top edge stayed
    // put.
    const int askingHeight = r.panel()->height();
    QTest::keyClicks(v->field(), "what is this red thing here, and why does it take so much room on the screen "
                                 "when all it should do is show a small picture of the page");
    QTest::keyClick(v->field(), Qt::Key_Return);
    EXPECT_EQ(r.asked.size(), 1);
    EXPECT_EQ(r.state().phase(), AskState::Phase::thinking);
    EXPECT_FALSE(v->field()->isVisible());
    EXPECT_TRUE(v->questionLabel()->isVisible());
    // Two lines of the label's own font, with one pixel to spare: at a line spacing of 17 the
    // limit is 35. The long question above would need more if it were not cut.
    EXPECT_LE(v->questionLabel()->height(), 2 * QFontMetrics(v->questionLabel()->font()).lineSpacing() + 1);
    EXPECT_TRUE(v->thinkingRow()->isVisible());
    r.shot(QStringLiteral("thinking-%1").arg(name));

    // Answered: markdown, the actions in the link colour, "Read aloud"; it grew downwards.
    EXPECT_EQ(r.panel()->geometry().top(), top);
    r.end("done", "## A red square\n\nIt is a **test picture**:\n\n- one colour\n- no words\n");
    ASSERT_EQ(r.state().phase(), AskState::Phase::answered);
    EXPECT_EQ(r.panel()->geometry().top(), top) << "the top edge stays where it was";
    EXPECT_GT(r.panel()->height(), askingHeight) << "grown downwards";
    EXPECT_TRUE(v->answerArea()->isVisible());
    EXPECT_EQ(v->answerView()->text(), r.state().answer());
    EXPECT_TRUE(v->readButton()->isVisible());
    // The panel was opened listening, and that is enough for the answer to be read at once
    // although the words were typed. The long answer in the next test, from a panel opened with
    // false, waits for a click.
    EXPECT_EQ(v->readButton()->text(), "Stop") << "asked by voice, the answer is read aloud at once";
    EXPECT_EQ(r.voice.spoken.last().second, "20261216-190000");
    r.voice.finishSpeaking();
    QCoreApplication::processEvents();
    EXPECT_EQ(v->readButton()->text(), "Read aloud");
    EXPECT_LT(v->answerArea()->height(), AskView::answerHeight) << "a short answer needs no scrolling";
    QImage answered = r.picture();
    const QColor link = QGuiApplication::palette().color(QPalette::Link);
    EXPECT_GT(askCount(answered, askArea(v->copyButton(), r.panel()), link, 60), int(8 * ratio * ratio))
        << "link-coloured actions";
    EXPECT_GT(askInk(answered, askArea(v->answerArea(), r.panel()), fill), int(300 * ratio * ratio))
        << "the answer is drawn";
    r.shot(QStringLiteral("answered-%1").arg(name));
}

} // namespace

// Each scheme gets a rig of its own, destroyed before the next begins. That matters because the
// panel is reached through a static function and the palette belongs to the whole application.
TEST(AskPanelView, ThePhasesAsDrawnInLightAndDarkAtOneAndTwoPixelsPerPoint)
{
    testshots::rerunAt(2);
    askPhases(Palette::Scheme::light);
    askPhases(Palette::Scheme::dark);
}

// Several panels open and close in turn on one rig, so the recorded lists keep growing: the later
// counts of pasted include the capture sent by the first Escape.
TEST(AskPanelView, KeysAndActionsByPhase)
{
    AskPanelRig r;
    const QByteArray png = support::colourPng(30, 20, Qt::blue);

    // Escape while asking sends the capture instead and closes.
    r.flow->show(png, {100, 700}, false);
    QTest::keyClicks(r.view()->field(), "never mind");
    EXPECT_EQ(r.state().question(), "never mind") << "typing writes the question";
    QTest::keyClick(r.view()->field(), Qt::Key_Escape);
    EXPECT_EQ(r.pasted, QList<QByteArray>{png});
    EXPECT_FALSE(r.flow->state());
    EXPECT_FALSE(r.panel());

    // Return on a blank question does nothing; a dictated transcript replaces what was typed.
    r.flow->show(png, {100, 700}, true);
    QTest::keyClick(r.view()->field(), Qt::Key_Return);
    EXPECT_EQ(r.state().phase(), AskState::Phase::asking);
    EXPECT_TRUE(r.voice.listening()) << "dictation goes on";
    QTest::keyClicks(r.view()->field(), "typed");
    r.voice.hear("what colour is it");
    EXPECT_EQ(r.view()->field()->text(), "what colour is it");

    // The pause sends what was finally heard; then the view handles no keys.
    r.scheduler.advance(AskFlow::silenceMs);
    // The final transcript arrives only after the pause has run out, and the question goes out
    // with it, without Return.
    r.voice.recognise("what colour is it");
    EXPECT_EQ(r.asked.last(), "what colour is it");
    EXPECT_EQ(r.state().phase(), AskState::Phase::thinking);
    // Sent to the view itself, because the field is hidden once the question is out.
    QTest::keyClick(r.view(), Qt::Key_Escape);
    EXPECT_EQ(r.pasted.size(), 1) << "Escape no longer sends the capture";

    // A failed run: its error text as the answer, no Read aloud; Copy copies the sentence.
    r.end("error", std::nullopt, "Claude Code stopped: the model is gone");
    ASSERT_EQ(r.state().phase(), AskState::Phase::failed);
    EXPECT_EQ(r.view()->answerView()->text(), "Claude Code stopped: the model is gone");
    EXPECT_FALSE(r.view()->readButton()->isVisible());
    r.view()->copyButton()->click();
    EXPECT_EQ(r.copied, QStringList{"Claude Code stopped: the model is gone"});
    EXPECT_TRUE(r.flow->state()) << "copying keeps the panel";
    r.view()->pasteButton()->click();
    // One from the Escape at the start and one from this button, which also closes the panel,
    // unlike Copy.
    EXPECT_EQ(r.pasted.size(), 2);
    EXPECT_FALSE(r.flow->state());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A long answer scrolls inside 300 points; Read aloud turns into Stop for its own reading.
    r.flow->show(png, {100, 700}, false);
    QTest::keyClicks(r.view()->field(), "tell me everything");
    QTest::keyClick(r.view()->field(), Qt::Key_Return);
    QString longAnswer;
    // The blank line makes each a paragraph of its own, so sixty of them are far taller than the
    // answer area and its height must stop exactly at the limit.
    for (int i = 1; i <= 60; ++i)
        longAnswer += QStringLiteral("Line %1 of a long answer.\n\n").arg(i);
    r.end("done", longAnswer);
    ASSERT_EQ(r.state().phase(), AskState::Phase::answered);
    EXPECT_EQ(r.view()->answerArea()->height(), AskView::answerHeight);
    EXPECT_LT(r.panel()->height(), AskView::answerHeight + 140);
    EXPECT_EQ(r.view()->readButton()->text(), "Read aloud");
    // Something is being spoken now, but under another id. The button goes by the id of its own
    // run, not by whether the voice is busy.
    r.voice.speak("something else", "another");
    QCoreApplication::processEvents();
    EXPECT_EQ(r.view()->readButton()->text(), "Read aloud") << "another reading is not this answer's";
    r.view()->readButton()->click();
    EXPECT_EQ(r.voice.spoken.last().second, "20261216-190000");
    EXPECT_EQ(r.view()->readButton()->text(), "Stop");
    r.view()->readButton()->click();
    EXPECT_EQ(r.voice.speakingID(), std::nullopt);
    EXPECT_EQ(r.view()->readButton()->text(), "Read aloud");
    // Started once more so that a reading is under way when Open in Chat closes the panel;
    // otherwise the last check would hold without the close stopping anything.
    r.view()->readButton()->click();
    r.shot("long");
    // Open in Chat goes to the chat and closes; closing stopped this answer's reading.
    r.view()->openChatButton()->click();
    EXPECT_EQ(r.chats, 1);
    EXPECT_FALSE(r.flow->state());
    EXPECT_EQ(r.voice.speakingID(), std::nullopt);
}

TEST(AskPanelView, ItOpensUnderTheCaptureOnTheScreen)
{
    AskPanelRig r;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // These rectangles count y upwards from the bottom, so the y of `under` is the capture's lower
    // edge and its 100 points extend above the middle. The lower half stays free for the panel.
    const platform::NsRect visible = platform::visibleFrame(QGuiApplication::primaryScreen());
    // A capture in the middle of the screen: the panel's top edge 10 points under it.
    const platform::NsRect under{200, visible.midY(), 300, 100};
    r.flow->show(support::colourPng(8, 8, Qt::red), AskPanel::anchorFor(under), false);
    QCoreApplication::processEvents();
    const QRect g = r.panel()->geometry();
    // Flipped into Qt's downward coordinates, where the lower edge is bottom(). On a primary
    // screen 900 high with the visible middle at 450, the capture runs from 350 to 450 and the
    // panel's top is at 460.
    const QRectF capture = platform::qtFromNs(under, platform::primaryGeometry());
    EXPECT_EQ(g.left(), 200);
    EXPECT_EQ(g.top(), qRound(capture.bottom()) + 10);
    EXPECT_TRUE(screen.contains(g));
}

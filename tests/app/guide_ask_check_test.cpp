// The question check in the real binary over a simulated desktop, against the real engine and
// the scripted agent: the live guide's first look, the steps crossed off, a question asked
// through the bubble's box and its answer, what is printed before and after, and the bubble
// pictured light and dark with the box open.
#include "app/scripted_agent.h"
#include "base/guide/guide_state.h"
#include "gui/guide/checks/bubble_picture.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace askcheck {

// Notes in front with four controls, on a screen of the given scale.
QByteArray notesDesk(double scale)
{
    // The text is cut in two so that the scale goes in as a number. The frames are the same at
    // either scale, and Share is listed after Save although it stands to the left of it (x 520
    // against 600).
    return QByteArray(R"({"scene": 1,
        "screens": [{"name": "Built-in", "frame": [0, 0, 1440, 900], "visible": [0, 25, 1440, 875], "scale": )")
           + QByteArray::number(scale) + R"(}],
        "apps": [{"bundle": "com.example.notes", "name": "Notes", "pid": 4302, "front": true, "windows": [
          {"title": "Notes", "frame": [100, 100, 600, 400], "elements": [
            {"role": "AXButton", "title": "New Note", "frame": [120, 140, 60, 30]},
            {"role": "AXTextField", "description": "Title", "frame": [200, 140, 200, 24]},
            {"role": "AXButton", "title": "Save", "frame": [600, 140, 60, 30]},
            {"role": "AXButton", "title": "Share", "frame": [520, 140, 60, 30]}]}]}]})";
}

// The prefix travels with the result because askCheck may choose it itself, and the tests need it
// to find the "-light.png" and "-dark.png" files.
struct AskRun {
    AppSandbox::Ended ended;
    QString out; // the pictures' prefix
};

// Expects four words in this order: bundle id, goal, question, steps done. The `first` script
// plays the first look and guide_ask_answer the question after it. An empty `out` puts the
// pictures in the box's own folder.
AskRun askCheck(const AppSandbox& box, const QStringList& words, const QString& first, double ratio = 1,
                const QString& out = {})
{
    QProcessEnvironment env = withScriptedAgent(box, first, "guide_ask_answer");
    env.insert("ZEPHLE_DESKTOP", "sim:" + sceneFile(box, notesDesk(ratio)));
    // The scene's screen and Qt get the same ratio, so a picture's pixels divided by it are
    // points, which is how the heights are compared later.
    env.insert("QT_SCALE_FACTOR", QString::number(ratio));
    AskRun r;
    r.out = out.isEmpty() ? box.dir.path() + "/ask" : out;
    QStringList args{"--guide-ask-check"};
    // The command takes the picture prefix before the count, so {id, goal, question, "2"} is
    // passed as id, goal, question, prefix, 2.
    args << words.mid(0, 3) << r.out << words.mid(3);
    r.ended = box.run(args, 120000, env);
    return r;
}

QString secondsOut(const QByteArray& out)
{
    // Multiline lets ^ and $ match at line ends, as the time stands in the middle of the output.
    // One digit after the point is required: "answered in 3.4 s" is replaced, while "answered in 3
    // s" would stay and fail the comparison.
    static const QRegularExpression s("^answered in \\d+\\.\\d s$", QRegularExpression::MultilineOption);
    return QString::fromUtf8(out).replace(s, "answered in N s");
}

// Builds the list as the check prints it. A `done` of 2 marks the first two steps, 0 marks none,
// and 5 or more marks all five, since the loop ends with the list.
QString stepsLines(int done)
{
    const QStringList steps{"Click New Note", "Type: Groceries in the Title box", "Click Save",
                            "Look for the note in the list (no ring)", "Click Share"};
    QString out;
    for (int i = 0; i < steps.size(); ++i)
        out += QString("  %1. %2%3\n").arg(i + 1).arg(i < done ? "[done] " : "", steps[i]);
    return out;
}

// A true test adds 1. The count is in the image's own pixels, so it is to be held against width
// times height, not against points; a null image gives 0.
int countWhere(const QImage& image, const std::function<bool(const QColor&)>& test)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += test(image.pixelColor(x, y));
    return n;
}

// The state the check leaves behind after the question, as the bubble draws it.
void answeredState(GuideState& s, int crossed, bool moreOpen)
{
    // The rows repeat the steps of stepsLines, so that the bubble drawn here and the one from the
    // binary hold the same text and their heights can be compared. A wording changed there has to
    // change here too.
    const struct {
        const char* say;
        const char* does;
        bool ring;
    } steps[] = {{"Click New Note", "click", true},
                 {"Type: Groceries in the Title box", "type", true},
                 {"Click Save", "click", true},
                 {"Look for the note in the list", "see", false},
                 {"Click Share", "click", true}};
    int id = 0;
    for (const auto& row : steps) {
        GuideStep step;
        step.id = ++id;
        step.say = row.say;
        // Kind and Enter come from the app's own rule for the wording rather than from values set
        // here, so this state follows when that rule changes.
        const GuideStep::KindRule kind = GuideStep::kindFor(step.say, QString(row.does));
        step.kind = kind.kind;
        step.thenEnter = kind.thenEnter;
        // Ids start at 1: with `crossed` 2, steps 1 and 2 are done and 3 to 5 are still open.
        step.done = id <= crossed;
        // The frames are made up, from x 160 for step 1 to 400 for step 5, and are not those of
        // notesDesk. The "see" step gets no target, which matches its "(no ring)" in the printed
        // list.
        if (row.ring)
            step.target = platform::AxRect{100.0 + 60 * id, 140, 60, 30};
        s.steps << step;
    }
    // Index 3 is the fourth step. Its note, the answer and the closing text are the words the test
    // also expects in the list printed after the question.
    s.steps[3].note = QStringLiteral("It shows at the top of the list.");
    s.count = id;
    s.phase = GuideState::Phase::showing;
    s.runID = QStringLiteral("20260101-120000");
    s.answer = QStringLiteral("Do you want it in a folder too?");
    s.after = QStringLiteral("Then the note is saved.");
    s.moreOpen = moreOpen;
}

// The bubble's height in points over that state, drawn in this process.
double bubbleHeight(int crossed, bool moreOpen)
{
    GuideState s(0);
    answeredState(s, crossed, moreOpen);
    // The wait handed to draw keeps the event loop running. The height is taken in points, so it
    // can be held against a picture of either ratio, and 0 stands for a null image, which the
    // caller asserts against.
    const QImage image = BubblePicture::draw(s, Palette::Scheme::light, 200, [](int ms) { QTest::qWait(ms); });
    return image.isNull() ? 0 : image.deviceIndependentSize().height();
}

} // namespace askcheck

using namespace askcheck;

TEST(GuideAskCheck, OurOwnBundleWithoutASecondCopyIsNotRunning)
{
    AppSandbox box;
    const QString self = AppSandbox::bundleId();
    ASSERT_FALSE(self.isEmpty());
    // The scene holds Notes alone, so the process with this bundle id is the checking binary
    // itself, and that must not count as the app to guide.
    const AskRun r = askCheck(box, {self, "Make a note", "Where does it go?", "2"}, "guide_ask");
    EXPECT_EQ(r.ended.status, 1) << r.ended.out.constData() << r.ended.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.ended.out), "not running: " + self + "\n");
    EXPECT_FALSE(QFile::exists(r.out + "-light.png"));
}

TEST(GuideAskCheck, AFirstLookThatEndsWithoutStepsSaysWhatTheGuideSaidAndEndsWithOne)
{
    AppSandbox box;
    const AskRun r = askCheck(box, {"com.example.notes", "Make a note", "Where does it go?", "2"}, "guide_ask_done");
    EXPECT_EQ(r.ended.status, 1) << r.ended.out.constData() << r.ended.err.constData();
    // Compared whole: without steps the run prints neither a list nor an answer.
    EXPECT_EQ(QString::fromUtf8(r.ended.out), "no steps: The note is already there.\n");
    EXPECT_FALSE(QFile::exists(r.out + "-light.png"));
    EXPECT_FALSE(QFile::exists(r.out + "-dark.png"));
}

TEST(GuideAskCheck, TheQuestionGoesThroughTheLiveGuideAndTheBubbleIsPicturedLightThenDark)
{
    // The second case asks for 9 steps where there are five. The header repeats the 9 while the
    // list shows five crossed, so `done` and `crossed` are kept apart.
    const struct {
        double ratio;
        int done;
        int crossed;
    } cases[] = {{1, 2, 2}, {2, 9, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        const double closed = bubbleHeight(c.crossed, false), open = bubbleHeight(c.crossed, true);
        ASSERT_GT(closed, 0);
        // The 20 points are well above the 3 allowed further down, so a picture with the box
        // closed cannot pass for an open one.
        ASSERT_GT(open, closed + 20) << "the box for telling more, open, makes the bubble taller";
        AppSandbox box;
        const AskRun r
            = askCheck(box, {"com.example.notes", "Make a note", "Where does the note go?", QString::number(c.done)},
                       "guide_ask", c.ratio);
        EXPECT_EQ(r.ended.status, 0) << r.ended.out.constData() << r.ended.err.constData();
        const QString steps = stepsLines(c.crossed);
        QString after = steps;
        // "(no ring)" occurs once in the list, so the note's line goes in under the fourth step
        // alone.
        after.replace("(no ring)\n", "(no ring)\n     \u21B3 It shows at the top of the list.\n");
        EXPECT_EQ(secondsOut(r.ended.out), "== steps (first " + QString::number(c.done) + " crossed off)\n" + steps
                                               + "  then: Then the note is saved.\n"
                                                 "answered in N s\n"
                                                 "== after: Where does the note go?\n"
                                               + after
                                               + "  ? Do you want it in a folder too?\n"
                                                 "  then: Then the note is saved.\n");
        EXPECT_TRUE(box.log().contains("guide: asked about the steps")) << box.log().constData();

        // Both pictures at the screen's ratio, the light one first; each in its own look, with
        // the box open: as tall as the bubble over the same state with it open.
        const QImage light(r.out + "-light.png"), dark(r.out + "-dark.png");
        ASSERT_FALSE(light.isNull());
        ASSERT_FALSE(dark.isNull());
        EXPECT_LT(QFileInfo(r.out + "-light.png").lastModified(), QFileInfo(r.out + "-dark.png").lastModified());
        // The bubble is 340 points wide, which makes 680 pixels at ratio 2.
        EXPECT_EQ(light.width(), 340 * c.ratio);
        EXPECT_EQ(dark.size(), light.size());
        const double points = light.height() / c.ratio;
        EXPECT_NEAR(points, open, 3) << "closed: " << closed;
        EXPECT_GT(points, closed + 20);
        const int area = light.width() * light.height();
        // Alpha above 200 leaves out see-through pixels. Asking for just over half of the area
        // leaves room for text and controls in other shades.
        EXPECT_GT(countWhere(light, [](const QColor& p) { return p.alpha() > 200 && p.lightness() > 190; }), area / 2);
        EXPECT_GT(countWhere(dark, [](const QColor& p) { return p.alpha() > 200 && p.lightness() < 90; }), area / 2);
    }
}

TEST(GuideAskCheck, AnEmptyQuestionLeavesTheGuideIdleAndIsAnsweredAtOnce)
{
    AppSandbox box;
    const AskRun r = askCheck(box, {"com.example.notes", "Make a note", "", "0"}, "guide_ask");
    EXPECT_EQ(r.ended.status, 0) << r.ended.out.constData() << r.ended.err.constData();
    const QString steps = stepsLines(0) + "  then: Then the note is saved.\n";
    // Compared without secondsOut, since "at once" has to read 0.0. The same list comes twice,
    // with no note and no "?" line, because the agent was not asked.
    EXPECT_EQ(QString::fromUtf8(r.ended.out),
              "== steps (first 0 crossed off)\n" + steps + "answered in 0.0 s\n== after: \n" + steps);
    EXPECT_FALSE(box.log().contains("guide: asked about the steps"));
    EXPECT_FALSE(QImage(r.out + "-light.png").isNull());
    EXPECT_FALSE(QImage(r.out + "-dark.png").isNull());
}

TEST(GuideAskCheck, APictureThatCannotBeWrittenFailsTheCheck)
{
    AppSandbox box;
    const QString out = box.dir.path() + "/no such folder/ask";
    const AskRun r
        = askCheck(box, {"com.example.notes", "Make a note", "Where does the note go?", "1"}, "guide_ask", 1, out);
    EXPECT_EQ(r.ended.status, 1) << r.ended.out.constData() << r.ended.err.constData();
    // Both failures are told, so the first does not keep the second picture from being tried, and
    // they come last, after the answer was printed.
    EXPECT_TRUE(r.ended.out.endsWith(
        ("FAIL could not write " + out + "-light.png\nFAIL could not write " + out + "-dark.png\n").toUtf8()))
        << r.ended.out.constData();
    EXPECT_TRUE(r.ended.out.contains("  ? Do you want it in a folder too?\n")) << r.ended.out.constData();
}

TEST(GuideAskCheck, HelpListsTheCheckWithItsWords)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.run({"--help"});
    EXPECT_EQ(e.status, 0);
    // The newline and the two spaces in front tie the match to the start of a line; the words
    // stand in the order askCheck passes them.
    EXPECT_TRUE(e.out.contains("\n  --guide-ask-check <bundle id> <goal> <question> <picture prefix> <steps done>\n"))
        << e.out.constData();
}

// The pieces the guide's run checks stand on: which on-screen window is the one read, where the
// bubble pictures go, which rows name the owner and where their covers fall, the steps taken
// from an answer, and one run of an engine stand-in waited for to its end or to the wait's end.
#include "base/guide/checks/check_run.h"
#include "base/guide/checks/guide_check.h"
#include "base/guide/checks/owner_rows.h"
#include "base/guide/checks/site_shot.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace checkpieces {
// Tries out the helpers a guide run check is built from: picking the window to capture, naming
// pictures, covering the owner's rows, turning a reply into steps, waiting for a run and keeping
// its temporary files. Most tests are tables of plain values with the result each must give. The
// run test goes further: EngineRig writes a small shell script as the engine, CheckRun reads the
// id it prints, then looks for that run's files between sleeps. Those sleeps only move a counter,
// so a wait of three minutes takes no real time.
platform::WindowInfo listed(quint64 number, qint64 pid, int layer, platform::AxRect bounds)
{
    platform::WindowInfo w;
    w.number = number;
    w.ownerPid = pid;
    w.layer = layer;
    w.bounds = bounds;
    return w;
}
} // namespace checkpieces

TEST(GuideCheckPieces, TheWindowCapturedIsTheNearestOfTheAppInTheNormalLayerWithinFourPoints)
{
    using checkpieces::listed;
    // How far off a window is adds up the differences in x, y, width and height. {101.9, 100, 602,
    // 400} is 1.9 + 2 = 3.9 off and still matches; {102, 100, 602, 400} is 2 + 2 = 4 and doesn't,
    // so the limit itself is already too far.
    const platform::AxRect read{100, 100, 600, 400};
    const struct {
        const char* why;
        QList<platform::WindowInfo> windows;
        // Unset means that no window may be matched.
        std::optional<quint64> number;
    } cases[] = {
        {"exactly where it was read", {listed(7, 42, 0, read)}, 7},
        {"3.9 points off in all", {listed(7, 42, 0, {101.9, 100, 602, 400})}, 7},
        {"4 points off in all", {listed(7, 42, 0, {102, 100, 602, 400})}, std::nullopt},
        {"the nearer of two", {listed(7, 42, 0, {102, 100, 600, 400}), listed(8, 42, 0, {101, 100, 600, 400})}, 8},
        {"on a tie the one listed first",
         {listed(7, 42, 0, {101, 100, 600, 400}), listed(8, 42, 0, {99, 100, 600, 400})},
         7},
        {"another app's window", {listed(7, 43, 0, read)}, std::nullopt},
        {"a floating panel", {listed(7, 42, 3, read)}, std::nullopt},
        {"no owner known", {listed(7, 0, 0, read)}, std::nullopt},
        {"no window number", {listed(0, 42, 0, read)}, std::nullopt},
        {"nothing on screen", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<platform::WindowInfo> m = Guide::SiteShot::match(c.windows, 42, read);
        // Comparing optional numbers lets one check cover both a wrong window and a match where
        // there should be none.
        EXPECT_EQ(m ? std::optional<quint64>(m->number) : std::nullopt, c.number) << c.why;
    }
}

TEST(GuideCheckPieces, TheBubblePicturesGoBesideTheRingPictureNeverOverItNorElsewhere)
{
    const struct {
        // Only one ".png" at the very end is replaced: the folder "shots.png" is left alone and
        // "out.png.png" keeps its first. Without that ending the suffix is simply added, so the
        // result still differs from the ring picture's path.
        QString out, steps;
    } cases[] = {
        {"/tmp/out.png", "/tmp/out-steps.png"},
        {"/tmp/shots.png/out.png", "/tmp/shots.png/out-steps.png"},
        {"/tmp/out", "/tmp/out-steps.png"},
        {"out.png.png", "out.png-steps.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Guide::GuideCheck::beside(c.out, "-steps.png"), c.steps) << c.out.toStdString();
}

TEST(GuideCheckPieces, OwnerRowsAreFoundByTheFullNameOrTheAccountAndCoveredInTheirOwnGround)
{
    // The name must match in its exact case, while "Apple Account" matches in any case and needs
    // no name. An empty name must find nothing by itself: QString::contains is true for an empty
    // string, so a plain search would mark every label.
    const struct {
        QString label, name;
        bool shows;
    } cases[] = {
        {"Signed in as Ada Lovelace", "Ada Lovelace", true},
        {"signed in as ada lovelace", "Ada Lovelace", false},
        {"Your APPLE ACCOUNT", "Ada Lovelace", true},
        {"Apple Account", "", true},
        {"Ada Lovelace", "", false},
        {"", "", false},
        {"Open", "Ada Lovelace", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Guide::OwnerRows::shows(c.label, c.name), c.shows) << c.label.toStdString();

    GuideControls controls{{1, "button", "Open", {10, 10, 50, 20}, {}, {}},
                           {2, "row", "Ada Lovelace's account", {120, 440, 250, 24}, {}, {}}};
    EXPECT_EQ(Guide::OwnerRows::of(controls, "Ada Lovelace"), QList<platform::AxRect>{controls[1].frame});
    // Only the label is replaced. The frame has to stay, since the cover is worked out from it.
    const GuideControls hidden = Guide::OwnerRows::hidden(controls, "Ada Lovelace");
    EXPECT_EQ(hidden[0].label, "Open");
    EXPECT_EQ(hidden[1].label, Guide::OwnerRows::hiddenLabel);
    EXPECT_EQ(hidden[1].frame, controls[1].frame);

    // From 8 points inside the window's left edge, 8 points above and below the row, at 2 pixels
    // a point, in a picture of the screen the window lies on.
    const platform::AxRect window{100, 100, 600, 400}, screen{0, 0, 1440, 900};
    // In points the cover starts at x = 100 + 8 = 108 and y = 440 - 8 = 432, and is 24 + 16 = 40
    // high; doubled, that is 216, 864 and 80. Its width of 282 ends at 390, 20 points past the
    // row's right edge at 370.
    EXPECT_EQ(Guide::OwnerRows::cover(controls[1].frame, window, screen, 2), QRectF(216, 864, 564, 80));
    // The same cover in a picture of the window alone: the window's corner is taken off, 108 - 100
    // = 8 and 432 - 100 = 332, with one pixel to a point.
    EXPECT_EQ(Guide::OwnerRows::cover(controls[1].frame, window, window, 1), QRectF(8, 332, 282, 40));

    // The cover takes the colour left of the row; the words under it are gone, the rest stays.
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(QColor(0xf4, 0xf1, 0xea));
    // Pixel (150, 352) is screen point (250, 452), inside the row; (500, 100) lies outside the
    // cover and shows that the rest is left as it was.
    picture.setPixelColor(150, 352, Qt::black);
    picture.setPixelColor(500, 100, Qt::black);
    // The red passed in must not show up here, because the picture has a ground colour to take.
    Guide::OwnerRows::coverAll(picture, {controls[1].frame}, window, window, 1, Qt::red);
    EXPECT_EQ(picture.pixelColor(150, 352), QColor(0xf4, 0xf1, 0xea));
    EXPECT_EQ(picture.pixelColor(500, 100), QColor(Qt::black));
}

TEST(GuideCheckPieces, StepsAreNumberedRingedOnTheirControlAndKindedByTheAnswer)
{
    const GuideControls controls{{1, "button", "New Note", {120, 140, 60, 30}, {}, {}},
                                 {2, "textfield", "Title", {200, 140, 200, 24}, {}, {}}};
    GuideReply reply;
    // The second value is a control's number, not its index. Number 9 belongs to no control, so
    // that step is kept without ring or role, as is the one with no number. Where the kind is
    // missing it comes from the words: "Type:" makes a type step, and "then press Enter" sets
    // `thenEnter`.
    reply.steps = {{"Look at New Note", 1, "see"},
                   {"Type: Groceries in the Title box, then press Enter", 2, std::nullopt},
                   {"Click Save", 9, "click"},
                   {"Scroll down", std::nullopt, std::nullopt}};
    const QList<GuideStep> steps = Guide::GuideCheck::stepsFrom(reply, controls);
    ASSERT_EQ(steps.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(steps[i].id, i + 1);
    EXPECT_EQ(steps[0].kind, GuideStep::Kind::see);
    EXPECT_EQ(steps[0].target, controls[0].frame);
    EXPECT_EQ(steps[0].role, "button");
    EXPECT_EQ(steps[1].kind, GuideStep::Kind::type);
    EXPECT_TRUE(steps[1].thenEnter);
    EXPECT_EQ(steps[1].target, controls[1].frame);
    EXPECT_FALSE(steps[2].target);
    EXPECT_EQ(steps[2].role, "");
    EXPECT_FALSE(steps[3].target);
    for (const GuideStep& s : steps) {
        // `control` stays unset even for the steps that found their control; only its frame and
        // role are carried over.
        EXPECT_FALSE(s.control);
        EXPECT_FALSE(s.done);
    }
}

namespace checkpieces {
// An engine stand-in that prints `said` and leaves the run folder as the test makes it.
struct EngineRig {
    QTemporaryDir dir;
    // Moves only when the code under test sleeps, so the time waited is exact.
    qint64 now = 0;
    int sleeps = 0;
    // Runs after `now` and `sleeps` have moved, so a test sees the count with the current sleep in
    // it.
    std::function<void()> onSleep;

    Guide::CheckRun::Deps deps(const QByteArray& said)
    {
        const QString program = dir.path() + "/engine";
        QFile f(program);
        f.open(QIODevice::WriteOnly);
        // `said` goes between single quotes in the script, so it must not hold one itself. The
        // '%s' prints it as it is, with no newline added.
        f.write("#!/bin/sh\nprintf '%s' '" + said + "'\n");
        // Closing comes before the script is run: it writes the text out, and Linux won't execute
        // a file that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Guide::CheckRun::Deps d;
        // `program` is captured by value because this function has returned by the time the engine
        // is asked for. The clock and sleep below capture `this`, so the rig must outlive the
        // Deps.
        d.engine.engine = [program] { return std::optional<QString>(program); };
        d.engine.environment = [] { return QProcessEnvironment::systemEnvironment(); };
        // The run folders are looked for under this home, which is where `status` below writes
        // them.
        d.home = dir.path();
        d.nowMs = [this] { return now; };
        d.sleep = [this](qint64 ms) {
            now += ms;
            ++sleeps;
            if (onSleep)
                onSleep();
        };
        return d;
    }
    void status(const QString& id, const QByteArray& text, const QByteArray& result = {})
    {
        const QString run = dir.path() + "/agents/guide/runs/" + id;
        QDir().mkpath(run);
        QFile s(run + "/status");
        s.open(QIODevice::WriteOnly | QIODevice::Truncate);
        s.write(text);
        // A null result, the default, writes no result.md; an empty but non-null one would write
        // an empty file.
        if (!result.isNull()) {
            QFile r(run + "/result.md");
            r.open(QIODevice::WriteOnly | QIODevice::Truncate);
            r.write(result);
        }
    }
};
} // namespace checkpieces

TEST(GuideCheckPieces, ARunIsWaitedForUntilItEndsOrTheWaitRunsOut)
{
    const QString id = "20261217-010203";
    {
        // The status appears late and reads "working" for a while; the answer comes with its end.
        checkpieces::EngineRig rig;
        // The id must be picked out of a longer line, here the end of a path with a word after it.
        Guide::CheckRun::Deps d = rig.deps(("/home/u/.zephle/agents/guide/runs/" + id + " started").toUtf8());
        rig.onSleep = [&] {
            // Sleeps are 500 ms each. The status first appears at 1,000 ms and says "done" after
            // the fifth sleep, at 2,500 ms, which are the numbers checked below.
            if (rig.sleeps == 2)
                rig.status(id, "working\n");
            if (rig.sleeps == 5)
                rig.status(id, "done\n", "{\"say\": \"Click OK\"}\n");
        };
        const Guide::CheckRun::Outcome o = Guide::CheckRun::run(Guide::CheckRun::arguments("Goal: x", "p", "c", {}), d);
        EXPECT_EQ(o.id, id);
        ASSERT_TRUE(o.ended);
        // The newline written at the end of result.md is not part of the answer.
        EXPECT_EQ(o.answer(), "{\"say\": \"Click OK\"}");
        EXPECT_EQ(rig.sleeps, 5);
        EXPECT_EQ(o.waitedMs, 2500);
    }
    {
        // Still working when the wait is over: no end, and the wait stopped at its limit.
        checkpieces::EngineRig rig;
        Guide::CheckRun::Deps d = rig.deps(id.toUtf8());
        // The status is there from the start and nothing changes it, so only the limit can end the
        // wait: 360 sleeps of 500 ms make 180,000 ms.
        rig.status(id, "working");
        const Guide::CheckRun::Outcome o = Guide::CheckRun::run({"run"}, d);
        EXPECT_EQ(o.id, id);
        EXPECT_FALSE(o.ended);
        EXPECT_FALSE(o.answer());
        EXPECT_EQ(o.waitedMs, 180'000);
        EXPECT_EQ(rig.sleeps, 360);
    }
    for (const QByteArray& said : {QByteArray(""), QByteArray("../../etc"), QByteArray("cannot start")}) {
        // What is not a run id of the engine's own form is never joined into a path.
        checkpieces::EngineRig rig;
        const Guide::CheckRun::Outcome o = Guide::CheckRun::run({"run"}, rig.deps(said));
        EXPECT_FALSE(o.id) << said.constData();
        EXPECT_EQ(o.printed, QString::fromUtf8(said));
        // Without an id there is no run folder to watch, so the wait must not even begin. What was
        // printed is still kept.
        EXPECT_EQ(rig.sleeps, 0);
    }
    // The last argument decides the command: unset starts a new run, an id follows up on that one.
    EXPECT_EQ(Guide::CheckRun::arguments("Goal: x", "/p.png", "/c.md", std::nullopt),
              QStringList({"run", "guide", "Goal: x", "--image", "/p.png", "--context", "/c.md"}));
    EXPECT_EQ(Guide::CheckRun::arguments("Again", "/p.png", "/c.md", QString(id)),
              QStringList({"follow", id, "Again", "--image", "/p.png", "--context", "/c.md"}));
}

TEST(GuideCheckPieces, TheCheckFilesArePrivateAndGoneWhenTheCheckLeaves)
{
    // Declared outside the block so that the paths can still be checked once `files` is destroyed.
    QString picture, context;
    {
        const Guide::CheckFiles files("guide-check");
        picture = files.picture();
        context = files.context();
        ASSERT_FALSE(picture.isEmpty());
        EXPECT_TRUE(QFileInfo(picture).fileName().startsWith("zephle-guide-check-"));
        EXPECT_TRUE(picture.endsWith(".png"));
        EXPECT_TRUE(context.endsWith(".md"));
        EXPECT_NE(QFileInfo(picture).completeBaseName(), QFileInfo(context).completeBaseName());
        // A capture the platform wrote first is replaced whole.
        QFile first(picture);
        ASSERT_TRUE(first.open(QIODevice::WriteOnly));
        // Longer than "covered" on purpose: writing over it without cutting the file first would
        // leave a tail of the old capture, and the comparison below would fail.
        first.write("the uncovered capture, longer than what replaces it");
        first.close();
        ASSERT_TRUE(files.writePicture("covered"));
        ASSERT_TRUE(files.writeContext("the context"));
        QFile back(picture);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), "covered");
        // Checked after the rewrite, so the replaced picture must be closed to group and others
        // too.
        EXPECT_EQ(QFileInfo(picture).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
        EXPECT_EQ(QFileInfo(context).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }
    EXPECT_FALSE(QFile::exists(picture));
    EXPECT_FALSE(QFile::exists(context));
}

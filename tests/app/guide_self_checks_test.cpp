// The guide's scenario simulation, address-bar and tour check, answer-folding check and ring
// colour render in the real binary: the lines each prints, the pictures it draws (their size at
// device pixel ratios 1 and 2, and their colours), and a scene or answer made to break a check
// makes it say FAIL and end with 1.
#include "app/app_process.h"
#include "base/look/palette.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace guideselfchecks {

// What one run of a check leaves behind. `out` is the standard output decoded as UTF-8, because
// the expected lines hold arrows and signs outside ASCII; the raw bytes, the error text and the
// exit status stay in `ended`.
struct SelfCheckRun {
    AppSandbox::Ended ended;
    QString out;
    QString path; // the output path or prefix the check was given
};

// Runs `flag` with an output path under the sandbox over the built-in simulated desktop (or the
// desktop scene given), at `ratio` device pixels per point; `broken` is the check's scene.
SelfCheckRun selfCheck(const AppSandbox& box, const QString& flag, const QString& name, qreal ratio,
                       const QByteArray& broken = {}, const QByteArray& desktop = {})
{
    // A copy of the sandbox's environment, so what is inserted below reaches this run alone and
    // the next call on the same box starts afresh.
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_DESKTOP", "sim");
    // Empty means not given. When a scene is given, the second insert replaces the plain "sim",
    // since the environment keeps one value per name.
    if (!desktop.isEmpty()) {
        const QString path = box.dir.path() + "/desktop.json";
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal assertion can't stand in a function that returns
        // a value. `f` ends with this block, which flushes and closes the file before the process
        // is started to read it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(desktop) == desktop.size());
        env.insert("ZEPHLE_DESKTOP", "sim:" + path);
    }
    // The check's own scene has its own file and variable, apart from the desktop's, so a caller
    // can give either one or both.
    if (!broken.isEmpty()) {
        const QString path = box.dir.path() + "/check-scene.json";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(broken) == broken.size());
        env.insert("ZEPHLE_GUIDE_CHECK_SCENE", path);
    }
    // At ratio 1 the variable is left as the sandbox has it; at 2 the app gets "2".
    if (ratio != 1)
        env.insert("QT_SCALE_FACTOR", QString::number(ratio));
    SelfCheckRun c;
    // For the simulation this names a folder, for the other checks the start of the picture names,
    // to which "-light.png" and "-dark.png" are added. Nothing is created here.
    c.path = box.dir.path() + "/" + name;
    c.ended = box.run({flag, c.path}, 60000, env);
    c.out = QString::fromUtf8(c.ended.out);
    return c;
}

// Compares channel by channel, the limit included: with `by` 30, a red of 200 matches 230 but not
// 231. Only the alpha of `a` is looked at, so the picture's pixel must come first and the wanted
// colour second; see-through pixels never match.
bool nearInk(QColor a, QColor b, int by)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by
           && std::abs(a.blue() - b.blue()) <= by && a.alpha() > 200;
}

// Pixels near `c` inside `points` (in points; the whole picture when empty).
int inkCount(const QImage& image, QColor c, QRect points = {}, int by = 30)
{
    // One known format, so pixels read alike however the file was stored.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const qreal r = image.devicePixelRatio();
    // Points become device pixels here: 380,20 sized 264 × 108 is 760,40 sized 528 × 216 at ratio
    // 2. Cutting to the picture keeps the loop from reading outside it, and a rectangle wholly
    // outside counts 0.
    const QRect px = points.isEmpty() ? img.rect()
                                      : QRect(int(points.x() * r), int(points.y() * r), int(points.width() * r),
                                              int(points.height() * r))
                                            .intersected(img.rect());
    int n = 0;
    // `bottom()` and `right()` of a QRect are the last row and column inside it, hence `<=`. For
    // an empty rectangle they lie before `top()` and `left()`, so nothing is read.
    for (int y = px.top(); y <= px.bottom(); ++y)
        for (int x = px.left(); x <= px.right(); ++x)
            if (nearInk(img.pixelColor(x, y), c, by))
                ++n;
    return n;
}

// How many pixels are drawn at all (not see-through).
int inkedPixels(const QImage& image)
{
    // The alpha limit below is the same 200 as in `nearInk`, so both counts agree on what is
    // drawn.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 200)
                ++n;
    return n;
}

// The ratio is set by hand so that `inkCount` can turn points into pixels. It doesn't change
// `width()` or `height()`, which stay in device pixels; that is why the tests multiply the
// expected sizes by the ratio. A file that can't be read gives a null picture, which callers must
// rule out before measuring.
QImage pictureAt(const QString& path, qreal ratio)
{
    QImage img(path);
    img.setDevicePixelRatio(ratio);
    return img;
}

// A file that can't be opened reads as empty text, so a check that some key is absent also holds
// when the settings file was never written.
QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The simulation's whole output, compared as one string: a case added, dropped, reworded or moved
// has to be changed here too. Each heading numbers the steps of its scene, and the lines under it
// run in order, so a step crossed off by one line is already done for the next.
const QString simLines
    = QStringLiteral("== Google, three steps on one box (the PM's): 1 click, 2 type, 3 enter\n"
                     "  PASS click the box → step 1\n"
                     "  PASS click it again → nothing\n"
                     "  PASS type o → step 2\n"
                     "  PASS type n → nothing\n"
                     "  PASS Return → step 3\n"
                     "== Google as Bram got it (type, Enter): 1 type, 2 enter\n"
                     "  PASS click the box → nothing\n"
                     "  PASS Return before typing → nothing\n"
                     "  PASS type o → step 1\n"
                     "  PASS Return → step 2\n"
                     "== typing somewhere else: 1 type\n"
                     "  PASS type in another box → nothing\n"
                     "  PASS type in the box → step 1\n"
                     "== type, then Enter, as one step: 1 type+enter\n"
                     "  PASS type n → nothing\n"
                     "  PASS Return → step 1\n"
                     "== the guide's own kinds: 1 click, 2 type\n"
                     "  PASS type x → nothing\n"
                     "  PASS click the box → step 1\n"
                     "  PASS type x → step 2\n"
                     "== Nike: the box grows when clicked (the field moved away): 4 click, 5 type, 6 enter\n"
                     "  PASS click the small box → step 4\n"
                     "  PASS type in the grown box, far off → step 5\n"
                     "  PASS Return in the grown box → step 6\n"
                     "== Nike: typing in some other far box doesn't count: 4 click, 5 type\n"
                     "  PASS click the small box → step 4\n"
                     "  PASS type in a far box that didn't take focus from the click → nothing\n"
                     "  PASS type in a box just beside it → step 5\n"
                     "== two controls, any order: 1 click, 2 click\n"
                     "  PASS click Cancel → step 2\n"
                     "  PASS click Save → step 1\n"
                     "  PASS panel with no rings → top right\n"
                     "  PASS panel with a ring under the top right (Nike's search icon) → bottom right\n"
                     "  PASS panel with rings top right and bottom right → bottom left\n"
                     "== Copy\n"
                     "  PASS \"Type: store.example/account/membership\" copies \"store.example/account/membership\"\n"
                     "  PASS \"Type: nearest Chipotle to me, then press Enter\" copies \"nearest Chipotle to me\"\n"
                     "  PASS \"Type: \"onion ring recipe\"\" copies \"onion ring recipe\"\n"
                     "  PASS \"Type: air force 1 in the search box\" copies \"air force 1\"\n"
                     "  PASS \"Type: 3d9e6a1f7c2b5e84.hostlane-dns-052.example in the Answer / Value box\" copies "
                     "\"3d9e6a1f7c2b5e84.hostlane-dns-052.example\"\n"
                     "  PASS \"Type: demo in the Host box\" copies \"demo\"\n"
                     "  PASS \"Type your email\" copies nothing\n"
                     "  PASS \"Click the address bar\" copies nothing\n"
                     "all passed\n");

// The part of each file name between "sim-" and ".png". The names are more than labels: one that
// starts with "pill" is measured as a folded bubble, any other as a full panel.
const QStringList simPictures{"1",      "2",      "3",           "4",    "5",        "type",         "copy-hover",
                              "copied", "noring", "type-noring", "pill", "thinking", "pill-thinking"};

} // namespace guideselfchecks

using namespace guideselfchecks;

TEST(GuideSelfChecks, TheSimulationPassesEveryCaseAndDrawsItsThirteenBubblesAtBothRatios)
{
    // The dark tones, as the simulated desktop draws its bubbles dark; the ground's lightness
    // below confirms it.
    const QColor red = Palette::red().dark, gray = Palette::gray().dark;
    for (const qreal ratio : {1.0, 2.0}) {
        // A new sandbox for each ratio, so pictures left by the first pass can't stand in for
        // missing ones in the second.
        AppSandbox box;
        // The folder must be there before the run, since the simulation doesn't make it.
        QDir().mkpath(box.dir.path() + "/sim");
        const SelfCheckRun c = selfCheck(box, "--guide-sim", "sim", ratio);
        EXPECT_EQ(c.ended.status, 0) << c.ended.err.constData();
        EXPECT_EQ(c.out, simLines);
        for (const QString& name : simPictures) {
            const QImage img = pictureAt(c.path + "/sim-" + name + ".png", ratio);
            // Fatal, because the size and ink checks after it mean nothing on a picture that
            // didn't load.
            ASSERT_FALSE(img.isNull()) << name.toStdString() << " at " << ratio;
            // The folded bubble is a pill; every other one is the panel's width.
            if (name.startsWith("pill"))
                EXPECT_LT(img.width(), 200 * ratio) << name.toStdString();
            else
                EXPECT_EQ(img.width(), 340 * ratio) << name.toStdString();
            // More than half of a pill and more than a third of a panel must be solid. A panel
            // picture of 340 × 300 pixels, for instance, needs over 34,000 of them.
            EXPECT_GT(inkedPixels(img), img.width() * img.height() / (name.startsWith("pill") ? 2 : 3));
        }
        // Dark, and following the crossings: the first picture has two red discs of steps to do,
        // the last of the five three grey ones of steps done.
        const QImage first = pictureAt(c.path + "/sim-1.png", ratio), fifth = pictureAt(c.path + "/sim-5.png", ratio);
        // Sampled in the middle, 4 points above the bottom edge: 4 pixels up at ratio 1, 8 at
        // ratio 2.
        const QColor ground = first.pixelColor(first.width() / 2, first.height() - int(4 * ratio));
        EXPECT_LT(ground.lightness(), 90);
        // Compared with each other and not with a fixed count, so red that both pictures share
        // cancels out. The margin is an area and grows with the square of the ratio: 400 pixels at
        // 1, 1,600 at 2.
        EXPECT_GT(inkCount(first, red), inkCount(fifth, red) + int(400 * ratio * ratio));
        EXPECT_GT(inkCount(fifth, gray), inkCount(first, gray) + int(400 * ratio * ratio));
    }
}

TEST(GuideSelfChecks, TheSimulationFailsWhenTheSearchBoxIsNotWhereTheClicksGo)
{
    // The box moved off to the left: clicks at its old middle miss it, typing in it still counts.
    AppSandbox box;
    // The folder isn't made this time, so this run also covers a missing output folder. The
    // verdicts are printed all the same.
    const SelfCheckRun c = selfCheck(box, "--guide-sim", "missing-folder", 1, R"({"rects": {"B": [0, 300, 100, 40]}})");
    EXPECT_EQ(c.ended.status, 1) << c.ended.err.constData();
    // A failing line tells what happened first and what was wanted in brackets, where a passing
    // one has the outcome alone.
    EXPECT_TRUE(c.out.contains("  FAIL click the box → nothing (wanted step 1)\n")) << qPrintable(c.out);
    EXPECT_TRUE(c.out.contains("  FAIL click Save → nothing (wanted step 1)\n"));
    EXPECT_TRUE(c.out.contains("  PASS type in the box → step 1\n"));
    EXPECT_TRUE(c.out.endsWith("SOME FAILED\n"));
    // A folder that does not exist takes no picture and is not made.
    EXPECT_FALSE(QFileInfo::exists(c.path));
}

namespace guideselfchecks {
// First the steps as they stand after the answer is folded in, then one verdict for each rule. A
// note hangs on its step's own line after the ↳, so it takes no number and the steps below keep
// theirs.
const QString foldLines
    = QStringLiteral("  1. [done] Type: Acme Notes in the App name box\n"
                     "  2. Type your home page URL in the Application home page box  ↳ Your site's front page, e.g. "
                     "https://www.mysite.example\n"
                     "  3. Type: https://www.mysite.example/privacy in the privacy policy box\n"
                     "PASS a done step stays as it was\n"
                     "PASS the step is reworded with the answer\n"
                     "PASS a made-up address isn't typed: no /terms step\n"
                     "PASS a line under the step it's about\n"
                     "PASS what only you know, said plainly\n"
                     "PASS then: kept from the answer, said once\n"
                     "PASS a step can still be put in, numbered on\n"
                     "PASS still showing, nothing started over\n"
                     "all passed\n");

// The light and dark bubble at `prefix`: the panel's width, its ground in its scheme, the step
// discs in `discs`.
void bubbleLightAndDark(const QString& prefix, qreal ratio, const Palette::Tone& discs)
{
    // One run writes both pictures, whatever the desktop's own scheme.
    for (const bool dark : {false, true}) {
        const QImage img = pictureAt(prefix + (dark ? "-dark.png" : "-light.png"), ratio);
        // Fatal only within this helper: it returns here, and the calling test goes on with its
        // next check.
        ASSERT_FALSE(img.isNull()) << prefix.toStdString() << " at " << ratio;
        EXPECT_EQ(img.width(), 340 * ratio);
        EXPECT_GT(img.height(), 150 * ratio);
        const QColor ground = img.pixelColor(img.width() / 2, img.height() - int(4 * ratio));
        // Lightness runs from 0 to 255, and a ground between 90 and 200 fails in either scheme.
        if (dark)
            EXPECT_LT(ground.lightness(), 90) << prefix.toStdString();
        else
            EXPECT_GT(ground.lightness(), 200) << prefix.toStdString();
        // The discs are looked for in the tone of the picture's own scheme, so a dark bubble with
        // light-scheme discs isn't counted by that tone. The least area is 300 pixels at ratio 1
        // and 1,200 at 2.
        EXPECT_GT(inkCount(img, discs.in(dark ? Palette::Scheme::dark : Palette::Scheme::light)),
                  int(300 * ratio * ratio))
            << prefix.toStdString();
    }
}
} // namespace guideselfchecks

TEST(GuideSelfChecks, TheFoldCheckFoldsTheAnswerIntoTheStepsAndDrawsTheBubbleLightAndDark)
{
    // The printed lines must be the same at both ratios; only the pictures grow.
    for (const qreal ratio : {1.0, 2.0}) {
        AppSandbox box;
        const SelfCheckRun c = selfCheck(box, "--guide-fold-check", "fold", ratio);
        EXPECT_EQ(c.ended.status, 0) << c.ended.err.constData();
        EXPECT_EQ(c.out, foldLines);
        // Its steps are all for the user to do.
        bubbleLightAndDark(c.path, ratio, Palette::red());
    }
}

TEST(GuideSelfChecks, TheFoldCheckFailsWhenTheAnswerTypesAnAddressNobodyGave)
{
    // The privacy address the answer types is not the one the user gave, so the guide drops it
    // and says so about the privacy box.
    const QByteArray answer
        = R"({"answer": "{\"edit\": 3, \"say\": \"Type: https://www.mysite.example/privacy-policy in the privacy policy box\", \"target\": null, \"do\": \"type\"}\n{\"note\": 2, \"say\": \"Your site's front page, e.g. https://www.mysite.example\"}\n{\"after\": \"Then click Save at the bottom\", \"done\": false}"})";
    AppSandbox box;
    // The scene replaces the whole answer, which is one string of three JSON lines: an edit of
    // step 3, a note on step 2 and a closing "after" line. Only the edit's address is bad, so the
    // note's verdict further down must still be PASS.
    const SelfCheckRun c = selfCheck(box, "--guide-fold-check", "fold", 1, answer);
    EXPECT_EQ(c.ended.status, 1) << c.ended.err.constData();
    // Where the passing run has "Type: " and the address as step 3, the step now asks for the URL
    // without naming one.
    EXPECT_TRUE(c.out.contains("  3. Type your privacy policy URL in the privacy policy box\n")) << qPrintable(c.out);
    EXPECT_TRUE(c.out.contains("FAIL the step is reworded with the answer\n"));
    EXPECT_TRUE(c.out.contains("FAIL what only you know, said plainly\n"));
    EXPECT_TRUE(c.out.contains("PASS a line under the step it's about\n"));
    // Lower case here and in the tour check, while the simulation ends with "SOME FAILED" in
    // capitals.
    EXPECT_TRUE(c.out.endsWith("some failed\n"));
}

namespace guideselfchecks {
// %1 takes the drag and %2 the remembered spot. The test fills both in one `arg` call, and the
// spot's text brings its own %1 and %2, which the next two calls turn into 411 and 195. The drag
// from 1084,16 to 784,216 is 300 points left and 200 up, counted from the bottom; the top edge is
// then 216 + 195 = 411.
const QString tourLines = QStringLiteral(
    "PASS after an app switch, the rest waits for the next look  (Switch to the browser in the panel)\n"
    "PASS the address bar's click and typing are one step, with a ring\n"
    "PASS the same with no target (Bram's wording) is one step too\n"
    "PASS not yet: the site, but not the models page\n"
    "PASS the address reached: that step is crossed off\n"
    "PASS the steps that led there are crossed off too\n"
    "PASS the box holds the text: crossed off\n"
    "PASS a tour's parts are \"see\" steps, never crossed off by themselves\n"
    "PASS dragged: it follows the mouse  (%1)\n"
    "PASS dragged far: stays on the screen\n"
    "PASS its spot is remembered (next look, next time)  (%2)\n"
    "all passed\n");

// Where the app keeps its settings inside the sandbox's home. Tests write here before a run to set
// a preference and read here afterwards, so the path has to be the app's own.
QString selfCheckSettings(const AppSandbox& box)
{
    return box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
}
} // namespace guideselfchecks

TEST(GuideSelfChecks, TheTourCheckPassesDragsTheBubbleAndLeavesTheSavedSpotAsItWas)
{
    for (const qreal ratio : {1.0, 2.0}) {
        AppSandbox box;
        const SelfCheckRun c = selfCheck(box, "--guide-308-check", "tour", ratio);
        EXPECT_EQ(c.ended.status, 0) << c.ended.err.constData();
        // The tour's ring lies along the top, so the bubble opens at the bottom right of the
        // 1440 × 875 visible frame and is dragged up and to the left.
        EXPECT_EQ(c.out, tourLines
                             .arg("1084,16 → 784,216",
                                  "top-left before 784,%1 size 340x%2; after 784,%1 size 340x%2; aimed at 784,216")
                             .arg(216 + 195)
                             .arg(195))
            << qPrintable(c.out);
        // The tour's parts point things out.
        bubbleLightAndDark(c.path, ratio, Palette::blue());
        // None saved before, none after.
        EXPECT_FALSE(fileText(selfCheckSettings(box)).contains("guide.panelTop"));
    }

    // A spot the user saved is the same string afterwards.
    AppSandbox box;
    // Opening a file for writing doesn't create its folders, so they are made first.
    QDir().mkpath(QFileInfo(selfCheckSettings(box)).path());
    QFile f(selfCheckSettings(box));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"guide.panelTop": {"string": "{120, 700}"}})");
    // `f` lives to the end of the test, so without this the text could still be in its buffer when
    // the app starts and reads the settings.
    f.close();
    const SelfCheckRun c = selfCheck(box, "--guide-308-check", "tour", 1);
    EXPECT_EQ(c.ended.status, 0) << qPrintable(c.out);
    // Looks for the saved value and not for the whole file, so other settings may be written
    // beside it.
    EXPECT_TRUE(fileText(selfCheckSettings(box)).contains(R"("string": "{120, 700}")"))
        << qPrintable(fileText(selfCheckSettings(box)));
}

TEST(GuideSelfChecks, TheTourCheckFailsWhenTheScreenLeavesNoRoomToDrag)
{
    AppSandbox box;
    // The empty fourth argument keeps the check's own scene; the fifth shrinks the desktop. On a
    // screen 420 points wide, a bubble of 340 has at most 80 to move sideways, far short of the
    // 300 it is dragged in the passing run.
    const SelfCheckRun c = selfCheck(box, "--guide-308-check", "tour", 1, {},
                                     R"({"scene": 1, "screens": [{"frame": [0, 0, 420, 500], "scale": 1}]})");
    EXPECT_EQ(c.ended.status, 1) << c.ended.err.constData();
    // The rules on steps don't depend on the screen, so they still pass; only the drag is meant to
    // fail.
    EXPECT_TRUE(c.out.contains("PASS a tour's parts are \"see\" steps, never crossed off by themselves\n"))
        << qPrintable(c.out);
    // Matched up to the bracket, as the figures after it depend on the small screen.
    EXPECT_TRUE(c.out.contains("FAIL dragged: it follows the mouse  (")) << qPrintable(c.out);
    EXPECT_TRUE(c.out.contains("PASS dragged far: stays on the screen\n"));
    EXPECT_TRUE(c.out.endsWith("some failed\n"));
}

namespace guideselfchecks {
// The two canvases: the ring beside the bubble in its colour, the ground in the pass's level.
void colorCanvases(const QString& prefix, qreal ratio, int ringWidth, int ringHeight, const Palette::Tone& action)
{
    // `action` must be a tone other than blue: each ring's area is checked for its own colour and
    // for the absence of the other's.
    for (const bool dark : {false, true}) {
        const QImage img = pictureAt(prefix + (dark ? "-dark.png" : "-light.png"), ratio);
        ASSERT_FALSE(img.isNull()) << prefix.toStdString() << " at " << ratio;
        // The bubble's 340 points, 40 more, then the ring: 684 points with a ring 264 wide, 688
        // with one 308 wide.
        EXPECT_EQ(img.width(), (340 + 40 + ringWidth) * ratio);
        // A corner clear of both ring areas, 5 points in from the left and the top.
        const QColor ground = img.pixelColor(int(5 * ratio), int(5 * ratio));
        // The red channel alone tells the two grounds apart: 29 to 33 for dark, 243 to 247 for
        // light.
        EXPECT_NEAR(ground.red(), dark ? 31 : 245, 2);
        // The info ring's area is on top, the action ring's 30 points below it. With a height of
        // 108 the second starts at 20 + 108 + 30 = 158.
        const QRect info(380, 20, ringWidth, ringHeight), act(380, 20 + ringHeight + 30, ringWidth, ringHeight);
        const Palette::Scheme scheme = dark ? Palette::Scheme::dark : Palette::Scheme::light;
        const QColor blue = Palette::blue().in(scheme), ink = action.in(scheme);
        EXPECT_GT(inkCount(img, blue, info), int(300 * ratio * ratio)) << prefix.toStdString() << (dark ? " dark" : "");
        // Absence is asked with a narrow tolerance of 12, so that only a true match of the other
        // ring's colour counts against it; presence is asked with a wider one.
        EXPECT_EQ(inkCount(img, ink, info, 12), 0);
        EXPECT_GT(inkCount(img, ink, act, 40), int(150 * ratio * ratio))
            << prefix.toStdString() << (dark ? " dark" : "");
        EXPECT_EQ(inkCount(img, blue, act, 12), 0);
    }
}
} // namespace guideselfchecks

TEST(GuideSelfChecks, TheColourRenderDrawsBothRingsInTheirColoursAndSaysWhichBlinks)
{
    // With no settings saved, these runs show the defaults: a red action ring, and blinking on.
    for (const qreal ratio : {1.0, 2.0}) {
        AppSandbox box;
        const SelfCheckRun c = selfCheck(box, "--guide-colors", "colors", ratio);
        EXPECT_EQ(c.ended.status, 0) << c.ended.err.constData();
        // The blink line alone.
        EXPECT_EQ(c.out, "info ring blinks: false, action ring blinks: true (Blink setting: true)\n");
        // The ring size is that of the default shape, in points; the helper scales it by the
        // ratio.
        colorCanvases(c.path, ratio, 264, 108, Palette::red());
    }

    // Circles, green and steady, as the settings say.
    AppSandbox box;
    // The settings must be in place before the app starts, so folder and file are written ahead of
    // the run.
    QDir().mkpath(QFileInfo(selfCheckSettings(box)).path());
    QFile f(selfCheckSettings(box));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"guide.ringShape": {"string": "circle"}, "guide.ringColor": {"string": "green"},
                "guide.blink": {"bool": false}})");
    f.close();
    const SelfCheckRun c = selfCheck(box, "--guide-colors", "colors", 1);
    EXPECT_EQ(c.ended.status, 0) << qPrintable(c.out);
    EXPECT_TRUE(c.out.startsWith("info ring blinks: false, action ring blinks: false (Blink setting: false)\n"))
        << qPrintable(c.out);
    // The circle's area is 44 points larger each way than the default shape's, 264 + 44 = 308 and
    // 108 + 44 = 152, so the canvas widens and the lower ring starts at 202.
    colorCanvases(c.path, 1, 308, 152, Palette::green());
}

TEST(GuideSelfChecks, TheColourRenderFailsWhenThePointOutRingIsDrawnAsAnActionRing)
{
    AppSandbox box;
    // The scene changes one flag, on the info ring alone; the action ring and the settings keep
    // their defaults.
    const SelfCheckRun c = selfCheck(box, "--guide-colors", "colors", 1, R"({"infoRing": {"info": false}})");
    EXPECT_EQ(c.ended.status, 1) << c.ended.err.constData();
    // The printed line reports what the rings really do, so it shows the info ring blinking and
    // leaves the verdict to the error output.
    EXPECT_EQ(c.out, "info ring blinks: true, action ring blinks: true (Blink setting: true)\n");
    // What failed goes to the errors.
    const QString err = QString::fromUtf8(c.ended.err);
    EXPECT_TRUE(err.contains("FAIL the info ring holds still, the action ring blinks as the Blink setting says\n"))
        << qPrintable(err);
    EXPECT_TRUE(err.contains("FAIL light: the info ring in the info colour, the action ring in the chosen one\n"))
        << qPrintable(err);
    // The pictures are still drawn: the ring that should point things out is red.
    const QImage light = pictureAt(c.path + "-light.png", 1);
    // The rectangle is the info ring's area from `colorCanvases` at ratio 1, with the limits used
    // there for an action ring.
    EXPECT_GT(inkCount(light, Palette::red().light, QRect(380, 20, 264, 108), 40), 150);
}

// A render that wrote no picture did not do its work: it says where it could not write and
// fails.
TEST(GuideSelfChecks, TheColourRenderFailsWhenItWritesNoPicture)
{
    AppSandbox box;
    QProcessEnvironment env = box.env();
    // Set by hand as `selfCheck` does, because this test calls `run` itself.
    env.insert("ZEPHLE_DESKTOP", "sim");
    // The folder is never made, so neither picture can be written.
    const QString prefix = box.dir.path() + "/no such folder/colors";
    const AppSandbox::Ended e = box.run({"--guide-colors", prefix}, 60000, env);
    EXPECT_EQ(e.status, 1) << e.err.constData();
    // The usual line for the defaults, so the failing status comes from the pictures and not from
    // the rings.
    EXPECT_EQ(e.out, "info ring blinks: false, action ring blinks: true (Blink setting: true)\n");
    // Both paths must be named: failing to write the light picture doesn't keep the dark one from
    // being tried.
    EXPECT_TRUE(e.err.contains(("could not write " + prefix + "-light.png").toUtf8())) << e.err.constData();
    EXPECT_TRUE(e.err.contains(("could not write " + prefix + "-dark.png").toUtf8())) << e.err.constData();
    EXPECT_FALSE(QFileInfo::exists(prefix + "-light.png"));
}

TEST(GuideSelfChecks, HelpListsTheFourChecks)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.run({"--help"});
    EXPECT_EQ(e.status, 0);
    // The line breaks at both ends make each row a whole line of the help, with nothing after the
    // argument. A count of exactly 1 also catches a row listed twice.
    for (const char* row : {"\n  --guide-sim <folder>\n", "\n  --guide-308-check <picture prefix>\n",
                            "\n  --guide-fold-check <picture prefix>\n", "\n  --guide-colors <picture prefix>\n"})
        EXPECT_EQ(e.out.count(row), 1) << row << e.out.constData();
}

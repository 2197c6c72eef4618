// The highlighter on the simulated desktop: chords held and let go, keys, the button, both
// modes and finishing on the keys, as the log tells them; the capture's rectangle across
// screens; the private picture file; where the picture goes; the key monitors.
#include "base/highlight/highlighter.h"
#include "base/foundation/private_temp.h"
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "platform/sim/sim_dialogs.h"
#include "support/paste_rig.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <sys/stat.h>

using platform::NsRect;

namespace {

// The panels as the views would hold them: the selections shown, and what was asked of them.
struct Panels final : HighlightPanels {
    // Kept after close(), which only records the call, so a step can still let the mouse go on a
    // panel that has left the screen, as the Esc case does.
    QList<std::shared_ptr<Selection>> shown;
    // In the order the highlighter made them; a test that expects no dim checks that this list
    // stayed empty.
    QStringList calls;
    void show(const QList<std::shared_ptr<Selection>>& s) override
    {
        shown = s;
        calls << QStringLiteral("show %1").arg(s.size());
    }
    void redraw(int i) override { calls << QStringLiteral("redraw %1").arg(i); }
    void orderOut(int i) override { calls << QStringLiteral("out %1").arg(i); }
    void close() override { calls << QStringLiteral("close"); }
};

// What a test changes before the rig starts. Designated initialisers must follow the order of
// declaration, so .finishOnKeys has to stand before .mode in the cases below.
struct Options {
    // This and the permissions are JSON fragments that scene() pastes unchecked into the desktop's
    // description, so each must be a complete JSON value.
    QString screens = QStringLiteral(R"([{"frame": [0, 0, 1440, 900]}])");
    QString permissions = QStringLiteral(R"({"accessibility": true, "screen": true, "input": true})");
    bool claude = false;
    bool finishOnKeys = false;
    HighlightMode mode = HighlightMode::area;
    // Answers both captureOn and captureAllowed in deps(), so the two cannot disagree in these
    // tests.
    bool captureOn = true;
    bool editionHasCapture = true;
    // Empty stores nothing and leaves the default chord, which differs from storing 0: that is an
    // empty chord, labelled "none".
    std::optional<qint64> trigger{}; // stored under "highlight.keys" before the start
};

// A highlighter wired to the simulated desktop, with everything it reports collected in lists and
// counters. Its callbacks hold this rig's address, so a rig must stay where it was built.
struct HighlightRig {
    PasteRig bridge;
    Panels panels;
    QStringList log;
    QList<QByteArray> pasted;
    // How often the highlighter asked for a permission check, and how often it asked for the
    // permission to be fixed.
    int checks = 0, fixes = 0;
    QString folder;
    Options options;
    // Declared last and so destroyed first, while the desktop, clock, panels and log it points at
    // still exist.
    std::unique_ptr<Highlighter> h;

    // The bridge is declared before the options and so is built first; that is why scene() is
    // static and reads the parameter, not the member, which holds nothing yet.
    explicit HighlightRig(Options o = {}) : bridge(scene(o)), options(o)
    {
        folder = bridge.dir.filePath(QStringLiteral("private"));
        // The settings are stored before the highlighter is built, so it finds them whether it
        // reads them on construction or later.
        Highlighter::modeSetting.set(*bridge.defaults, HighlightModes::rawValue(o.mode));
        Highlighter::finishOnKeysSetting.set(*bridge.defaults, o.finishOnKeys);
        if (o.trigger)
            Highlighter::triggerSetting.set(*bridge.defaults, *o.trigger);
        h = std::make_unique<Highlighter>(deps());
        h->install();
        // Drops the line install() wrote about the monitors, so a test's log starts with its own
        // first step. Tests of that line have to call install() again.
        log.clear();
    }
    // Builds the JSON the simulated desktop starts from: the screens and permissions of the
    // options, and either no app or one Claude window in front, whose pid 4101 a later test uses
    // to read its text box.
    static QByteArray scene(const Options& o)
    {
        const QString apps = o.claude ? QStringLiteral(R"([{"template": "claude", "pid": 4101, "front": true,
                                                            "options": {"landing": 0.05, "pictureLanding": 0.2}}])")
                                      : QStringLiteral("[]");
        // The three-string arg() fills the places in one pass, so nothing inside an inserted
        // fragment is taken for a place itself.
        return QStringLiteral(R"({"screens": %1, "permissions": %2, "apps": %3})")
            .arg(o.screens, o.permissions, apps)
            .toUtf8();
    }
    // Makes a fresh set of dependencies on each call. A test that needs another route or folder
    // destroys h, changes its copy of this set and builds a new highlighter from it. Only the
    // paste route is filled in; the enhancer and the ask panel are left out until a test adds
    // them.
    Highlighter::Deps deps()
    {
        Highlighter::Deps d;
        d.desktop = bridge.desktop.get();
        d.defaults = bridge.defaults.get();
        // Clock and scheduler are the bridge's, so the tests move time with "wait" steps. That
        // makes a limit of 80 ms testable to the millisecond, and a capture logs "in 0ms".
        d.clock = &bridge.clock;
        d.scheduler = &bridge.scheduler;
        d.panels = &panels;
        d.log = [this](const QString& l) { log << l; };
        d.captureOn = [this] { return options.captureOn; };
        d.editionHasCapture = [this] { return options.editionHasCapture; };
        d.captureAllowed = [this] { return options.captureOn; };
        d.permissionName = [] { return QStringLiteral("Accessibility"); };
        d.appName = QStringLiteral("Zephle");
        d.checkPermissions = [this] { ++checks; };
        d.fixPermissions = [this] { ++fixes; };
        d.captureFolder = [this]() -> std::optional<QString> {
            // An empty result tells the highlighter there is nowhere private to put the picture,
            // and it then captures nothing.
            if (!foundation::ensurePrivateFolder(folder))
                return std::nullopt;
            return folder;
        };
        d.routes.paste = [this](const QByteArray& png) { pasted << png; };
        return d;
    }

    // One step of the user: "flags C0000", "key 53", "button", "wait 100" (ms), and mouse
    // steps "down|move|up x y" on the first panel, "down1 …" on the second.
    void step(const QString& s)
    {
        const QStringList w = s.split(u' ');
        const QString& what = w[0];
        if (what == QLatin1String("flags"))
            bridge.sim->flags(w[1].toULongLong(nullptr, 16));
        else if (what == QLatin1String("key"))
            bridge.sim->key(w[1].toInt());
        else if (what == QLatin1String("button"))
            h->beginFromButton();
        else if (what == QLatin1String("wait"))
            bridge.scheduler.advance(w[1].toLongLong());
        else {
            // A digit at the end of the word picks the panel, so "down1" is panel 1 and a plain
            // "down" is panel 0. Only the last character is read.
            const int panel = what.back().isDigit() ? what.back().digitValue() : 0;
            const QString kind = what.back().isDigit() ? what.chopped(1) : what;
            // Guards the index below when no dim was shown. A failed ASSERT returns from step()
            // alone, so run() still carries on with the steps that follow.
            ASSERT_LT(panel, panels.shown.size()) << qPrintable(s);
            Selection& sel = *panels.shown[panel];
            // In the panel's own points, not global ones: on the second screen, "100 100" is
            // measured from that screen's corner.
            const QPointF p(w[1].toDouble(), w[2].toDouble());
            if (kind == QLatin1String("down"))
                sel.press(p);
            else if (kind == QLatin1String("move"))
                sel.drag(p);
            else
                sel.release(p);
        }
    }
    void run(const QStringList& steps)
    {
        for (const QString& s : steps)
            step(s);
    }
    // The log without the "flags" lines, byte counts written "bytes=N".
    QStringList story() const
    {
        // For the tests that care about what happened and not about each change of the keys; the
        // flags lines have a test of their own.
        QStringList out;
        // Matches only counts above zero, so the "bytes=0" of a failed capture stays as it is and
        // cannot pass for a picture.
        static const QRegularExpression bytes(QStringLiteral("bytes=[1-9][0-9]*"));
        // Taken by value because replace() edits the string in place, and the log itself must not
        // change.
        for (QString l : log)
            if (!l.startsWith(QLatin1String("flags ")))
                out << l.replace(bytes, QStringLiteral("bytes=N"));
        return out;
    }
    // Counts the captures the simulated desktop carried out, apart from what the highlighter
    // logged or routed.
    int captures() const { return bridge.count(QStringLiteral("capture")); }
};

// Compared as one text, because googletest shows two differing multi-line strings as a
// line-by-line diff.
std::string joined(const QStringList& l) { return l.join(u'\n').toStdString(); }

} // namespace

// Each case plays its steps on a new rig and compares the whole story, so an extra line fails as
// surely as a missing one.
TEST(Highlighter, ChordsKeysAndButtonsAsTheLogTellsThem)
{
    const QString done = QStringLiteral("screencapture exit=0 bytes=N in 0ms");
    // Sizes in the stories follow from the steps. An area from 100,100 to 300,250 is 200x150. Ink
    // grows by 160 points on each side, so a stroke of 11 × 2 gives 11+320 by 2+320, "331x322",
    // and two strokes spanning 103 × 3 together give "423x323". The area cases need the full 80
    // ms, with nothing captured at 79, while the drawing cases have their capture within 60.
    const struct {
        const char* name;
        Options options;
        QStringList steps;
        QStringList story;
        // Stands for both the pictures pasted and the captures made, since each capture here ends
        // in one paste.
        int pasted;
    } cases[] = {
        {"the chord dims, letting go before a drag removes the dim",
         {},
         {"flags C0000", "flags 0"},
         {"dim on 1 screen(s), area, from keys", "dim off (dragging=false)"},
         0},
        {"Caps Lock and Function do not spoil the chord",
         {},
         {"flags 8D0000", "flags 0"},
         {"dim on 1 screen(s), area, from keys", "dim off (dragging=false)"},
         0},
        {"adding Shift counts as letting go",
         {},
         {"flags C0000", "flags E0000"},
         {"dim on 1 screen(s), area, from keys", "dim off (dragging=false)"},
         0},
        {"the chord again while dimmed starts nothing new",
         {},
         {"flags C0000", "down 100 100", "flags 40000", "flags C0000", "flags 0"},
         {"dim on 1 screen(s), area, from keys", "drag start (area)"},
         0},
        {"after a press the keys may go; the mouse-up captures",
         {},
         {"flags C0000", "down 100 100", "move 200 180", "flags 0", "move 300 250", "up 300 250", "wait 80"},
         {"dim on 1 screen(s), area, from keys", "drag start (area)", "drag done 200x150", "dim off (dragging=true)",
          done},
         1},
        {"the capture waits 80 ms for the dim to leave",
         {},
         {"flags C0000", "down 100 100", "up 300 250", "wait 79"},
         {"dim on 1 screen(s), area, from keys", "drag start (area)", "drag done 200x150", "dim off (dragging=true)"},
         0},
        {"a click without a drag",
         {},
         {"flags C0000", "down 100 100", "up 100 100"},
         {"dim on 1 screen(s), area, from keys", "drag start (area)", "drag too small, cancelled",
          "dim off (dragging=true)"},
         0},
        {"a click without a stroke",
         {.mode = HighlightMode::draw},
         {"flags C0000", "down 100 100", "up 100 100"},
         {"dim on 1 screen(s), draw, from keys", "drag start (draw)", "drag too small, cancelled",
          "dim off (dragging=true)"},
         0},
        {"an area 100 × 3 is too small",
         {},
         {"flags C0000", "down 100 100", "up 200 103"},
         {"dim on 1 screen(s), area, from keys", "drag start (area)", "drag too small, cancelled",
          "dim off (dragging=true)"},
         0},
        {"a pen stroke 11 × 2 is enough; the ink stays until the capture has ended",
         {.mode = HighlightMode::draw},
         {"flags C0000", "down 500 500", "move 511 502", "up 511 502", "wait 60"},
         {"dim on 1 screen(s), draw, from keys", "drag start (draw)", "drag done 331x322", "dim off (dragging=true)",
          done},
         1},
        {"finishing on the keys: the mouse-up captures nothing, two strokes make one",
         {.finishOnKeys = true, .mode = HighlightMode::draw},
         {"flags C0000", "down 500 500", "move 505 503", "up 505 503", "down 600 500", "move 603 502", "up 603 502",
          "wait 500", "flags 0", "wait 60"},
         {"dim on 1 screen(s), draw, from keys", "drag start (draw)", "drag start (draw)", "drag done 423x323",
          "dim off (dragging=true)", done},
         1},
        {"finishing on the keys with nothing usable drawn just removes the dim",
         {.finishOnKeys = true, .mode = HighlightMode::draw},
         {"flags C0000", "down 500 500", "up 500 500", "flags 0"},
         {"dim on 1 screen(s), draw, from keys", "drag start (draw)", "dim off (dragging=true)"},
         0},
        {"Esc during a drag cancels, and the following mouse-up does nothing",
         {},
         {"flags C0000", "down 100 100", "move 300 300", "key 53", "up 300 300", "wait 2000"},
         {"dim on 1 screen(s), area, from keys", "drag start (area)", "highlight cancelled with Esc",
          "dim off (dragging=true)"},
         0},
        {"another key before a drag removes the dim without a cancel",
         {},
         {"flags C0000", "key 0", "flags 0", "flags C0000", "down 100 100", "up 300 300", "wait 80"},
         {"dim on 1 screen(s), area, from keys", "dim off (dragging=false)", "dim on 1 screen(s), area, from keys",
          "drag start (area)", "drag done 200x200", "dim off (dragging=true)", done},
         1},
        {"another key during a drag changes nothing",
         {},
         {"flags C0000", "down 100 100", "key 0", "up 300 300", "wait 80"},
         {"dim on 1 screen(s), area, from keys", "drag start (area)", "drag done 200x200", "dim off (dragging=true)",
          done},
         1},
        {"from a button, keys let go and other keys leave the dim; a click ends it",
         {},
         {"button", "flags C0000", "flags 0", "key 0", "down 10 10", "up 10 10"},
         {"dim on 1 screen(s), area, from button", "drag start (area)", "drag too small, cancelled",
          "dim off (dragging=true)"},
         0},
        {"from a button, Esc cancels",
         {},
         {"button", "key 53"},
         {"dim on 1 screen(s), area, from button", "highlight cancelled with Esc", "dim off (dragging=false)"},
         0},
        {"a second button while dimmed starts nothing",
         {},
         {"button", "button"},
         {"dim on 1 screen(s), area, from button"},
         0},
        {"two screens are dimmed together",
         {.screens = QStringLiteral(R"([{"frame": [0, 0, 1440, 900]}, {"frame": [-1280, 100, 1280, 800]}])")},
         {"flags C0000", "down1 100 100", "up1 300 300", "wait 80"},
         {"dim on 2 screen(s), area, from keys", "drag start (area)", "drag done 200x200", "dim off (dragging=true)",
          done},
         1},
        {"with the capture feature off the chord starts nothing",
         {.captureOn = false},
         {"flags C0000", "flags 0", "button"},
         {"highlight: capture is turned off"},
         0},
    };
    for (const auto& c : cases) {
        HighlightRig r(c.options);
        r.run(c.steps);
        EXPECT_EQ(joined(r.story()), joined(c.story)) << c.name;
        EXPECT_EQ(r.pasted.size(), c.pasted) << c.name;
        // A cancelled drag must not even photograph the screen, which the paste count alone would
        // not show.
        EXPECT_EQ(r.captures(), c.pasted) << c.name;
    }
}

// A flags line is written when the keys share something with the chord or a panel is up, and the
// time of the last full chord is kept apart from whether a highlight may start.
TEST(Highlighter, TheFlagsLineFollowsTheKeysAndTheLastSeenChord)
{
    HighlightRig r;
    const qint64 t0 = r.bridge.clock.nowMs();
    // Command alone (100000) shares no key with Control+Option and leaves no line, while Control
    // alone does. The chord's own line still says panels=0 because it is written before the dim
    // goes up; the last one says panels=1 because the drag holds the dim after the keys are gone.
    r.run({"flags 100000", "flags 40000", "wait 500", "flags C0000", "down 10 10", "flags 0"});
    EXPECT_EQ(joined(r.log),
              joined({"flags ⌃ held=false panels=0 dragging=false", "flags ⌃⌥ held=true panels=0 dragging=false",
                      "dim on 1 screen(s), area, from keys", "drag start (area)",
                      "flags none held=false panels=1 dragging=true"}));
    // The full chord came after the 500 ms wait, and letting the keys go later does not clear the
    // time.
    EXPECT_EQ(r.h->keysSeenAt(), t0 + 500);
    // The chord is seen, and logged, while the highlighter is switched off too.
    r.h->setEnabled(false);
    // Moves the clock on so that the next chord gets a time of its own: 500 + 1000 makes the t0 +
    // 1500 checked at the end.
    r.step("wait 1000");
    // Ends the press left open above, so no panel is up when the keys move again; with one up,
    // "flags 0" would write a line too.
    r.step("up 10 10");
    r.log.clear();
    r.run({"flags C0000", "flags 0"});
    // Letting go of every key shares nothing with the chord: with nothing on screen, no line.
    EXPECT_EQ(joined(r.log), joined({"flags ⌃⌥ held=true panels=0 dragging=false"}));
    EXPECT_FALSE(r.h->showing());
    EXPECT_EQ(r.h->keysSeenAt(), t0 + 1500);
}

TEST(Highlighter, WithoutScreenRecordingTheChordAsksOnceAndTheButtonAsksForThePermission)
{
    HighlightRig r({.permissions = QStringLiteral(R"({"accessibility": true, "screen": false, "input": true})")});
    EXPECT_FALSE(r.h->canCapture());
    r.run({"flags C0000", "flags 0", "flags C0000", "flags 0"});
    EXPECT_FALSE(r.h->showing());
    // Each refused chord asks for a permission check, but only the first raises the alert, so
    // someone who keeps pressing the keys is not interrupted again and again.
    EXPECT_EQ(r.checks, 2);
    const QList<QJsonObject> alerts = r.bridge.effects(QStringLiteral("alert"));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].value(QStringLiteral("message")).toString(), "Screenshots need Screen Recording");
    r.step("button");
    EXPECT_FALSE(r.h->showing());
    // Still the one alert from the chord: the button goes straight to asking for the permission.
    EXPECT_EQ(r.bridge.effects(QStringLiteral("alert")).size(), 1);
    // The alert's last button ("Not Now") asked for nothing; the button asked once.
    EXPECT_EQ(r.fixes, 1);
    // Without the permission the screens are never dimmed, not even for a moment.
    EXPECT_TRUE(r.panels.calls.isEmpty());
}

TEST(Highlighter, WithoutSettingsPanesTheAlertNamesTheSessionAndAsksForNothing)
{
    // Linux without X11: no pane can grant the screen, so the alert says what can.
    HighlightRig r(
        {.permissions = QStringLiteral(R"({"accessibility": true, "screen": false, "input": true, "panes": false})")});
    r.run({"flags C0000", "flags 0"});
    const QList<QJsonObject> alerts = r.bridge.effects(QStringLiteral("alert"));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].value(QStringLiteral("message")).toString(), "Screenshots need an X11 session");
    ASSERT_EQ(r.bridge.sim->dialogs().shown().size(), 1);
    const platform::Alert& shown = r.bridge.sim->dialogs().shown().first().alert;
    // A single button, because there is no settings pane that a second one could open.
    EXPECT_EQ(shown.buttons, QStringList{"OK"});
    const QString informative = shown.informative;
    EXPECT_TRUE(informative.contains("Log in to an X11 session")) << informative.toStdString();
    EXPECT_FALSE(informative.contains("System Settings")) << informative.toStdString();
    EXPECT_EQ(r.fixes, 0) << "nothing to open";
}

// Screen rectangles count y upwards from the primary screen's bottom, while the capture's argument
// counts it downwards from that screen's top, so y becomes the primary's height less the
// rectangle's upper edge.
TEST(Highlighter, TheCaptureRectangleIsMeasuredFromThePrimaryScreensTopEdge)
{
    const auto screen = [](double x, double y, double w, double h) {
        platform::ScreenInfo s;
        s.frame = {x, y, w, h};
        return s;
    };
    // The left screen is 800 high, not 900, so a flip that used a screen's own height would give a
    // different y.
    const QList<platform::ScreenInfo> two{screen(0, 0, 1440, 900), screen(-1280, 0, 1280, 800)};
    // On the primary screen, 900 - (600 + 150) = 150. On the left one, 900 - (100.2 + 199.9) =
    // 599.9, which is cut to 599; -1180.7 becomes -1180, so fractions are dropped towards zero and
    // not rounded down. Above the primary, 900 - (1000 + 40) = -140. Without screens the height
    // counts as 0, hence -60.
    const struct {
        const char* name;
        QList<platform::ScreenInfo> screens;
        NsRect rect;
        QString geometry;
    } cases[] = {
        {"on the primary screen", two, {100, 600, 200, 150}, "100,150,200,150"},
        {"on a screen to the left", two, {-1180.7, 100.2, 200.9, 199.9}, "-1180,599,200,199"},
        {"on a screen above",
         {screen(0, 0, 1440, 900), screen(0, 900, 1440, 900)},
         {10, 1000, 50, 40},
         "10,-140,50,40"},
        {"without screens", {}, {10, 20, 30, 40}, "10,-60,30,40"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Highlighter::geometryArgument(Highlighter::captureArea(c.rect, c.screens)), c.geometry) << c.name;
}

TEST(Highlighter, KeysLabelsNameTheTableOrDescribeTheMask)
{
    // The signs come in the fixed order ⌃⌥⇧⌘ whatever the mask: 1E0000 is 40000 + 80000 + 20000 +
    // 100000. Zero is a real choice and reads "none", while a negative value is no mask and falls
    // back to the default chord.
    const struct {
        qint64 stored;
        QString label;
    } cases[] = {{0xC0000, "⌃⌥"},    {0x60000, "⌃⇧"}, {0x180000, "⌥⌘"}, {0x1C0000, "⌃⌥⌘"},
                 {0x1E0000, "⌃⌥⇧⌘"}, {0, "none"},     {-5, "⌃⌥"}};
    // The value goes through the stored setting and not setTrigger(), so this covers what a start
    // makes of it.
    for (const auto& c : cases)
        EXPECT_EQ(HighlightRig({.trigger = c.stored}).h->keysLabel(), c.label) << c.stored;
}

TEST(Highlighter, AnEmptyChordNeverStartsAHighlight)
{
    HighlightRig r;
    r.h->setTrigger(0);
    // Letting go of Control leaves a mask of 0, which equals the empty chord exactly; a plain
    // comparison would dim the screens each time the keys are released.
    r.run({"flags 40000", "flags 0"});
    EXPECT_FALSE(r.h->showing());
    EXPECT_TRUE(r.panels.calls.isEmpty());
}

TEST(Highlighter, InstallingTwiceLeavesFourMonitorsAndTheLineSaysWhetherTheyAreIn)
{
    {
        // The rig has installed once already, so the two calls below are the second and third.
        HighlightRig r;
        r.h->install();
        r.h->install();
        EXPECT_TRUE(r.h->monitorsInstalled());
        EXPECT_EQ(r.log, QStringList({"screenshot keys: monitor in (Accessibility on)",
                                      "screenshot keys: monitor in (Accessibility on)"}));
        r.log.clear();
        // One flags line per change: no monitor was left behind twice.
        r.step("flags 40000");
        EXPECT_EQ(r.log.size(), 1);
    }
    {
        HighlightRig r({.permissions = QStringLiteral(R"({"accessibility": false, "screen": true, "input": false})")});
        r.h->install();
        EXPECT_FALSE(r.h->monitorsInstalled());
        // One line for the one call made here, as the rig cleared the line from its own start.
        EXPECT_EQ(r.log, QStringList{"screenshot keys: monitor not in (Accessibility off)"});
    }
    {
        HighlightRig r({.editionHasCapture = false});
        r.h->install();
        EXPECT_FALSE(r.h->monitorsInstalled());
        // An edition without the capture says nothing about monitors at all, unlike a missing
        // permission, which is logged.
        EXPECT_TRUE(r.log.isEmpty());
        r.step("flags C0000");
        EXPECT_FALSE(r.h->showing());
    }
}

TEST(Highlighter, ThePictureIsPrivateWhileItExistsAndGoneAfterEveryCapture)
{
    HighlightRig r;
    QStringList seen;
    // Destroyed before its successor is built, so two highlighters never share this desktop and
    // these panels.
    r.h.reset();
    auto d = r.deps();
    // The checks run inside the route because the file exists only while the picture is being
    // handed over. A failed ASSERT leaves just this lambda; "seen" then stays empty, and the count
    // after the run fails the test.
    d.routes.paste = [&](const QByteArray& png) {
        struct stat folder {};
        ASSERT_EQ(::stat(QFile::encodeName(r.folder).constData(), &folder), 0);
        // The mask 07777 takes in the set-id and sticky bits too, so the folder must have the
        // owner's three rights and nothing else.
        EXPECT_EQ(folder.st_mode & 07777, 0700u);
        const QStringList files = QDir(r.folder).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        // The 36 characters are a UUID without braces, 32 capital hex digits and 4 hyphens, so
        // each picture gets its own name.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^zephle-[0-9A-F-]{36}\\.png$")).match(files[0]).hasMatch())
            << qPrintable(files[0]);
        struct stat file {};
        ASSERT_EQ(::stat(QFile::encodeName(QDir(r.folder).filePath(files[0])).constData(), &file), 0);
        EXPECT_EQ(file.st_mode & 07777, 0600u);
        EXPECT_FALSE(QImage::fromData(png).isNull());
        seen << files[0];
    };
    r.h = std::make_unique<Highlighter>(d);
    r.h->install();
    r.run({"flags C0000", "down 100 100", "up 300 300", "wait 80"});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(QDir(r.folder).entryList(QDir::Files).isEmpty());

    // Refused between the drag and the capture: no picture, nothing routed, no file left.
    r.log.clear();
    // Starts with "flags 0" because the first run left the chord held, and it has to be let go
    // before it can start again.
    r.run({"flags 0", "flags C0000", "down 100 100", "up 300 300"});
    // Withdrawn after the mouse-up but before the 80 ms are over: the check at the start of the
    // highlight has passed, and it is the capture itself that fails.
    r.bridge.sim->grant(platform::sim::Permission::screen, false);
    r.step("wait 80");
    EXPECT_EQ(seen.size(), 1);
    EXPECT_TRUE(r.log.contains("screencapture exit=1 bytes=0 in 0ms")) << joined(r.log);
    EXPECT_TRUE(QDir(r.folder).entryList(QDir::Files).isEmpty());
}

TEST(Highlighter, WithoutAPrivateFolderNothingIsCaptured)
{
    HighlightRig r;
    r.h.reset();
    auto d = r.deps();
    // Stands for a folder that could not be made or kept private.
    d.captureFolder = [] { return std::optional<QString>(); };
    r.h = std::make_unique<Highlighter>(d);
    r.h->install();
    r.run({"flags C0000", "down 100 100", "up 300 300", "wait 80"});
    // The highlighter gives up before it asks the desktop for a picture, so the screen's contents
    // never reach a less private place.
    EXPECT_EQ(r.captures(), 0);
    EXPECT_TRUE(r.pasted.isEmpty());
    EXPECT_TRUE(r.log.contains("screencapture failed to start: no private folder for the picture")) << joined(r.log);
}

TEST(Highlighter, ThePictureGoesToTheEnhancerTheAskPanelOrThePasteRoute)
{
    // The order of the choice: an open enhancer wins even when both ask switches are on; next
    // comes the ask panel, which needs both switches and a route; whatever is left is pasted.
    const struct {
        const char* name;
        bool enhancerOpen;
        bool circleAsk;
        bool askAfterCapture;
        bool askPanel;
        const char* went;
    } cases[] = {
        {"the open enhancer takes it", true, true, true, true, "enhancer"},
        {"asking needs both switches", false, true, false, true, "paste"},
        {"asking needs the labs switch", false, false, true, true, "paste"},
        {"both switches open the ask panel", false, true, true, true, "ask"},
        {"without the ask panel it is pasted", false, true, true, false, "paste"},
        {"a closed enhancer passes it on", false, false, false, true, "paste"},
    };
    for (const auto& c : cases) {
        HighlightRig r;
        r.h.reset();
        QStringList went;
        std::optional<NsRect> under;
        auto d = r.deps();
        // The result says whether the enhancer took the picture; false hands it on to the next
        // route.
        d.routes.enhancer = [&](const QByteArray&) {
            if (c.enhancerOpen)
                went << "enhancer";
            return c.enhancerOpen;
        };
        // Leaving the route empty is how the highlighter learns that there is no ask panel.
        if (c.askPanel)
            d.routes.ask = [&](const QByteArray&, const NsRect& rect, bool listen) {
                // A highlight from the keys must open the panel without listening, so "ask
                // listening" would fail the comparison.
                went << (listen ? "ask listening" : "ask");
                under = rect;
            };
        d.routes.paste = [&](const QByteArray&) { went << "paste"; };
        // One switch is a stored setting and the other is set on the highlighter itself, so they
        // are set at different points: this one before it is built, the other after.
        Highlighter::circleAskSetting.set(*r.bridge.defaults, c.circleAsk);
        r.h = std::make_unique<Highlighter>(d);
        r.h->setAskAfterCapture(c.askAfterCapture);
        r.h->install();
        r.run({"flags C0000", "down 100 100", "up 300 250", "wait 80"});
        // A list with exactly one entry, so a picture that went two ways fails as well.
        EXPECT_EQ(went, QStringList{c.went}) << c.name;
        if (QString(c.went) == QLatin1String("ask")) {
            // The ask panel gets the selection in global screen points with y upwards, not the
            // capture's flipped rectangle, whose y would be 900 - (100 + 150) = 650.
            EXPECT_EQ(under, (NsRect{100, 100, 200, 150})) << c.name;
        }
    }
}

TEST(Highlighter, AWholeHighlightLandsInClaudeWithItsLabel)
{
    HighlightRig r({.claude = true});
    OtherApp other(r.bridge.desktop->workspace(), r.bridge.desktop->windowList());
    Paster paster(r.bridge.deps, &other);
    r.h.reset();
    auto d = r.deps();
    d.routes.paste = [&](const QByteArray& png) { paster.pasteImageIntoClaude(png); };
    // Hands the paster the start time that the highlighter reports, or clears it when the value is
    // empty.
    d.setStartedAt = [&](std::optional<qint64> ms) { paster.setStartedAt(ms); };
    r.h = std::make_unique<Highlighter>(d);
    r.h->install();
    // The 3000 ms cover the 80 before the capture and the paste that follows, with the picture's
    // slower landing in the app.
    r.run({"flags C0000", "down 100 100", "move 200 200", "up 300 300", "flags 0", "wait 3000"});
    int landed = 0;
    // The label lands as well as the picture, so only landings of the kind "picture" are counted.
    for (const QJsonObject& e : r.bridge.effects(QStringLiteral("landed")))
        landed += e.value(QStringLiteral("kind")).toString() == QLatin1String("picture");
    EXPECT_EQ(landed, 1);
    EXPECT_TRUE(r.bridge.boxText(4101).contains(QStringLiteral("🖼 1"))) << qPrintable(r.bridge.boxText(4101));
    // This line is in the paster's log, kept by the bridge, not in the rig's log of the
    // highlighter.
    EXPECT_EQ(r.bridge.logStarting("label + image pasted ").size(), 1) << joined(r.bridge.log);
    EXPECT_TRUE(QDir(r.folder).entryList(QDir::Files).isEmpty());
}

// Where no app may watch the keys (Wayland), the desktop's own shortcut stands for the chord:
// its press dims the screens as holding the chord does, its release lets go; without such a
// shortcut the monitors stay out.
TEST(Highlighter, OnWaylandTheDesktopsShortcutIsTheChord)
{
    // The input permission is off in both halves; only the %1, whether the desktop offers
    // shortcuts, differs between them.
    const QString wayland = QStringLiteral(
        R"({"accessibility": true, "screen": true, "input": false, "wayland": true, "shortcuts": %1})");
    {
        HighlightRig r({.permissions = wayland.arg(QStringLiteral("true"))});
        EXPECT_TRUE(r.h->monitorsInstalled());
        // The label shows the shortcut asked of the desktop, because the stored modifier mask is
        // not what starts a highlight here.
        EXPECT_EQ(r.h->keysLabel(), Highlighter::hotkeyTrigger);
        platform::sim::SimHotkeys& keys = r.bridge.sim->shortcuts();
        keys.press(Highlighter::hotkeyId);
        EXPECT_TRUE(r.h->showing());
        // The press counts as seeing the chord, as the full set of modifier keys does elsewhere.
        EXPECT_TRUE(r.h->keysSeenAt().has_value());
        keys.release(Highlighter::hotkeyId);
        EXPECT_FALSE(r.h->showing());
        // Another shortcut of the app's is not the highlight's.
        keys.bind({{QStringLiteral("talk"), QStringLiteral("Hold to talk"), {}}});
        // Shortcuts of the whole app arrive through the same object, so the highlighter has to
        // compare the id before it dims.
        keys.press(QStringLiteral("talk"));
        EXPECT_FALSE(r.h->showing());
    }
    {
        HighlightRig r({.permissions = wayland.arg(QStringLiteral("false"))});
        EXPECT_FALSE(r.h->monitorsInstalled());
        // Called again only to get the line, since the rig cleared the one from its start.
        r.h->install();
        // Accessibility is on and still the monitors are out: the line reports that permission's
        // state, which is not the reason here.
        EXPECT_EQ(r.log, QStringList{"screenshot keys: monitor not in (Accessibility on)"});
        // With no shortcut to name, the label goes back to the default chord.
        EXPECT_EQ(r.h->keysLabel(), QStringLiteral("⌃⌥"));
    }
}

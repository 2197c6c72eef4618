// The float and order checks on an overlay over the simulated desktop, with real windows of
// this application standing where the Enhance and settings windows will be.
#include "gui/dock/overlay_rig.h"

#include "base/dock/checks/overlay_checks.h"
#include "platform/windows.h"

#include <QWidget>

namespace {
// Gathers what a check prints so a test can read it back, and gives the check its way to wait: the
// Io pairs a sink that appends to lines with a wait that advances the rig, so the check's pauses
// run on the rig's time.
struct Printed {
    QStringList lines;
    OverlayChecks::Io io(OverlayRig& rig)
    {
        // The sink keeps this object's address and the wait keeps the rig by reference, so both
        // must stay in place until the check returns.
        return {[this](const QString& l) { lines << l; }, [&rig](qint64 ms) { rig.advance(ms); }};
    }
    QString text() const { return lines.join('\n'); }
    // Only lines that begin with "FAIL " count. PASS, NOTE and SKIP lines don't, nor does a
    // closing "2 failed".
    qsizetype failures() const { return lines.filter(QRegularExpression("^FAIL ")).size(); }
};

// The settings compared before and after a check. A key missing from this list could be left
// changed without a test noticing.
const QStringList touched{"overlayAnchor", "dock.anchor", "dock.expanded",
                          "overlay.icon",  "overlay.pin", "overlay.pinOffset"};

QVariantMap snapshot(const platform::Defaults& d)
{
    QVariantMap out;
    // An unset key gets no entry, so a check that leaves a value where none was makes the maps
    // differ, just as a changed value does.
    for (const QString& key : touched)
        if (const auto v = d.object(key))
            out.insert(key, *v);
    return out;
}
} // namespace

TEST(FloatCheck, PassesOnASoundOverlayAndPutsTheSettingsBack)
{
    // The anchor and the pin offset start with values of their own, so putting them back can be
    // told from merely clearing them.
    OverlayRig rig(QJsonArray{40, 75, 1000, 700}, {{"overlayAnchor", QStringLiteral("{1300, 700}")},
                                                   {"overlay.pinOffset", QStringLiteral("{42, -10}")}});
    Overlay& o = rig.make();
    rig.sim->activateSelf();
    rig.lastOther = rig.sim->app(OverlayRig::claudePid)->running();
    // Taken after the overlay is made, so anything it stores while starting up belongs to the
    // state to be restored.
    const QVariantMap before = snapshot(*rig.defaults);
    Printed out;
    const int status = OverlayChecks::floatCheck(o, out.io(rig));
    EXPECT_EQ(status, 0) << out.text().toStdString();
    EXPECT_EQ(out.lines.last(), "all passed") << out.text().toStdString();
    EXPECT_EQ(out.failures(), 0);
    EXPECT_TRUE(out.lines.contains("PASS its place is kept from then on"));
    EXPECT_TRUE(out.text().contains("NOTE a click on the dock asked for focus")) << "the click takes no focus";
    EXPECT_EQ(snapshot(*rig.defaults), before);
    EXPECT_TRUE(o.iconOn());
    EXPECT_FALSE(o.expanded());
    EXPECT_EQ(o.iconAnchor(), (platform::NsPoint{1300, 700}));
}

TEST(FloatCheck, AFailureEndsWithStatusOneAndTheSettingsStillComeBack)
{
    // The icon switched off: the closed dock shows no icon, which the check reports.
    OverlayRig rig(QJsonArray{40, 75, 1000, 700}, {{"overlay.icon", false}, {"dock.expanded", false}});
    Overlay& o = rig.make();
    const QVariantMap before = snapshot(*rig.defaults);
    Printed out;
    const int status = OverlayChecks::floatCheck(o, out.io(rig));
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(out.lines.first().startsWith("FAIL closed: icon shown, dock hidden")) << out.text().toStdString();
    // The closing count is held against the FAIL lines themselves, so the test doesn't depend on
    // how many later steps also fail without the icon.
    EXPECT_EQ(out.lines.last(), QStringLiteral("%1 failed").arg(out.failures()));
    EXPECT_EQ(snapshot(*rig.defaults), before);
}

TEST(FloatCheck, WithoutPanelsNothingIsChecked)
{
    OverlayRig rig;
    // Built directly instead of through rig.make(), which leaves it without panels. The check must
    // then stop at its first line, before it stores an anchor.
    Overlay o(rig.deps(), false);
    Printed out;
    EXPECT_EQ(OverlayChecks::floatCheck(o, out.io(rig)), 1);
    EXPECT_EQ(out.lines, QStringList{"FAIL no panels"});
    EXPECT_FALSE(rig.defaults->object("dock.anchor"));
}

namespace {
// Stand-ins for the Enhance and settings windows: real titled windows of this process, opened
// the way their owners open them (brought forward and made key).
struct Windows {
    OverlayRig& rig;
    QWidget enhance, settings;
    explicit Windows(OverlayRig& r) : rig(r)
    {
        enhance.setWindowTitle("Enhance");
        settings.setWindowTitle("Settings");
    }
    void open(QWidget& w, int ownLevel)
    {
        // The window is shown first because windowHandle() is null until Qt has created the native
        // window, and each later step needs that handle.
        w.resize(400, 300);
        w.show();
        platform::OwnWindows& own = rig.desktop->ownWindows();
        if (ownLevel != platform::WindowLevel::normal)
            own.setLevel(w.windowHandle(), ownLevel);
        own.orderFrontRegardless(w.windowHandle());
        // The overlay is told directly that this window became key.
        rig.overlay->became(w.windowHandle());
    }
    OverlayChecks::Windows hooks(bool withSettings)
    {
        OverlayChecks::Windows h;
        // The enhancer floats by its own choice; settings is an ordinary window.
        h.openEnhance = [this] { open(enhance, platform::WindowLevel::floating); };
        // Without settings the hook stays an empty function, which the check has to cope with.
        if (withSettings)
            h.openSettings = [this] { open(settings, platform::WindowLevel::normal); };
        // Hides both windows whichever was opened; hiding one that was never shown does nothing.
        h.close = [this] {
            enhance.hide();
            settings.hide();
        };
        return h;
    }
};
} // namespace

TEST(OrderCheck, TheDockAgainstOurWindowsAndClaudes)
{
    OverlayRig rig;
    Overlay& o = rig.make();
    rig.sim->activateSelf();
    Windows windows(rig);
    Printed out;
    const int status = OverlayChecks::orderCheck(o, out.io(rig), windows.hooks(true));
    EXPECT_EQ(status, 0) << out.text().toStdString();
    EXPECT_EQ(out.lines.last(), "all passed");
    EXPECT_TRUE(out.lines.contains("PASS a click on the dock: the dock above Enhance  ()"));
    EXPECT_TRUE(out.lines.contains("PASS Claude in front: Settings an ordinary window again  (front Claude, Settings "
                                   "level 0)"))
        << out.text().toStdString();
    EXPECT_TRUE(out.lines.contains("PASS the dock above Claude's window  ()"));
    // Enhance was shown during the check, so finding it hidden proves the close hook ran.
    EXPECT_FALSE(windows.enhance.isVisible());
}

TEST(OrderCheck, MissingWindowsAndAMissingClaude)
{
    // A missing window of ours is a failure with status 1, while a missing Claude is only skipped
    // and leaves status 0. Without settings two steps fail, the opening and the level, which reads
    // -1 instead of 0, hence "2 failed".
    const struct {
        const char* name;
        bool claude, enhance, settings;
        int status;
        QStringList expected; // lines that must be there
    } cases[] = {
        {"no Enhance window", true, false, false, 1, {"FAIL no Enhance window"}},
        {"no settings window",
         true,
         true,
         false,
         1,
         {"FAIL Settings opens  ()",
          "FAIL Claude in front: Settings an ordinary window again  (front Claude, Settings level -1)", "2 failed"}},
        {"Claude not running", false, true, true, 0, {"SKIP Claude isn't running", "all passed"}},
    };
    for (const auto& c : cases) {
        // No frame means no Claude on the desktop. The dock is stored as closed, so the last
        // expectation wants false written there, not the key removed.
        OverlayRig rig(c.claude ? std::optional(QJsonArray{40, 75, 1000, 700}) : std::nullopt,
                       {{"dock.expanded", false}});
        Overlay& o = rig.make();
        rig.sim->activateSelf();
        Windows windows(rig);
        OverlayChecks::Windows hooks = windows.hooks(c.settings);
        if (!c.enhance)
            hooks.openEnhance = {};
        Printed out;
        EXPECT_EQ(OverlayChecks::orderCheck(o, out.io(rig), hooks), c.status) << c.name << '\n'
                                                                              << out.text().toStdString();
        for (const QString& line : c.expected)
            EXPECT_TRUE(out.lines.contains(line)) << c.name << ": " << line.toStdString() << '\n'
                                                  << out.text().toStdString();
        // A dock the check opened is closed again.
        EXPECT_FALSE(o.expanded()) << c.name;
        EXPECT_EQ(rig.defaults->object("dock.expanded"), QVariant(false)) << c.name;
    }
}

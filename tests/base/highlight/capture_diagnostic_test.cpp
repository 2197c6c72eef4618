// The capture diagnostic: its live rows, the single refresh timer, and the six-line report.
#include "base/highlight/capture_diagnostic.h"
#include "platform/privacy.h"
#include "support/paste_rig.h"

namespace {
// Connects the diagnostic to a simulated desktop and scheduler and to plain fields that a test can
// change at will. The permissions are read at a refresh and then kept, while the monitor flag, the
// last time the keys were seen and the permission's name are asked for each time text is made.
struct Diag {
    PasteRig rig;
    bool installed = false;
    std::optional<qint64> seen;
    int checks = 0, installs = 0;
    QString name = QStringLiteral("Accessibility");
    // Linux's command for the desktop's accessibility switch; none on the Mac.
    std::optional<QString> linuxCommand;
    // Declared last because its dependencies point into the rig and their callbacks read the
    // fields above; it is built after them and destroyed before them.
    CaptureDiagnostic d;

    // The permissions are a JSON object placed inside the rig's settings. An empty version is
    // passed on as such and leads to the question mark in the report.
    explicit Diag(const char* permissions, std::optional<QString> version = QStringLiteral("2.4.1"))
        : rig(QStringLiteral(R"({"permissions": %1})").arg(QLatin1String(permissions)).toUtf8()), d(deps(version))
    {
    }
    CaptureDiagnostic::Deps deps(std::optional<QString> version)
    {
        // The callbacks capture this object, so a Diag must not be copied or moved once it is
        // built.
        CaptureDiagnostic::Deps x;
        x.privacy = &rig.desktop->privacy();
        x.scheduler = &rig.scheduler;
        x.highlighter.monitorsInstalled = [this] { return installed; };
        x.highlighter.keysLabel = [] { return QStringLiteral("⌃⌥"); };
        x.highlighter.keysSeenAt = [this] { return seen; };
        // Only counts the call and leaves the installed flag alone; a test that wants the monitor
        // shown as installed sets the flag itself.
        x.highlighter.install = [this] { ++installs; };
        x.checkPermissions = [this] { ++checks; };
        x.permissionName = [this] { return name; };
        x.appName = QStringLiteral("Zephle");
        x.version = version;
        x.osVersion = QStringLiteral("14.5");
        // Prints the raw milliseconds, so 1234 gives "at 1234" whatever the time zone or locale of
        // the machine.
        x.timeOfDay = [](qint64 ms) { return QStringLiteral("at %1").arg(ms); };
        // Asked at the time of use, so a test can set the command after building the object. With
        // a command present the rows, help and report speak of Linux, without one of the Mac.
        x.trustCommand = [this] { return linuxCommand; };
        return x;
    }
    // Joins title, caption and state into one string per row, so that a single comparison covers
    // the order and number of rows as well as their words.
    QStringList rows() const
    {
        QStringList out;
        for (const auto& r : d.rows())
            out << r.title + " | " + r.caption + " | " + (r.on ? "✓" : "Off");
        return out;
    }
};
} // namespace

TEST(CaptureDiagnostic, RowsAndReportShowWhatWasLastRead)
{
    Diag x(R"({"accessibility": true, "screen": false, "input": true})");
    // Nothing is read before the first refresh.
    EXPECT_EQ(x.d.text().split(u'\n').mid(1, 3),
              QStringList({"Accessibility (AXIsProcessTrusted): false",
                           "Screen Recording (CGPreflightScreenCaptureAccess): false",
                           "Input Monitoring (CGPreflightListenEventAccess): false"}));
    // One refresh asks for the permission check once and stores the results; until then all three
    // count as off, even those the desktop has granted.
    x.d.refresh();
    EXPECT_EQ(x.checks, 1);
    EXPECT_EQ(x.rows(), QStringList({"Accessibility | Needed for the keys and pasting into Claude | ✓",
                                     "Screen Recording | Needed to capture | Off",
                                     "Input Monitoring | Some Macs need it for the keys too | ✓",
                                     "Key monitor | Added when Accessibility is on | Off"}));
    EXPECT_EQ(x.d.lastSeenLabel(), "Last ⌃⌥ seen");
    EXPECT_EQ(x.d.lastSeenValue(), "never");
    EXPECT_EQ(x.d.text(), "Zephle 2.4.1 · macOS 14.5\n"
                          "Accessibility (AXIsProcessTrusted): true\n"
                          "Screen Recording (CGPreflightScreenCaptureAccess): false\n"
                          "Input Monitoring (CGPreflightListenEventAccess): true\n"
                          "Key monitor installed: false\n"
                          "Last ⌃⌥ seen: never");
    // No refresh follows these three changes, yet the next report shows them all. Only the
    // permission values wait for a refresh.
    x.installed = true;
    x.seen = 1234;
    x.name = QStringLiteral("Device Control and Data Access");
    // Skips the heading and the three permission lines, which leaves the last two of the six.
    EXPECT_EQ(x.d.text().split(u'\n').mid(4), QStringList({"Key monitor installed: true", "Last ⌃⌥ seen: at 1234"}));
    EXPECT_TRUE(
        x.d.text().startsWith("Zephle 2.4.1 · macOS 14.5\nDevice Control and Data Access (AXIsProcessTrusted)"));
    EXPECT_EQ(x.d.settingsTitle(), "Open Device Control and Data Access settings…");
    EXPECT_EQ(x.d.reopenTitle(), "Reopen Zephle");
    EXPECT_TRUE(x.d.help().startsWith("Live, every second. Hold ⌃⌥ anywhere and “Last seen” changes. If Device "
                                      "Control and Data Access shows Off"));
    EXPECT_TRUE(x.d.help().endsWith("select Zephle, remove it with the minus button, reopen Zephle, then turn it on "
                                    "again."));
}

TEST(CaptureDiagnostic, OnLinuxItSpeaksOfTheDesktopsSwitchAndX11)
{
    Diag x(R"({"accessibility": false, "screen": true, "input": true})", QStringLiteral("0.1.0"));
    // This is what turns the wording to Linux; the system version stays "14.5", and the heading
    // below reads "Linux 14.5". The row for Input Monitoring is gone, so three rows remain instead
    // of four.
    x.linuxCommand = "gsettings set org.gnome.desktop.interface toolkit-accessibility true";
    x.d.refresh();
    EXPECT_EQ(x.rows(),
              QStringList({"Desktop accessibility | One switch for every app; pasting into Claude needs it | Off",
                           "Screen | X11 lets every app read the screen | ✓",
                           "Key monitor | Added when the desktop's accessibility is on | Off"}));
    EXPECT_EQ(x.d.help(), "Live, every second. Hold ⌃⌥ anywhere and “Last seen” changes. X11 lets every app read the "
                          "screen and the keys; pasting into Claude also needs the desktop's accessibility, one switch "
                          "for every app. Turn it on with “gsettings set org.gnome.desktop.interface "
                          "toolkit-accessibility true” in a terminal, then reopen Zephle.");
    EXPECT_EQ(x.d.settingsTitle(), "Copy Command");
    EXPECT_TRUE(x.d.text().startsWith("Zephle 0.1.0 · Linux 14.5\n")) << x.d.text().toStdString();
    // Searches the help, the report and the rows for words that make sense only on a Mac. The
    // search is case-sensitive, so "Mac" would not find "macOS"; the check of the heading above
    // covers that.
    for (const QString& said : {x.d.help(), x.d.text(), x.rows().join('\n')})
        for (const char* mac : {"Mac", "System Settings", "minus button", "Input Monitoring", "AXIsProcessTrusted"})
            EXPECT_FALSE(said.contains(mac)) << mac << ": " << said.toStdString();
}

TEST(CaptureDiagnostic, AReportWithoutAVersionSaysQuestionMark)
{
    Diag x(R"({})", std::nullopt);
    EXPECT_TRUE(x.d.text().startsWith("Zephle ? · macOS 14.5\n"));
}

TEST(CaptureDiagnostic, OneTimerRefreshesEverySecondWhileShown)
{
    Diag x(R"({"accessibility": true, "screen": true, "input": true})");
    x.d.start();
    // Each start refreshes at once, which makes two checks, but the second must not add another
    // timer. Three seconds later there are 2 + 3 = 5 checks; two timers would have made it 8.
    x.d.start();
    EXPECT_EQ(x.checks, 2);
    x.rig.advance(3);
    EXPECT_EQ(x.checks, 5);
    // A revoked permission shows at the next tick.
    x.rig.sim->grant(platform::sim::Permission::accessibility, false);
    // The sixth check picks up the revoked permission, since the stored value changes only at a
    // refresh.
    x.rig.advance(1);
    EXPECT_FALSE(x.d.trusted());
    x.d.stop();
    // Five more seconds leave the count at 6, which shows that stopping ended the timer and not
    // just the running flag.
    x.rig.advance(5);
    EXPECT_EQ(x.checks, 6);
    EXPECT_FALSE(x.d.running());
}

TEST(CaptureDiagnostic, ButtonsReAddTheMonitorAndAskForInputMonitoring)
{
    Diag x(R"({"accessibility": true, "screen": true, "input": false})");
    x.d.reAddMonitor();
    EXPECT_EQ(x.installs, 1);
    // One press does two things: it sends the system's request for input and opens the matching
    // settings pane, each exactly once.
    x.d.allowInputMonitoring();
    EXPECT_EQ(x.rig.sim->privacy().requests(), QStringList{"input"});
    EXPECT_EQ(x.rig.sim->privacy().openedPanes(),
              QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent"});
}

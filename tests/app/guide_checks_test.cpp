// The screen guide's check modes in the real binary over simulated desktops: what each prints,
// and a scene made to break a check makes it say FAIL and end with 1.
#include "app/scripted_agent.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace guidechecks {
// Both reads print how long they took, which differs from run to run. Every "in 12ms" becomes "in
// Nms", so the rest can be compared word for word.
QString timesOut(const QByteArray& out)
{
    static const QRegularExpression ms("in \\d+ms");
    return QString::fromUtf8(out).replace(ms, "in Nms");
}

// Notes in front; Mail's window reaches out beside it with one button that shows.
const QByteArray readDesk = R"({"scene": 1, "apps": [
    {"bundle": "com.example.mail", "name": "Mail", "pid": 4301, "windows": [{"title": "Inbox",
      "frame": [300, 200, 900, 600], "elements": [{"role": "AXButton", "title": "Reply", "frame": [1000, 500, 60, 30]}]}]},
    {"bundle": "com.example.notes", "name": "Notes", "pid": 4302, "front": true, "windows": [{"title": "Notes",
      "frame": [100, 100, 600, 400], "elements": [{"role": "AXButton", "title": "New Note", "frame": [120, 140, 60, 30]},
      {"role": "AXTextField", "description": "Title", "frame": [200, 140, 200, 24]}]}]},
    {"template": "dock", "items": ["Finder", "Safari"]}]})";
} // namespace guidechecks

using namespace guidechecks;

TEST(GuideChecks, TheReadCheckReadsTheWholeScreenAndThenTheFrontAppAlone)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.runOn(readDesk, {"--guide-read-check"});
    EXPECT_EQ(e.status, 0) << e.out.constData() << e.err.constData();
    // The 5 are two controls of Notes, one of Mail and the two dock items; the front read drops
    // Mail's and keeps the dock's, which leaves 4. Mail's window reaches under Notes, but its
    // Reply button starts at x 1000, beyond the Notes window's right edge at 700, so the count
    // under the front window is 0.
    EXPECT_EQ(timesOut(e.out), "whole screen: 5 controls in Nms, 2 window title(s)\n"
                               "  Notes (front): 2\n"
                               "  Mail (behind): 1\n"
                               "  behind-window controls under the front window: 0\n"
                               "front app only: 4 controls in Nms, 1 window title(s)\n"
                               "  Notes (front): 2\n"
                               "  behind-window controls under the front window: 0\n"
                               "PASS the whole screen holds 2 control(s) of Notes\n"
                               "PASS front app only reads no window behind\n"
                               "all passed\n");
}

TEST(GuideChecks, TheReadCheckFailsWhenNothingOfTheFrontWindowCanBeRead)
{
    // Accessibility is not granted: nothing of any window is read.
    QByteArray scene = readDesk;
    // The text to replace must match the start of readDesk exactly; otherwise the scene stays as
    // it was and the check passes instead of failing. Screen capture stays granted, so the missing
    // controls come from accessibility alone.
    scene.replace(R"({"scene": 1,)", R"({"scene": 1, "permissions": {"accessibility": false, "screen": true},)");
    AppSandbox box;
    const AppSandbox::Ended e = box.runOn(scene, {"--guide-read-check"});
    EXPECT_EQ(e.status, 1) << e.out.constData() << e.err.constData();
    EXPECT_TRUE(e.out.contains("FAIL the whole screen holds no control of Notes\n")) << e.out.constData();
    // The last line sums up the run: one FAIL is enough to turn "all passed" into this and the
    // status into 1.
    EXPECT_TRUE(e.out.endsWith("SOME FAILED\n")) << e.out.constData();
}

namespace guidechecks {
// `out` is the prefix of four pictures: "-1.png" and "-2.png" for the screens the looks were
// given, "-1-steps.png" and "-2-steps.png" for the bubble after each.
struct DnsRun {
    AppSandbox::Ended ended;
    QString out;
};

// The two looks against the real engine and the fake agent: the first look plays `first`, the
// follow-up (a resumed session) plays `second`.
DnsRun dnsCheck(const AppSandbox& box, const QString& first, const QString& second)
{
    QProcessEnvironment env = withScriptedAgent(box, first, second);
    // Qt's offscreen platform draws without a display, so the pictures come out on a machine that
    // has none.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    DnsRun r;
    r.out = box.dir.path() + "/dns";
    r.ended = box.run({"--guide-dns-check", r.out}, 120000, env);
    return r;
}

QString seconds(const QByteArray& out)
{
    // The seconds are whole here and the line is indented, so the pattern takes no decimal and is
    // not tied to the line's start: "answered in 12s" becomes "answered in Ns".
    static const QRegularExpression s("answered in \\d+s");
    return QString::fromUtf8(out).replace(s, "answered in Ns");
}
} // namespace guidechecks

// The first answer holds three steps but two are kept: the list is cut after the click on the
// other tab, since the typing that follows belongs to a page not yet seen. The second look's steps
// are numbered on from 3, and that typing comes back as step 4, now with its copy text.
TEST(GuideChecks, TheDnsCheckTakesBothLooksIntoTheStepsAndEveryExpectationHolds)
{
    AppSandbox box;
    const DnsRun r = dnsCheck(box, "guide_dns", "guide_dns_form");
    EXPECT_EQ(r.ended.status, 0) << r.ended.out.constData() << r.ended.err.constData();
    EXPECT_EQ(seconds(r.ended.out),
              "== Look 1: the domain page\n"
              "  answered in Ns\n"
              "  | {\"say\": \"Click Copy beside the Value\", \"target\": 6, \"do\": \"click\"}\n"
              "  | {\"say\": \"Click the mysite.example DNS Namebarn tab\", \"target\": 2, \"do\": \"click\"}\n"
              "  | {\"say\": \"Type: demo in the Host box\", \"target\": 5, \"do\": \"type\"}\n"
              "  | {\"after\": \"Then add the record on Namebarn's form.\", \"done\": false}\n"
              "  1. Click Copy beside the Value\n"
              "  2. Click the mysite.example DNS Namebarn tab\n"
              "ok   look 1 ends at the switch to the Namebarn tab\n"
              "ok   look 1 types nothing on Hostlane's page\n"
              "== Look 2: the DNS form, another tab\n"
              "  answered in Ns\n"
              "  | {\"say\": \"Click the Type menu and pick CNAME\", \"target\": 4, \"do\": \"click\"}\n"
              "  | {\"say\": \"Type: demo in the Host box\", \"target\": 5, \"do\": \"type\"}\n"
              "  | {\"say\": \"Type: 3d9e6a1f7c2b5e84.hostlane-dns-052.example in the Answer / Value box\", "
              "\"target\": 6, \"do\": \"type\"}\n"
              "  | {\"say\": \"Click Add\", \"target\": 8, \"do\": \"click\"}\n"
              "  | {\"after\": \"The record is added.\", \"done\": true}\n"
              "  3. Click the Type menu and pick CNAME\n"
              "  4. Type: demo in the Host box   [copy: demo]\n"
              "  5. Type: 3d9e6a1f7c2b5e84.hostlane-dns-052.example in the Answer / Value box   "
              "[copy: 3d9e6a1f7c2b5e84.hostlane-dns-052.example]\n"
              "  6. Click Add\n"
              "ok   the record's value is typed, exactly as Hostlane showed it\n"
              "ok   the host is typed: demo\n"
              "ok   CNAME is picked in the Type menu\n"
              "ok   every value typed was seen on a screen or in the goal\n"
              "ok   each Type step has its copy text\n"
              "ok   the value is on the Answer box, not a lookalike from the current records\n"
              "ok   the guard counts the first screen as seen\n"
              "all passed\n");
    // The screens have a fixed size of 1440 by 900. A picture that could not be loaded has an
    // empty size and fails here too.
    for (const char* name : {"-1.png", "-2.png"}) {
        const QImage shot(r.out + name);
        EXPECT_EQ(shot.size(), QSize(1440, 900)) << name;
    }
    // The bubble after each look, dark; the second holds the first look's steps, done, above
    // the new ones, so it is the taller.
    const QImage one(r.out + "-1-steps.png"), two(r.out + "-2-steps.png");
    // A missing picture ends the test here, before its sizes and pixels are used.
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    EXPECT_EQ(one.width(), 340);
    EXPECT_EQ(two.width(), 340);
    // The second bubble lists six steps against two in the first, so 60 more is a low bar that
    // still shows the earlier steps were kept.
    EXPECT_GT(two.height(), one.height() + 60);
    for (const QImage* bubble : {&one, &two}) {
        int dark = 0;
        // Counts pixels that are nearly opaque and dark. More than half of the bubble must be,
        // which leaves room for light text.
        for (int y = 0; y < bubble->height(); ++y)
            for (int x = 0; x < bubble->width(); ++x)
                dark += bubble->pixelColor(x, y).alpha() > 200 && bubble->pixelColor(x, y).lightness() < 90;
        EXPECT_GT(dark, bubble->width() * bubble->height() / 2);
    }
    // The looks' pictures and contexts went to the private folder, and none was left behind.
    const QDir temp(box.runtime() + "/zephle");
    // The folder has to exist for the next line to mean something: listing a folder that is not
    // there gives an empty list as well.
    EXPECT_TRUE(temp.exists());
    EXPECT_EQ(temp.entryList({"zephle-dns-*"}, QDir::Files), QStringList());
}

// The first look is the same as in the passing test, so what fails here comes from the second
// answer alone.
TEST(GuideChecks, TheDnsCheckFailsWhenTheLookalikeTargetIsTyped)
{
    AppSandbox box;
    const DnsRun r = dnsCheck(box, "guide_dns", "guide_dns_lookalike");
    EXPECT_EQ(r.ended.status, 1) << r.ended.out.constData() << r.ended.err.constData();
    const QString out = QString::fromUtf8(r.ended.out);
    // Two expectations catch the mistake, one on the typed text and one on where it is put. The
    // test of whether a value was seen cannot, because the wrong value really is on a screen; that
    // is why it is expected to say ok below.
    EXPECT_TRUE(out.contains("FAIL the record's value is typed, exactly as Hostlane showed it\n")) << qPrintable(out);
    EXPECT_TRUE(out.contains("FAIL the value is on the Answer box, not a lookalike from the current records\n"));
    // The lookalike is on the registrar's screen, so it was seen.
    EXPECT_TRUE(out.contains("ok   every value typed was seen on a screen or in the goal\n"));
    EXPECT_TRUE(out.endsWith("SOME FAILED\n"));
}

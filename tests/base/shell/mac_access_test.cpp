// Calendar and Mail access: the state texts and log lines over the simulated providers, and
// what the Linux desktop, which has neither, reports.
#include "base/shell/mac_access.h"
#include "platform/linux/unavailable.h"
#include "platform/privacy.h"
#include "platform/sim/sim_desktop.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString deniedMail
    = "Denied. Turn on Mail under Zephle in System Settings \u2192 Privacy & Security \u2192 Automation";

// A simulated desktop with the given permissions, plus the log lines written over it. The
// dependencies from deps() point into this desktop and its log callback holds the rig's address,
// so a rig must outlive the MacAccess built on it; the tests declare the rig first, so it is
// destroyed last.
struct AccessRig {
    QTemporaryDir dir;
    std::shared_ptr<platform::sim::SimDesktop> sim;
    std::shared_ptr<platform::Desktop> desktop;
    QStringList log;

    AccessRig(int calendar, const QString& mail, const QString& calendarAnswer = "deny")
    {
        // The calendar state is a status number, as in calendarLabelFor, while mail is a word.
        // Only the calendar is given an answer for a request.
        const QJsonObject perms{
            {"calendar", calendar}, {"mail", mail}, {"requests", QJsonObject{{"calendar", calendarAnswer}}}};
        QString reason;
        sim = platform::sim::SimDesktop::fromScene(QJsonObject{{"scene", 1}, {"permissions", perms}}, dir.path(),
                                                   &reason, std::make_shared<platform::sim::ManualClock>());
        EXPECT_TRUE(sim) << reason.toStdString();
        desktop = sim->desktop();
    }
    MacAccess::Deps deps()
    {
        MacAccess::Deps d;
        d.calendar = &desktop->calendar();
        d.scripts = &desktop->scripts();
        d.privacy = &desktop->privacy();
        d.appName = [] { return QStringLiteral("Zephle"); };
        d.log = [this](const QString& line) { log << line; };
        return d;
    }
    // Advances the simulated desktop three times by zero, so pending answers get their turns
    // without simulated time passing. Tests call it between a request and the checks of its
    // outcome.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            sim->advance(0);
    }
    // Counts the recorded effects of one kind; the comparison adds 1 for a match and 0 otherwise.
    int requests(const QString& effect) const
    {
        int n = 0;
        for (const QJsonObject& o : sim->record())
            n += o.value("effect").toString() == effect;
        return n;
    }
};

} // namespace

TEST(MacAccess, CalendarLabels)
{
    // Status 7 has no label of its own and reads like 0.
    const std::pair<int, QString> cases[] = {
        {0, "Not allowed yet"},
        {1, "Restricted on this Mac"},
        {2, "Denied. Turn on Zephle in System Settings \u2192 Privacy & Security \u2192 Calendars"},
        {3, "Allowed"},
        {4, "Add-only. Zephle needs full access to read events"},
        {7, "Not allowed yet"},
    };
    for (const auto& [status, label] : cases)
        EXPECT_EQ(MacAccess::calendarLabelFor(status, "Zephle"), label) << status;
}

TEST(MacAccess, AddOnlyAsksAgainForFullAccessAndLogsTheOutcome)
{
    // Status 4 can still be asked about: one press makes one request, and the "grant" answer moves
    // the status to 3.
    AccessRig r(4, "unasked", "grant");
    MacAccess access(r.deps());
    EXPECT_EQ(access.calendarLabel(), "Add-only. Zephle needs full access to read events");
    access.requestCalendar();
    r.settle();
    EXPECT_EQ(r.requests("request"), 1);
    EXPECT_EQ(access.calendar(), 3);
    EXPECT_EQ(r.log, QStringList{"calendar access: Allowed"});
}

TEST(MacAccess, ARefusedCalendarRequestStillRefreshesAndLogs)
{
    AccessRig r(0, "unasked", "deny");
    MacAccess access(r.deps());
    access.requestCalendar();
    r.settle();
    // The refusal moved the status from 0 to 2, which is what turns the second press below into
    // opening a pane.
    EXPECT_EQ(access.calendar(), 2);
    EXPECT_EQ(r.log,
              QStringList{"calendar access: Denied. Turn on Zephle in System Settings \u2192 Privacy & Security \u2192 "
                          "Calendars"});
    // Denied now: the next press opens the Calendars pane and asks nothing.
    access.requestCalendar();
    r.settle();
    // Still the one request from the first press, since the count covers the whole record.
    EXPECT_EQ(r.requests("request"), 1);
    EXPECT_EQ(r.sim->privacy().openedPanes(),
              QStringList{platform::Privacy::paneURL(platform::PrivacyPane::calendars)});
}

TEST(MacAccess, RefreshReadsMailWithoutAskingAndKeepsAnUnclearAnswerOut)
{
    // An unasked Mail gives an empty note, because reading the state alone cannot tell what the
    // answer would be.
    const std::pair<QString, QString> cases[] = {{"unasked", ""}, {"granted", "Allowed"}, {"denied", deniedMail}};
    for (const auto& [mail, note] : cases) {
        AccessRig r(3, mail);
        MacAccess access(r.deps());
        access.refresh();
        EXPECT_EQ(access.mailNote(), note) << mail.toStdString();
        EXPECT_EQ(r.requests("script"), 0) << "refresh never scripts Mail";
        // Refreshing writes no log line even when it finds a clear state; the lines seen in the
        // other tests follow a request.
        EXPECT_TRUE(r.log.isEmpty());
    }
}

TEST(MacAccess, RequestMailAsksOnceAndARefusalStays)
{
    AccessRig r(3, "denied");
    MacAccess access(r.deps());
    QStringList notes;
    QObject::connect(&access, &MacAccess::mailNoteChanged, [&notes](const QString& n) { notes << n; });
    access.requestMail();
    // Checked before settle: the note changes within the call, while the outcome arrives later.
    EXPECT_EQ(access.mailNote(), "Asking\u2026");
    r.settle();
    EXPECT_EQ(access.mailNote(), deniedMail);
    // Exactly two changes, so the waiting text is announced as well as the result.
    EXPECT_EQ(notes, (QStringList{"Asking\u2026", deniedMail}));
    EXPECT_EQ(r.log, QStringList{"mail access: " + deniedMail});
    const QList<QJsonObject> rec = r.sim->record();
    // Ends up as the source of the last script recorded, or stays empty if none ran, which the
    // comparison below would catch.
    QString source;
    for (const QJsonObject& o : rec)
        if (o.value("effect").toString() == "script")
            source = o.value("source").toString();
    EXPECT_EQ(source, "tell application \"Mail\" to count of accounts");
    EXPECT_EQ(source.size(), 44);
    // Reading the state again finds the same refusal, so the note from the request is kept.
    access.refresh();
    EXPECT_EQ(access.mailNote(), deniedMail);

    AccessRig ok(3, "unasked");
    MacAccess allowed(ok.deps());
    allowed.requestMail();
    ok.settle();
    EXPECT_EQ(allowed.mailNote(), "Allowed");
    EXPECT_EQ(ok.log, QStringList{"mail access: Allowed"});
}

TEST(MacAccess, TheNoteOfEveryScriptOutcome)
{
    using platform::ScriptResult;
    struct Case {
        ScriptResult result;
        QString note;
    };
    // Error number -1743 alone gives the denied text here. Another number, or a failure without
    // one, is reported as Mail not being reached.
    const Case cases[] = {
        {{true, "3", std::nullopt}, "Allowed"},
        {{false, "Not authorized", -1743}, deniedMail},
        {{false, "Application isn't running", -600}, "Couldn't reach Mail"},
        {{false, "no number", std::nullopt}, "Couldn't reach Mail"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MacAccess::mailNoteFor(c.result, "Zephle"), c.note) << c.result.text.toStdString();
}

TEST(MacAccess, OnLinuxBothReportThemselvesNotAvailable)
{
    platform::lnx::NoCalendar calendar;
    platform::lnx::LinuxScripts scripts;
    QStringList log;
    // No privacy provider is set; the label, the refresh and the mail request below go through
    // without one.
    MacAccess::Deps d;
    d.calendar = &calendar;
    d.scripts = &scripts;
    d.appName = [] { return QStringLiteral("Zephle"); };
    d.log = [&log](const QString& line) { log << line; };
    MacAccess access(d);
    // The same label as status 1 in the table of calendar labels.
    EXPECT_EQ(access.calendarLabel(), "Restricted on this Mac");
    access.refresh();
    EXPECT_EQ(access.mailNote(), "");
    access.requestMail();
    // There is no simulated clock to advance here, so the wait runs the event loop until the note
    // leaves its waiting text, for at most five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return access.mailNote() != "Asking\u2026"; }, 5000));
    EXPECT_EQ(access.mailNote(), "Couldn't reach Mail");
    EXPECT_EQ(log, QStringList{"mail access: Couldn't reach Mail"});
}

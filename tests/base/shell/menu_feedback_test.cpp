/*
 * Checks how feedback leaves the app: the mail link with its subject, body and log, the choice
 * between page and mail by edition, and the maker's addresses read from bundle data. Nothing real
 * is opened, because compose hands its URL to a callback given by the test, which records it and
 * answers whether it was taken. Maker data goes into compose, which picks the target for the
 * edition. Links are taken apart again with QUrlQuery, so the checks compare decoded text as well
 * as the encoded form.
 */
#include "base/shell/menu_feedback.h"
#include "platform/bundle.h"
#include "support/files.h"
#include "support/maker_info.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {
// Fixed app and system details, so the expected body can be written out in full; only the name
// varies between tests.
Feedback::About about(QString name = "Zephle")
{
    return {name, QString("1.2"), QString("45"), "Linux", "Debian GNU/Linux 12 (bookworm)"};
}
} // namespace

TEST(Feedback, MailLinkCarriesSubjectAndBody)
{
    const auto link = Feedback::mailLink("feedback@maker.test", about());
    // mailLink gives no value for an address it does not accept, so the test stops here before
    // using the link.
    ASSERT_TRUE(link);
    EXPECT_EQ(link->scheme(), "mailto");
    EXPECT_EQ(link->path(), "feedback@maker.test");
    const QUrlQuery q(*link);
    // Without a log there are just the subject and the body, in that order.
    EXPECT_EQ(q.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(q.queryItems(QUrl::FullyDecoded).at(0).first, "subject");
    EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), "Zephle feedback");
    EXPECT_EQ(q.queryItemValue("body", QUrl::FullyDecoded),
              "\n\n\n---\nZephle 1.2 (45)\nLinux Debian GNU/Linux 12 (bookworm)\n");
    // Line breaks and blanks are percent-encoded in the link itself.
    EXPECT_TRUE(link->toString(QUrl::FullyEncoded).contains("%0A%0A%0A---%0AZephle%201.2%20%2845%29"))
        << link->toString(QUrl::FullyEncoded).toStdString();
}

TEST(Feedback, NamesWithQueryCharactersStayText)
{
    // Left unencoded, "&" would start another query item, "#" would start the fragment and "+"
    // could be read as a blank. Two items, an unchanged subject and an empty fragment show that
    // they were encoded.
    const auto link = Feedback::mailLink("feedback@maker.test", about("A&B=C+D #1"));
    ASSERT_TRUE(link);
    const QUrlQuery q(*link);
    EXPECT_EQ(q.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), "A&B=C+D #1 feedback");
    EXPECT_TRUE(link->fragment().isEmpty());
}

TEST(Feedback, MissingVersionAndBuildShowAsQuestionMarks)
{
    const auto bundle = platform::Bundle::fromInfo(QJsonObject{{"CFBundleName", "Zephle"}, {"CFBundleVersion", 7}});
    const Feedback::About a = Feedback::About::from(bundle, "Zephle");
    EXPECT_FALSE(a.version);
    EXPECT_FALSE(a.build); // a number is not the build text
    // The comparison stops after "Linux " because the bundle says nothing about the system, so the
    // rest depends on the machine running the test.
    EXPECT_TRUE(Feedback::mailBody(a).startsWith("\n\n\n---\nZephle ? (?)\nLinux "));
}

TEST(Feedback, ComposeOpensThePageOrTheMailByEdition)
{
    const Maker maker = support::testMaker();
    const struct {
        Flavor::Value edition;
        const char* opened;
    } table[] = {
        {Flavor::mossby, "https://maker.test/feedback/"},
        {Flavor::hobbet, "mailto:feedback@maker.test"},
        {Flavor::lumora, "mailto:team@maker.test"},
    };
    for (const auto& row : table) {
        QList<QUrl> opened;
        // The callback's true is what compose passes on as its own result; the false case is in
        // the next test.
        EXPECT_TRUE(Feedback::compose(row.edition, maker, about(), [&](const QUrl& u) {
            opened << u;
            return true;
        }));
        ASSERT_EQ(opened.size(), 1) << row.opened;
        // Dropping the query leaves the scheme with the page or mailbox, so one column of the
        // table serves both kinds of link. The query is checked by itself below.
        EXPECT_EQ(opened[0].toString(QUrl::RemoveQuery), row.opened);
        if (row.edition == Flavor::mossby)
            EXPECT_EQ(opened[0].query(), "from=app");
        else
            EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("subject"), "Zephle feedback");
    }
}

TEST(Feedback, ABuildWithoutTheMakersEndpointsLeavesTheRecipientToTheUserAndOpensNoPage)
{
    QList<QUrl> opened;
    const auto open = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    // An empty Maker still opens a mail for this edition: the link has a subject but an empty
    // path, where the recipient would be.
    EXPECT_TRUE(Feedback::compose(Flavor::hobbet, Maker{}, about(), open));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    EXPECT_EQ(opened[0].path(), "");
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("subject"), "Zephle feedback");
    // The public edition has only its page: none named, nothing opened, and it says so.
    EXPECT_FALSE(Feedback::compose(Flavor::mossby, Maker{}, about(), open));
    // Still the one URL from the mail above, as both calls add to the same list.
    EXPECT_EQ(opened.size(), 1);
    // A desktop that takes nothing is not reported as a mail opened.
    EXPECT_FALSE(Feedback::compose(Flavor::hobbet, support::testMaker(), about(), [](const QUrl&) { return false; }));
}

TEST(Feedback, TheLogIsAttachedWhereTheMailProgramTakesItElseItsPathIsNamed)
{
    QTemporaryDir dir;
    // The blank and the ampersand in the file name have to survive being put into a link.
    const QString path = dir.filePath("logs/zephle & co.log");
    // The file must exist first, since logFile gives an empty path for one that is missing.
    support::writeFile(path, "12:00:00.000 start\n");
    const struct {
        const char* name;
        // Three states: yes, no and not known yet. Not known is treated as no, so the path is
        // named in the body instead of relying on an attachment that might be dropped.
        std::optional<bool> attaches;
        bool attached;
    } cases[] = {
        {"a mail program that takes attachments", true, true},
        {"one that does not", false, false},
        {"the desktop has not said yet", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Feedback::LogFile log = Feedback::logFile(path, c.attaches);
        EXPECT_EQ(log.path, path);
        EXPECT_EQ(log.attach, c.attached);
        const auto link = Feedback::mailLink("feedback@maker.test", about(), log);
        ASSERT_TRUE(link);
        const QUrlQuery q(*link);
        const QString body = q.queryItemValue("body", QUrl::FullyDecoded);
        EXPECT_TRUE(body.startsWith("\n\n\n---\nZephle 1.2 (45)\n")) << body.toStdString();
        if (c.attached) {
            EXPECT_EQ(q.queryItemValue("attach", QUrl::FullyDecoded), path);
            EXPECT_FALSE(body.contains(path));
            // Subject, body and attach; when the path is named in the body there are only the
            // first two.
            EXPECT_EQ(q.queryItems().size(), 3);
        } else {
            EXPECT_FALSE(q.hasQueryItem("attach"));
            EXPECT_TRUE(body.endsWith("\nLog: " + path + "\n")) << body.toStdString();
            EXPECT_EQ(q.queryItems().size(), 2);
        }
    }
    // No log file yet: neither attached nor named.
    const Feedback::LogFile none = Feedback::logFile(dir.filePath("missing.log"), true);
    // The path is empty although attachments are accepted, and an empty path keeps both the attach
    // item and the "Log:" line out.
    EXPECT_TRUE(none.path.isEmpty());
    EXPECT_FALSE(QUrlQuery(*Feedback::mailLink("feedback@maker.test", about(), none)).hasQueryItem("attach"));
    EXPECT_FALSE(Feedback::mailBody(about(), none).contains("Log:"));
    EXPECT_TRUE(Feedback::logFile(dir.filePath("logs"), true).path.isEmpty()) << "a folder is not a log";
}

TEST(Feedback, TheMakersEndpointsAreTheBundlesAndOnlyPlainSecureOnesAreKept)
{
    const Maker m = support::testMaker();
    // Two editions share the general mailbox, and Lumora has the team's.
    EXPECT_EQ(m.address(Flavor::hobbet), "feedback@maker.test");
    EXPECT_EQ(m.address(Flavor::mossby), "feedback@maker.test");
    EXPECT_EQ(m.address(Flavor::lumora), "team@maker.test");
    EXPECT_EQ(m.website, QUrl("https://www.maker.test/"));
    ASSERT_EQ(m.profiles.size(), 2);
    EXPECT_EQ(m.profiles[0], (Maker::Profile{"Mastodon", QUrl("https://social.maker.test/@bram")}));
    EXPECT_EQ(m.profiles[1].network, "LinkedIn");

    // What the data may not carry: another scheme, a link without a host or with a login, a
    // mailbox that would add recipients or query items, a third profile.
    const platform::Bundle odd = platform::Bundle::fromInfo(QJsonObject{
        {"ZephleMaker",
         QJsonObject{
             {"feedback", "a@maker.test?cc=b@elsewhere.test"},
             {"teamFeedback", "a@maker.test, b@elsewhere.test"},
             {"feedbackPage", "http://maker.test/feedback"},
             {"website", "https://user:pw@maker.test/"},
             {"profiles", QJsonArray{QJsonObject{{"network", "Files"}, {"address", "file:///etc/passwd"}},
                                     QJsonObject{{"network", ""}, {"address", "https://a.test/"}},
                                     QJsonObject{{"network", "One"}, {"address", "https://one.test/"}},
                                     QJsonObject{{"network", "Two"}, {"address", "https://two.test/"}},
                                     QJsonObject{{"network", "Three"}, {"address", "https://three.test/"}}}}}}});
    // Each unacceptable entry is dropped by itself and becomes empty; the rest is still read. The
    // first mailbox carries a query, the second a comma with another recipient, the page is plain
    // http and the website holds a login.
    const Maker o = Maker::from(odd);
    EXPECT_EQ(o.feedback, "");
    EXPECT_EQ(o.teamFeedback, "");
    EXPECT_TRUE(o.feedbackPage.isEmpty());
    EXPECT_TRUE(o.website.isEmpty());
    // The file link and the profile without a network name are dropped before the limit of two is
    // applied, so One and Two are kept and Three is cut. Counting first would have left none.
    ASSERT_EQ(o.profiles.size(), 2);
    EXPECT_EQ(o.profiles[0].network, "One");
    EXPECT_EQ(o.profiles[1].network, "Two");
    // No data at all: a build that names nothing.
    const Maker bare = Maker::from(platform::Bundle::fromInfo(QJsonObject{{"CFBundleName", "Zephle"}}));
    EXPECT_TRUE(bare.feedback.isEmpty() && bare.feedbackPage.isEmpty() && bare.profiles.isEmpty());
}

TEST(Feedback, NoLinkNoOpening)
{
    // The first text has no mailbox form; the second is refused because its "?" would begin the
    // link's query and add a body of its own.
    EXPECT_FALSE(Feedback::mailLink("not an address", about()));
    EXPECT_FALSE(Feedback::mailLink("a@b.test?body=x", about()));
    // No opener: nothing to do, and no crash.
    EXPECT_FALSE(Feedback::compose(Flavor::hobbet, support::testMaker(), about(), {}));
}

TEST(Feedback, WithNoMailProgramTheNoticeSaysWhereToWriteAndWhereTheLogIs)
{
    const char* log = "/home/ann/.local/state/Hobbet/hobbet.log";
    struct Case {
        const char* address;
        const char* logPath;
        // The address and the log path may each be empty, which gives four wordings. With an
        // address the log joins the sentence on where to write; without one it gets a sentence of
        // its own, and with neither only the first sentence remains.
        const char* notice;
    } cases[] = {
        {"feedback@example.com", log,
         "No mail program answered the feedback link. Write to feedback@example.com and add the log, "
         "/home/ann/.local/state/Hobbet/hobbet.log."},
        {"feedback@example.com", "", "No mail program answered the feedback link. Write to feedback@example.com."},
        // A build that names no mailbox has nobody to name: only where the log is.
        {"", log, "No mail program answered the feedback link. The log is /home/ann/.local/state/Hobbet/hobbet.log."},
        {"", "", "No mail program answered the feedback link."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Feedback::noMailNotice(c.address, c.logPath), c.notice) << c.address << " | " << c.logPath;
}

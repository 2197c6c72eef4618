#include "base/shell/menu_feedback.h"
#include "platform/bundle.h"

#include <QJsonObject>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {
Feedback::About about(QString name = "Zephle")
{
    return {name, QString("1.2"), QString("45"), "Linux", "Debian GNU/Linux 12 (bookworm)"};
}
} // namespace

TEST(Feedback, MailLinkCarriesSubjectAndBody)
{
    const auto link = Feedback::mailLink("feedback@zephle.example", about());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->scheme(), "mailto");
    EXPECT_EQ(link->path(), "feedback@zephle.example");
    const QUrlQuery q(*link);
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
    const auto link = Feedback::mailLink("feedback@zephle.example", about("A&B=C+D #1"));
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
    EXPECT_TRUE(Feedback::mailBody(a).startsWith("\n\n\n---\nZephle ? (?)\nLinux "));
}

TEST(Feedback, ComposeOpensThePageOrTheMailByEdition)
{
    const struct {
        Flavor::Value edition;
        const char* opened;
    } table[] = {
        {Flavor::mossby, "https://zephle.example/feedback/"},
        {Flavor::hobbet, "mailto:feedback@zephle.example"},
        {Flavor::lumora, "mailto:lumora-feedback@zephle.example"},
    };
    for (const auto& row : table) {
        QList<QUrl> opened;
        Feedback::compose(row.edition, about(), [&](const QUrl& u) {
            opened << u;
            return true;
        });
        ASSERT_EQ(opened.size(), 1) << row.opened;
        EXPECT_EQ(opened[0].toString(QUrl::RemoveQuery), row.opened);
        if (row.edition == Flavor::mossby)
            EXPECT_EQ(opened[0].query(), "product=mossby");
        else
            EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue("subject"), "Zephle feedback");
    }
    EXPECT_NE(Feedback::addressFor(Flavor::lumora), Feedback::addressFor(Flavor::hobbet));
    EXPECT_EQ(Feedback::addressFor(Flavor::mossby), Feedback::addressFor(Flavor::hobbet));
}

TEST(Feedback, NoLinkNoOpening)
{
    EXPECT_FALSE(Feedback::mailLink("", about()));
    EXPECT_FALSE(Feedback::mailLink("  ", about()));
    // No opener: nothing to do, and no crash.
    Feedback::compose(Flavor::hobbet, about(), {});
}

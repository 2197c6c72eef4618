// "Send Feedback…" through the desktop's own opener on a real X display: the mail link reaches
// xdg-open as Qt's X11 platform hands it over, with the log attached when the desktop's mail
// program takes a link's attachment and its path named in the body when it does not.
#include "base/shell/menu_feedback.h"
#include "platform/linux/linux_opener.h"
#include "support/files.h"
#include "support/mail_desktop.h"
#include "support/maker_info.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>
#include <gtest/gtest.h>

TEST(FeedbackX11, TheMailReachesTheDesktopsOpenerWithTheLogAttachedOrNamed)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server: CTest runs this under xvfb-run with QT_QPA_PLATFORM=xcb";
    const Maker maker = support::testMaker();
    const Feedback::About about{"Hobbet", QString("1.4"), QString("88"), "Linux", "Debian GNU/Linux 12 (bookworm)"};
    const struct {
        const char* program;
        Flavor::Value edition;
        bool attached;
        const char* to;
    } cases[] = {
        {"org.gnome.Evolution.desktop", Flavor::hobbet, true, "feedback@maker.test"},
        {"thunderbird.desktop", Flavor::lumora, false, "team@maker.test"},
    };
    // One place for the stand-in xdg-open: Qt looks its launcher up once per process.
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        support::MailDesktop desktop(dir.path(), c.program, true);
        ASSERT_TRUE(desktop.ok());
        QFile::remove(desktop.calls());
        const QString log = dir.filePath("logs/zephle.log");
        support::writeFile(log, "12:00:00.000 start\n");

        QThreadPool pool;
        platform::lnx::LinuxOpener opener({}, &pool);
        pool.waitForDone();
        ASSERT_EQ(opener.mailAttaches(), c.attached);
        ASSERT_TRUE(Feedback::compose(
            c.edition, maker, about, [&](const QUrl& u) { return opener.open(u); },
            Feedback::logFile(log, opener.mailAttaches())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(desktop.calls()); }, 20000)) << "xdg-open was called";

        const QStringList argv = desktop.lastCall();
        ASSERT_EQ(argv.size(), 1) << argv.join(' ').toStdString();
        const QUrl link(argv[0], QUrl::StrictMode);
        ASSERT_TRUE(link.isValid()) << argv[0].toStdString();
        EXPECT_EQ(link.scheme(), "mailto");
        EXPECT_EQ(link.path(), c.to);
        const QUrlQuery q(link);
        EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), "Hobbet feedback");
        const QString body = q.queryItemValue("body", QUrl::FullyDecoded);
        EXPECT_TRUE(body.startsWith("\n\n\n---\nHobbet 1.4 (88)\nLinux Debian GNU/Linux 12 (bookworm)\n"))
            << body.toStdString();
        if (c.attached) {
            EXPECT_EQ(q.queryItemValue("attach", QUrl::FullyDecoded), log);
            EXPECT_FALSE(body.contains(log)) << body.toStdString();
        } else {
            EXPECT_FALSE(q.hasQueryItem("attach")) << argv[0].toStdString();
            EXPECT_TRUE(body.endsWith("\nLog: " + log + "\n")) << body.toStdString();
        }
    }
}

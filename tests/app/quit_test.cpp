// Quitting ends the real app whatever it shows: here the start-up's prerequisite alert, which
// has no button that dismisses it by Escape or by its close button, is open when the quit comes.
#include "app/app_process.h"

#include <QLocalSocket>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The folders the prerequisite check searches after the home's own.
const QStringList kSearched = {"/opt/homebrew/bin", "/usr/local/bin", "/usr/bin", "/bin"};

bool everythingInstalled()
{
    return !QStandardPaths::findExecutable("claude", kSearched).isEmpty()
           && !QStandardPaths::findExecutable("uv", kSearched).isEmpty();
}

void sendWord(const AppSandbox& box, const QByteArray& word)
{
    QLocalSocket peer;
    peer.connectToServer(box.runtime() + "/" + AppSandbox::bundleId());
    ASSERT_TRUE(peer.waitForConnected(5000)) << peer.errorString().toStdString();
    peer.write(word + "\n");
    ASSERT_TRUE(peer.waitForBytesWritten(5000));
    peer.disconnectFromServer();
}

} // namespace

TEST(Quit, EndsTheAppWithTheStartUpAlertOpen)
{
    if (everythingInstalled())
        GTEST_SKIP() << "claude and uv are installed here, so the start-up shows no alert";
    struct Case {
        const char* how;
        std::function<void(QProcess&, const AppSandbox&)> ask;
    };
    const Case cases[] = {
        {"SIGTERM", [](QProcess& p, const AppSandbox&) { ::kill(pid_t(p.processId()), SIGTERM); }},
        {"Ctrl+C", [](QProcess& p, const AppSandbox&) { ::kill(pid_t(p.processId()), SIGINT); }},
        {"another copy asks", [](QProcess&, const AppSandbox& box) { sendWord(box, "quit"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        AppSandbox box;
        auto app = box.start({});
        ASSERT_TRUE(box.waitForLog("alert: ")) << box.log().constData();
        c.ask(*app, box);
        ASSERT_TRUE(app->waitForFinished(10000)) << "still running:\n" << box.log().constData();
        EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app->exitCode(), 0);
        EXPECT_TRUE(box.log().endsWith("app: quit\n")) << box.log().constData();
    }
}

TEST(Quit, ASecondStartDoesNotShowTheStartUpAlertAgain)
{
    if (everythingInstalled())
        GTEST_SKIP() << "claude and uv are installed here, so the start-up shows no alert";
    AppSandbox box;
    auto app = box.start({});
    ASSERT_TRUE(box.waitForLog("alert: ")) << box.log().constData();
    // The alert is up: a second start looks at it again and replaces it, never doubles it.
    EXPECT_EQ(box.run({}).status, 0);
    ASSERT_TRUE(box.waitForLog("prerequisites: the alert is up, looking again")) << box.log().constData();
    ASSERT_TRUE(box.waitForLog("alert: ", 2)) << box.log().constData();
    sendWord(box, "quit");
    ASSERT_TRUE(app->waitForFinished(10000));
}

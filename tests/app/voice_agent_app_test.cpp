// The voice agent in the running app: the hold and release that the local socket carries for
// desktops whose keys the app cannot watch, and the menu row that switches its talk keys.
#include "app/app_process.h"

#include <QLocalSocket>
#include <gtest/gtest.h>

namespace {

TEST(VoiceAgentApp, TheLocalSocketHoldsAndReleasesTheTalkKeys)
{
    AppSandbox box;
    auto app = box.start({});
    ASSERT_TRUE(box.waitForLog(" starting (")) << box.log().constData();
    QLocalSocket peer;
    peer.connectToServer(box.runtime() + "/" + AppSandbox::bundleId());
    ASSERT_TRUE(peer.waitForConnected(5000)) << peer.errorString().toStdString();
    peer.write("talk start\n");
    ASSERT_TRUE(peer.waitForBytesWritten(5000));
    ASSERT_TRUE(box.waitForLog("voice agent: listening")) << box.log().constData();
    // No words reach this machine's microphone in the sandbox, so nothing is asked.
    peer.write("talk stop\n");
    ASSERT_TRUE(peer.waitForBytesWritten(5000));
    ASSERT_TRUE(box.waitForLog("voice agent: heard nothing")) << box.log().constData();
    EXPECT_FALSE(box.log().contains("voice agent: asking"));
    EXPECT_FALSE(box.log().contains("ignored \"talk")) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

} // namespace

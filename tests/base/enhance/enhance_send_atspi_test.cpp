// Sending the Enhance window's work into a real chat app: the tests' Qt chat app under Xvfb,
// reached through a private accessibility bus and named as the Claude app. The words of a send
// land in its message box and the window empties; a picture its box cannot take makes the send
// one that did not land: everything kept, the words left on the clipboard, and the note in this
// desktop's words. CTest's enhance_atspi runs these; elsewhere they skip.
#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_send.h"
#include "base/paste/chat_apps.h"
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "enhance_history_home.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "support/atspi_session.h"
#include "support/pictures.h"
#include "support/x11_route.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString enhancePeerId = QStringLiteral("zephle-test-chat");

class EnhanceSendAtspi : public atspitest::Test {
protected:
    // The Linux desktop over the suite's bus, the peer known to it by its desktop id with its
    // window on the bus, and defaults naming it the Claude app and the paste target.
    bool ready()
    {
        platform::DesktopServices services = platform::DesktopServices::linuxSession();
        services.accessibility = backend();
        desktop = std::make_shared<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                                      platform::Folders::fromEnvironment(), services);
        peer = std::make_unique<atspitest::ChatPeer>(QStringList{"--caption", "Chat Peer"}, enhancePeerId);
        if (!peer->waitFor("ready"))
            return false;
        const bool known = x11test::waitFor([&] {
            const std::optional<platform::RunningApp> app = desktop->workspace().app(peer->pid());
            return app && app->bundleId == enhancePeerId;
        });
        const platform::AxElement window = desktop->accessibility().application(peer->pid());
        if (!known || !x11test::waitFor([&] {
                return desktop->accessibility().attribute(window, QStringLiteral("AXFocusedWindow")).ok();
            }))
            return false;
        // The session's accessibility switch as the paste route reads it, before any send.
        if (!x11test::waitFor([&] { return desktop->privacy().trusted(); }, 5000))
            return false;
        defaults = std::make_unique<platform::Defaults>(QStringLiteral("test"), dir.filePath("defaults.json"));
        ChatApps::claudeAppsSetting.set(*defaults, {enhancePeerId});
        PasteTargets::store(*defaults, PasteTarget::claude);
        other = std::make_unique<OtherApp>(desktop->workspace(), desktop->windowList());
        other->start();
        paster = std::make_unique<Paster>(x11test::routeDeps(*desktop, *defaults, log), other.get());
        return true;
    }
    // A landed send gives the clipboard back a moment later, through this paster.
    void TearDown() override
    {
        if (paster)
            x11test::waitFor([&] { return !paster->queue().busy(); }, 5000);
        atspitest::Test::TearDown();
    }
    // Sends the model's work; the test waits for the send to decide.
    void send(EnhanceModel& model)
    {
        Enhance::SendDeps d;
        d.paster = paster.get();
        d.save = [this](EnhanceModel& m, bool sent) {
            saves << (sent ? "sent" : "unsent");
            if (!m.entry())
                m.setEntry(QStringLiteral("20261216-190000"));
        };
        d.hide = [this] { ++hidden; };
        d.reopen = [this] { ++reopened; };
        Enhance::send(model, d);
    }

    QTemporaryDir dir;
    std::shared_ptr<platform::Desktop> desktop;
    std::unique_ptr<atspitest::ChatPeer> peer;
    std::unique_ptr<platform::Defaults> defaults;
    std::unique_ptr<OtherApp> other;
    std::unique_ptr<Paster> paster;
    QStringList log, saves;
    int hidden = 0, reopened = 0;
};

} // namespace

TEST_F(EnhanceSendAtspi, TheWordsLandInTheChatAppsBoxAndTheWindowEmpties)
{
    ASSERT_TRUE(ready()) << (peer ? peer->out.constData() : "");
    enhancetest::QuietModel q;
    q.model.setDraft("the legend is in the way");
    q.model.setResult("Move the chart's legend below the plot.");
    send(q.model);
    ASSERT_TRUE(x11test::waitFor([&] { return saves.contains("sent") || reopened > 0; }, 15000))
        << qPrintable(log.join('\n'));
    EXPECT_TRUE(peer->waitFor("text Move the chart's legend below the plot.")) << peer->out.constData();
    EXPECT_EQ(saves, (QStringList{"unsent", "sent"})) << qPrintable(log.join('\n'));
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(reopened, 0);
    EXPECT_TRUE(q.model.draft().isEmpty());
    EXPECT_TRUE(q.model.result().isEmpty());
    EXPECT_FALSE(peer->out.contains("sent ")) << "the words wait in the box for the person to send";
}

TEST_F(EnhanceSendAtspi, APictureTheBoxCannotTakeKeepsEverythingAndCopiesTheWords)
{
    ASSERT_TRUE(ready()) << (peer ? peer->out.constData() : "");
    enhancetest::QuietModel q;
    q.model.setDraft("what is wrong here");
    q.model.attach(support::colourPng(60, 40, Qt::red));
    q.model.setShotNote(0, "the red box");
    send(q.model);
    ASSERT_TRUE(x11test::waitFor([&] { return reopened > 0 || saves.contains("sent"); }, 15000))
        << qPrintable(log.join('\n'));
    const QString words = Enhance::sendText("what is wrong here", {"the red box"}, 1);
    EXPECT_EQ(reopened, 1) << qPrintable(log.join('\n'));
    EXPECT_EQ(saves, QStringList{"unsent"});
    EXPECT_EQ(q.model.draft(), "what is wrong here");
    EXPECT_EQ(q.model.shots().size(), 1);
    EXPECT_EQ(desktop->pasteboards().general().string(), words) << "the words wait on the clipboard";
    ASSERT_TRUE(q.model.note());
    EXPECT_EQ(*q.model.note(),
              Enhance::notSentNote("The pictures didn't show up in Claude's message box.", QStringLiteral("Claude")));
    EXPECT_TRUE(q.model.note()->contains("Ctrl+V")) << qPrintable(*q.model.note());
}

// The paste route on a real X display: a delivery to the app in front types Ctrl+V into another
// client's real text field, the text lands there, and the clipboard the user had is back a
// second later. CTest's paste_x11 runs this under xvfb-run with openbox, in a session
// whose accessibility is on (the trust the route asks for); elsewhere it skips.
#include "base/paste/other_app.h"
#include "base/paste/paster.h"
#include "platform/defaults.h"
#include "platform/facilities.h"
#include "support/atspi_session.h"
#include "support/x11_route.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class PasteX11 : public atspitest::Test {};
} // namespace

TEST_F(PasteX11, DeliveryToTheAppInFrontTypesCtrlVAndGivesTheClipboardBack)
{
    std::shared_ptr<platform::Desktop> desktop = platform::Desktop::linuxSession();
    platform::Workspace& ws = desktop->workspace();
    x11test::Peer field({"--field", "--caption", "paste here", "--frame", "80,80,360,60"});
    ASSERT_TRUE(field.waitFor("ready")) << field.out.constData();
    ASSERT_TRUE(x11test::bringForward(ws, field.pid()));

    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(QStringLiteral("earlier clipboard"));

    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("test"), dir.filePath("defaults.json"));
    QStringList log;
    const PasteDeps deps = x11test::routeDeps(*desktop, defaults, log);
    PasteTargets::store(defaults, PasteTarget::front);
    OtherApp other(ws, desktop->windowList());
    other.start();
    Paster paster(deps, &other);

    paster.pasteIntoClaude(QStringLiteral("from the paste route"));
    EXPECT_TRUE(field.waitFor("text from the paste route")) << field.out.constData() << "\n"
                                                            << qPrintable(log.join('\n'));
    EXPECT_TRUE(log.contains("no Paste menu item, sent ⌘V")) << qPrintable(log.join('\n'));
    // The restore comes a second after the paste.
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 5000));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard"));
}

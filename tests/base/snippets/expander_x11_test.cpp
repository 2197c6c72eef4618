// The snippet expander on a real X display: a trigger typed on the server's keyboard into another
// client's real text field is seen by the XInput2 key watch, and the paste route erases it with
// Backspaces and pastes the snippet with Ctrl+V (synthetic keys, which the watch does not take
// for typing). CTest's snippets_x11 runs this under xvfb-run
// with openbox; elsewhere it skips.
//
// Linux has no accessibility backend for other applications yet, so the one element the paste
// route asks about (the focused message box of the app in front) is answered here by a stand-in
// that names the test client's field; everything else is the real X11 desktop.
#include "base/chat_bridge/chat_apps.h"
#include "base/chat_bridge/other_app.h"
#include "base/chat_bridge/paster.h"
#include "base/snippets/expander.h"
#include "lens_library.h"
#include "platform/facilities.h"
#include "support/x11_route.h"
#include "support/x11_user_keys.h"

#include <gtest/gtest.h>

namespace {

using platform::AxElement;
using platform::AxResult;

// The test client's window and its focused field, as an accessibility backend would report
// the Claude app's message box.
class FieldAccessibility final : public platform::Accessibility {
public:
    FieldAccessibility(qint64 pid, platform::AxRect frame) : pid_(pid), frame_(frame) {}
    AxElement application(qint64 pid) const override { return {backend, pid, 0}; }
    AxElement systemWide() const override { return {backend, -1, 0}; }
    AxResult attribute(const AxElement& e, const QString& name) override
    {
        if (e.pid != pid_)
            return {platform::AxError::invalidElement, {}};
        if (e.node == 0 && name == QLatin1String("AXFocusedUIElement"))
            return {platform::AxError::success, AxElement{backend, pid_, 1}};
        if (e.node != 1)
            return {platform::AxError::attributeUnsupported, {}};
        if (name == QLatin1String("AXRole"))
            return {platform::AxError::success, QStringLiteral("AXTextArea")};
        if (name == QLatin1String("AXPlaceholderValue"))
            return {platform::AxError::success, QStringLiteral("Write your prompt to Claude")};
        if (name == QLatin1String("AXPosition"))
            return {platform::AxError::success, platform::AxPoint{frame_.x, frame_.y}};
        if (name == QLatin1String("AXSize"))
            return {platform::AxError::success, platform::AxSize{frame_.width, frame_.height}};
        return {platform::AxError::attributeUnsupported, {}};
    }
    int setAttribute(const AxElement&, const QString&, const platform::AxValue&) override
    {
        return platform::AxError::attributeUnsupported;
    }
    int perform(const AxElement&, const QString&) override { return platform::AxError::actionUnsupported; }
    AxResult elementAtPosition(const AxElement&, platform::AxPoint) override
    {
        return {platform::AxError::cannotComplete, {}};
    }

private:
    static constexpr quint64 backend = 0x7e;
    qint64 pid_;
    platform::AxRect frame_;
};

class ExpanderX11 : public x11test::Test {};

} // namespace

TEST_F(ExpanderX11, ATypedTriggerInARealFieldBecomesTheSnippet)
{
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    platform::Workspace& ws = *services.workspace;
    const platform::AxRect frame{80, 80, 360, 60};
    // The client is started the way a desktop starts the Claude app, so the desktop knows it by
    // the Claude app's identifier.
    const QString claude = QStringLiteral("com.anthropic.claudefordesktop");
    qputenv("GIO_LAUNCHED_DESKTOP_FILE", QFile::encodeName("/usr/share/applications/" + claude + ".desktop"));
    x11test::Peer field({"--field", "--caption", "Claude", "--frame", "80,80,360,60"});
    qunsetenv("GIO_LAUNCHED_DESKTOP_FILE");
    ASSERT_TRUE(field.waitFor("ready")) << field.out.constData();
    ASSERT_TRUE(x11test::waitFor([&] {
        const std::optional<platform::RunningApp> app = ws.app(field.pid());
        return app && app->bundleId == claude;
    })) << "the desktop does not know the client as the Claude app";
    services.accessibility = std::make_shared<FieldAccessibility>(field.pid(), frame);
    const QString exe = QCoreApplication::applicationFilePath();
    auto desktop = std::make_shared<platform::Desktop>(platform::Bundle::locate(exe),
                                                       platform::Folders::fromEnvironment(), services);
    ASSERT_TRUE(x11test::bringForward(ws, field.pid()));

    platform::Pasteboard& pb = desktop->pasteboards().general();
    pb.clearContents();
    pb.setString(QStringLiteral("earlier clipboard"));

    LensLibrary lib;
    lib.mine("sig.md", "# sig\n\nBest, Ann\n");
    QStringList log;
    const BridgeDeps deps = x11test::routeDeps(*desktop, *lib.defaults, log);
    OtherApp other(ws, desktop->windowList());
    Paster paster(deps, &other);

    Expander::Deps d;
    d.monitors = &desktop->monitors();
    d.workspace = &ws;
    d.privacy = &desktop->privacy();
    d.defaults = lib.defaults.get();
    d.lensesOn = [] { return true; };
    d.promptApps = ChatApps::promptApps();
    d.paste = [&paster](const QString& text, int deleting, qint64 pid) { paster.paste(text, deleting, pid); };
    d.log = deps.log;
    Expander expander(lib.store(), true, d);
    ASSERT_TRUE(expander.watching()) << "the X server gave no key watch";

    x11test::UserKeyboard user(*platform::lnx::X11Connection::shared());
    ASSERT_EQ(user.problem(), "");
    ASSERT_TRUE(user.type(QStringLiteral("hi ;sig")));
    EXPECT_TRUE(field.waitFor("text hi Best, Ann")) << field.out.constData() << "\n" << qPrintable(log.join('\n'));
    ASSERT_TRUE(x11test::waitFor([&] { return !paster.queue().busy(); }, 5000));
    EXPECT_EQ(pb.string(), QStringLiteral("earlier clipboard")) << "the user's clipboard is back";
}

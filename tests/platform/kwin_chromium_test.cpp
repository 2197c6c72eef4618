// A paste into a Wayland-native Chromium (--ozone-platform=wayland, its accessibility on) on KDE's
// real Wayland desktop (support/kwin_windows.h), by the two roads the paste route takes there:
// text at the message box's caret through the accessibility bus, and our clipboard pasted by the
// paste key, which goes through the desktop's keyboard portal while a Wayland app is in front.
// CTest's chromium_wayland runs these.
#include "platform/linux/atspi/atspi_accessibility.h"
#include "support/kwin_windows.h"
#include "support/test_paths.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using namespace kwintest;

class KwinChromium : public waylandtest::KwinTest {
protected:
    // Chromium's page up on the desktop, its message box found and focused, the window active.
    void open(platform::lnx::AtspiAccessibility& ax)
    {
        QProcess* p = startChromium(*session, home);
        if (!p)
            GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
        frames = KwinFrames::shared(session->busAddress());
        // Chromium's browser process owns the window; it is the first process started.
        pid = p->processId();
        ASSERT_TRUE(reportsUntil(
            *frames, [&] { return windowOf(*frames, pid).has_value(); }, 90'000))
            << "Chromium's window never came: " << qPrintable(session->said(QStringLiteral("chromium")).right(1500));
        ASSERT_TRUE(x11test::waitFor([&] { return (box = waylandtest::firstTextArea(ax, pid)).has_value(); }, 60'000))
            << "the page's message box never showed on the accessibility bus";
        QString why;
        ASSERT_TRUE(frames->activate(windowOf(*frames, pid)->id, &why)) << qPrintable(why);
        EXPECT_EQ(ax.setAttribute(*box, QStringLiteral("AXFocused"), true), platform::AxError::success);
        ASSERT_TRUE(x11test::waitFor([&] {
            return ax.attribute(*box, QStringLiteral("AXFocused")).value == platform::AxValue(true);
        })) << "the message box did not take the focus";
    }
    // What the page says its message box holds (its title reports it).
    QString boxText() const
    {
        const std::optional<KwinWindow> w = windowOf(*frames, pid);
        if (!w)
            return {};
        return QJsonDocument::fromJson(w->caption.section(QStringLiteral(" - "), 0, 0).toUtf8())
            .object()
            .value(QStringLiteral("box"))
            .toString();
    }

    QTemporaryDir home;
    std::shared_ptr<KwinFrames> frames;
    qint64 pid = 0;
    std::optional<AxElement> box;
};

// Text at the caret: Chromium takes it whole, or says it took none (the route then pastes).
TEST_F(KwinChromium, TextAtTheCaretLandsOrIsRefused)
{
    platform::lnx::AtspiAccessibility ax(session->accessibilityBus());
    open(ax);
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString words = QStringLiteral("at the caret: café 🦊");
    const int said = ax.setAttribute(*box, QStringLiteral("AXSelectedText"), words);
    std::printf("chromium on Wayland, text at the caret: %s\n",
                said == platform::AxError::success ? "taken" : qPrintable(QStringLiteral("refused (%1)").arg(said)));
    if (said == platform::AxError::success)
        EXPECT_TRUE(x11test::waitFor([&] { return boxText() == words; }))
            << "said taken, the page holds \"" << qPrintable(boxText()) << "\"";
    else
        EXPECT_EQ(boxText(), QString()) << "refused, yet the page holds text";
    session->end(QStringLiteral("chromium"));
}

// Our paste key while Chromium is in front: through the keyboard portal, and the page's message box
// holds our clipboard.
TEST_F(KwinChromium, ThePasteKeyLandsOurClipboardInTheMessageBox)
{
    platform::lnx::AtspiAccessibility ax(session->accessibilityBus());
    open(ax);
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString name = QStringLiteral("paste-peer");
    const QString words = QStringLiteral("pasted into chromium: café");
    QString said;
    QProcess* peer = waylandtest::clipboardPeerWith(*session, name, words, &said);
    ASSERT_TRUE(peer) << qPrintable(said);
    // The peer's start may have taken the front: the person is back in Chromium.
    QString why;
    ASSERT_TRUE(frames->activate(windowOf(*frames, pid)->id, &why)) << qPrintable(why);
    peer->write("paste\n");
    ASSERT_TRUE(x11test::waitFor([&] { return session->said(name).contains("pasted "); }, 30'000))
        << qPrintable(session->said(name));
    EXPECT_TRUE(session->said(name).contains("pasted yes")) << qPrintable(session->said(name));
    EXPECT_TRUE(x11test::waitFor([&] { return boxText() == words; }))
        << "the page holds \"" << qPrintable(boxText()) << "\"";
    session->end(name);
    session->end(QStringLiteral("chromium"));
}

} // namespace

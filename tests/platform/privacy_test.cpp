#include "platform/privacy.h"
#include "platform/sim/sim_privacy.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <map>

using platform::LinuxPrivacy;
using platform::Privacy;
using platform::PrivacyPane;
using platform::AuthStatus::authorized;
using platform::AuthStatus::denied;
using platform::AuthStatus::notDetermined;
using platform::sim::Answer;
using platform::sim::Permission;
using platform::sim::SimPrivacy;

namespace {
// Runs queued callbacks until `done` or a generous bound of turns passes.
template <typename Pred> bool spin(Pred done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
        QCoreApplication::processEvents();
    return done();
}

// A hand-driven "later": tasks wait until the test moves time on.
struct Later {
    qint64 now = 0;
    std::multimap<qint64, std::function<void()>> due;
    SimPrivacy::Later hook()
    {
        return [this](qint64 ms, std::function<void()> fn) { due.emplace(now + ms, std::move(fn)); };
    }
    void advance(qint64 ms)
    {
        now += ms;
        while (!due.empty() && due.begin()->first <= now) {
            auto fn = std::move(due.begin()->second);
            due.erase(due.begin());
            fn();
        }
    }
};
} // namespace

TEST(Privacy, PaneAddresses)
{
    const struct {
        PrivacyPane pane;
        const char* suffix;
    } cases[] = {
        {PrivacyPane::accessibility, "Accessibility"},
        {PrivacyPane::screenCapture, "ScreenCapture"},
        {PrivacyPane::listenEvent, "ListenEvent"},
        {PrivacyPane::microphone, "Microphone"},
        {PrivacyPane::speechRecognition, "SpeechRecognition"},
        {PrivacyPane::locationServices, "LocationServices"},
        {PrivacyPane::calendars, "Calendars"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Privacy::paneURL(c.pane),
                  QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_") + c.suffix);
}

TEST(LinuxPrivacy, TheSessionGrantsOrWithholds)
{
    // An X11 session gives every app the screen and the keys; a Wayland one no keys, even to an
    // X client of its XWayland, and the screen through its portal, while other apps' controls
    // come over its accessibility bus.
    const struct {
        const char* session;
        bool x, wayland;
        bool trusted, screen, input;
    } cases[] = {
        {"X11", true, false, true, true, true},
        {"Wayland with XWayland", true, true, true, true, false},
        {"Wayland without XWayland", false, true, true, true, false},
        {"no display", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        LinuxPrivacy p([&c] { return c.x; }, [] { return true; }, [&c] { return c.wayland; });
        EXPECT_EQ(p.trusted(), c.trusted) << c.session;
        EXPECT_EQ(p.requestTrust(true), c.trusted) << c.session;
        EXPECT_EQ(p.screenAccess(), c.screen) << c.session;
        EXPECT_EQ(p.requestScreenAccess(), c.screen) << c.session;
        EXPECT_EQ(p.inputAccess(), c.input) << c.session;
        EXPECT_EQ(p.requestInputAccess(), c.input) << c.session;
        EXPECT_EQ(p.wayland(), c.wayland) << c.session;
        // Nothing gates these per application on Linux.
        EXPECT_EQ(p.microphoneStatus(), authorized);
        EXPECT_EQ(p.speechStatus(), authorized);
        // There are no System Settings panes to open, and the texts say so.
        EXPECT_FALSE(p.openPane(Privacy::paneURL(PrivacyPane::accessibility)));
        EXPECT_FALSE(p.settingsPanes());
    }
    // Accessibility switched off is still off on Wayland.
    LinuxPrivacy off([] { return true; }, [] { return false; }, [] { return true; });
    EXPECT_FALSE(off.trusted());
}

TEST(LinuxPrivacy, OffscreenSessionHasNoX)
{
    // The tests run on the offscreen platform (or none): no display to read or post keys on.
    EXPECT_FALSE(LinuxPrivacy::qtHasX());
    EXPECT_FALSE(LinuxPrivacy({}, {}, [] { return false; }).trusted());
}

TEST(LinuxPrivacy, MediaRequestsAnswerOnTheEventLoop)
{
    LinuxPrivacy p([] { return false; });
    std::optional<bool> mic;
    std::optional<int> speech;
    p.requestMicrophone([&](bool granted) { mic = granted; });
    p.requestSpeech([&](int status) { speech = status; });
    // Like the platform's callbacks, not before the request returns.
    EXPECT_FALSE(mic.has_value());
    ASSERT_TRUE(spin([&] { return mic && speech; }));
    EXPECT_TRUE(*mic);
    EXPECT_EQ(*speech, authorized);
}

TEST(SimAnswer, Parses)
{
    const struct {
        const char* text;
        std::optional<Answer> answer;
    } cases[] = {
        {"grant", Answer{Answer::grant, 0}},
        {"deny", Answer{Answer::deny, 0}},
        {"grant-after 2.0", Answer{Answer::grantAfter, 2.0}},
        {"  grant-after   0.5 ", Answer{Answer::grantAfter, 0.5}},
        {"grant-after", std::nullopt},
        {"grant-after -1", std::nullopt},
        {"grant-after soon", std::nullopt},
        {"grant now", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer::parse(QString::fromLatin1(c.text)), c.answer) << c.text;
}

TEST(SimPrivacy, StartsWithNothingGranted)
{
    SimPrivacy p;
    EXPECT_FALSE(p.trusted());
    EXPECT_FALSE(p.screenAccess());
    EXPECT_FALSE(p.inputAccess());
    EXPECT_EQ(p.microphoneStatus(), notDetermined);
    EXPECT_EQ(p.speechStatus(), notDetermined);
    p.set(Permission::screen, true);
    EXPECT_TRUE(p.screenAccess());
    EXPECT_FALSE(p.trusted());
}

TEST(SimPrivacy, RequestsAreAnsweredAsScripted)
{
    Later later;
    SimPrivacy p(later.hook());
    p.answer(Permission::accessibility, {Answer::grantAfter, 2.0});
    p.answer(Permission::screen, {Answer::grant});
    p.answer(Permission::input, {Answer::deny});

    // Only the prompting form reaches the user.
    EXPECT_FALSE(p.requestTrust(false));
    EXPECT_TRUE(later.due.empty());
    EXPECT_FALSE(p.requestTrust(true));
    later.advance(1999);
    EXPECT_FALSE(p.trusted());
    later.advance(1);
    EXPECT_TRUE(p.trusted());

    EXPECT_TRUE(p.requestScreenAccess());
    EXPECT_FALSE(p.requestInputAccess());
    EXPECT_EQ(p.status(Permission::input), denied);

    EXPECT_EQ(p.requests(), (QStringList{"accessibility", "accessibility prompt", "screen", "input"}));
}

TEST(SimPrivacy, MediaCallbacksFollowTheAnswer)
{
    Later later;
    SimPrivacy p(later.hook());
    p.answer(Permission::microphone, {Answer::grantAfter, 3.0});
    std::optional<bool> mic;
    std::optional<int> speech;
    p.requestMicrophone([&](bool g) { mic = g; });
    p.requestSpeech([&](int s) { speech = s; }); // no answer scripted: the user refuses
    later.advance(0);
    EXPECT_FALSE(mic.has_value());
    EXPECT_EQ(speech, denied);
    later.advance(3000);
    EXPECT_EQ(mic, true);
    EXPECT_EQ(p.microphoneStatus(), authorized);
}

TEST(SimPrivacy, DenialKeepsAnEarlierGrant)
{
    SimPrivacy p;
    p.setStatus(Permission::speech, authorized);
    p.answer(Permission::speech, {Answer::deny});
    int answered = -1;
    p.requestSpeech([&](int s) { answered = s; });
    EXPECT_EQ(answered, authorized);
}

TEST(SimPrivacy, RecordsPanesAndReads)
{
    SimPrivacy p;
    const QString pane = Privacy::paneURL(PrivacyPane::screenCapture);
    EXPECT_TRUE(p.openPane(pane));
    EXPECT_EQ(p.openedPanes(), QStringList{pane});
    p.trusted();
    p.screenAccess();
    EXPECT_EQ(p.reads(), 2);
}

TEST(Privacy, InstalledProviderIsCurrent)
{
    auto sim = std::make_shared<SimPrivacy>();
    sim->set(Permission::accessibility, true);
    Privacy::install(sim);
    EXPECT_TRUE(Privacy::current().trusted());
    Privacy::install(nullptr);
    // Back to the Linux provider, which sees no X here.
    EXPECT_FALSE(Privacy::current().trusted());
}

TEST(LinuxPrivacy, TrustNeedsTheSessionsAccessibilitySwitchedOn)
{
    bool on = false;
    LinuxPrivacy p([] { return true; }, [&on] { return on; });
    EXPECT_FALSE(p.trusted());
    EXPECT_FALSE(p.requestTrust(true));
    // Keys and the screen do not depend on it.
    EXPECT_TRUE(p.inputAccess());
    EXPECT_TRUE(p.screenAccess());
    EXPECT_EQ(p.trustCommand(),
              std::optional<QString>("gsettings set org.gnome.desktop.interface toolkit-accessibility true"));
    on = true;
    EXPECT_TRUE(p.trusted());
}

// The desktop services that reach other apps, on real Wayland desktops (support/wayland_session.h):
// on KDE's the shortcuts come through the GlobalShortcuts portal and follow a person's keys
// (pressed through the RemoteDesktop portal's keyboard, which the compositor takes as input);
// on weston, which has no portals, the shortcuts and the key monitors say in one line that they
// are not available and neither waits (the screen picture and the keys into other apps are
// wayland_portals' rows). CTest's wayland_services runs these.
#include "platform/hotkeys.h"
#include "platform/linux/linux_session.h"
#include "platform/linux/portals/portal_hotkeys.h"
#include "platform/monitors.h"
#include "support/wayland_session.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::Hotkey;
using platform::Hotkeys;
using platform::lnx::PortalHotkeys;
using platform::lnx::SessionType;

class KwinServices : public waylandtest::KwinTest {};
class WestonServices : public waylandtest::WestonTest {};

// evdev key codes, as a keyboard sends them.
constexpr int ctrl = 29, alt = 56, keyH = 35, keyJ = 36, space = 57;

const Hotkey highlight{QStringLiteral("highlight"), QStringLiteral("Highlight an area of the screen"),
                       QStringLiteral("CTRL+ALT+H")};
const Hotkey talk{QStringLiteral("talk"), QStringLiteral("Hold to talk"), QStringLiteral("CTRL+ALT+SPACE")};

// What the shortcuts said, in order: "+id" pressed, "-id" let go.
struct Heard {
    QStringList events;
    explicit Heard(Hotkeys& h)
    {
        QObject::connect(&h, &Hotkeys::pressed, [this](const QString& id) { events << QLatin1Char('+') + id; });
        QObject::connect(&h, &Hotkeys::released, [this](const QString& id) { events << QLatin1Char('-') + id; });
    }
    bool waitFor(const QString& e)
    {
        return x11test::waitFor([&] { return events.contains(e); });
    }
};

bool boundOrEnded(const Hotkeys& h)
{
    return x11test::waitFor([&] {
        const Hotkeys::State s = h.state();
        return s == Hotkeys::State::bound || s == Hotkeys::State::unavailable || s == Hotkeys::State::refused;
    });
}

// The app asks for both shortcuts in one turn; KDE binds them to the keys asked for without a
// question, and a press and a release of those keys come back as the shortcut's own.
TEST_F(KwinServices, ShortcutsAreBoundAtOnceAndFollowTheKeys)
{
    PortalHotkeys hotkeys(session->busAddress());
    Heard heard(hotkeys);
    hotkeys.bind({highlight});
    hotkeys.bind({talk});
    ASSERT_TRUE(boundOrEnded(hotkeys));
    ASSERT_EQ(hotkeys.state(), Hotkeys::State::bound) << qPrintable(hotkeys.why());
    EXPECT_EQ(hotkeys.trigger(highlight.id), QStringLiteral("Ctrl+Alt+H"));
    EXPECT_EQ(hotkeys.trigger(talk.id), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_TRUE(hotkeys.why().isEmpty());

    QString why;
    ASSERT_TRUE(session->keys({ctrl, alt, keyH}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(heard.waitFor(QStringLiteral("+highlight"))) << qPrintable(heard.events.join(u' '));
    EXPECT_FALSE(heard.events.contains(QStringLiteral("-highlight"))) << "let go before the keys were";
    ASSERT_TRUE(session->keys({keyH, alt, ctrl}, false, &why)) << qPrintable(why);
    ASSERT_TRUE(heard.waitFor(QStringLiteral("-highlight"))) << qPrintable(heard.events.join(u' '));

    // The hold to talk: pressed while the keys are down, let go with them.
    ASSERT_TRUE(session->keys({ctrl, alt, space}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(heard.waitFor(QStringLiteral("+talk"))) << qPrintable(heard.events.join(u' '));
    ASSERT_TRUE(session->keys({space, alt, ctrl}, false, &why)) << qPrintable(why);
    ASSERT_TRUE(heard.waitFor(QStringLiteral("-talk"))) << qPrintable(heard.events.join(u' '));
    EXPECT_EQ(heard.events, (QStringList{"+highlight", "-highlight", "+talk", "-talk"}));
}

// Once bound, the desktop keeps them: keys the user chose in the desktop's settings are what a
// later start of the app finds, asked for nothing again.
TEST_F(KwinServices, ShortcutsKeepTheKeysTheUserChose)
{
    {
        PortalHotkeys first(session->busAddress());
        first.bind({highlight, talk});
        ASSERT_TRUE(boundOrEnded(first));
        ASSERT_EQ(first.state(), Hotkeys::State::bound) << qPrintable(first.why());
    }
    // What KDE's shortcut settings do when the user picks Ctrl+Alt+J instead.
    QDBusMessage set
        = QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"),
                                         QStringLiteral("org.kde.KGlobalAccel"), QStringLiteral("setForeignShortcut"));
    const QStringList action{PortalHotkeys::sessionToken, highlight.id, PortalHotkeys::sessionToken,
                             highlight.description};
    set << action << QVariant::fromValue(QList<int>{(Qt::CTRL | Qt::ALT | Qt::Key_J).toCombined()});
    const QDBusMessage r = session->bus().call(set, QDBus::Block, 5000);
    ASSERT_NE(r.type(), QDBusMessage::ErrorMessage) << qPrintable(r.errorMessage());

    PortalHotkeys later(session->busAddress());
    Heard heard(later);
    later.bind({highlight, talk});
    ASSERT_TRUE(boundOrEnded(later));
    ASSERT_EQ(later.state(), Hotkeys::State::bound) << qPrintable(later.why());
    EXPECT_EQ(later.trigger(highlight.id), QStringLiteral("Ctrl+Alt+J"));
    EXPECT_EQ(later.trigger(talk.id), QStringLiteral("Ctrl+Alt+Space"));
    QString why;
    ASSERT_TRUE(session->keys({ctrl, alt, keyJ}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(session->keys({keyJ, alt, ctrl}, false, &why)) << qPrintable(why);
    ASSERT_TRUE(heard.waitFor(QStringLiteral("-highlight"))) << qPrintable(heard.events.join(u' '));
    EXPECT_EQ(heard.events, (QStringList{"+highlight", "-highlight"}));
    // KDE's portal of Plasma 5 binds them with the session; bound ones are only listed, never
    // bound again, which would open the desktop's shortcut settings in front of the user.
    const QString portal = session->said(QStringLiteral("portal-kde"));
    EXPECT_GE(portal.count(QStringLiteral("ListShortcuts called")), 2) << qPrintable(portal.right(3000));
    EXPECT_EQ(portal.count(QStringLiteral("BindShortcuts called")), 0) << qPrintable(portal.right(3000));
}

// A shortcut asked for after the others were bound (a feature that starts later) is bound as
// well, and the earlier ones still answer.
TEST_F(KwinServices, AShortcutAskedForLaterIsBoundBesideTheOthers)
{
    const Hotkey first{QStringLiteral("first"), QStringLiteral("A first shortcut"), QStringLiteral("CTRL+ALT+F")};
    const Hotkey later{QStringLiteral("later"), QStringLiteral("A later shortcut"), QStringLiteral("CTRL+ALT+K")};
    constexpr int keyF = 33, keyK = 37;
    PortalHotkeys hotkeys(session->busAddress());
    Heard heard(hotkeys);
    hotkeys.bind({first});
    ASSERT_TRUE(boundOrEnded(hotkeys));
    ASSERT_EQ(hotkeys.state(), Hotkeys::State::bound) << qPrintable(hotkeys.why());
    hotkeys.bind({later});
    ASSERT_TRUE(x11test::waitFor([&] { return !hotkeys.trigger(later.id).isEmpty(); }))
        << int(hotkeys.state()) << qPrintable(hotkeys.why());
    EXPECT_EQ(hotkeys.state(), Hotkeys::State::bound);
    EXPECT_EQ(hotkeys.trigger(later.id), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(hotkeys.trigger(first.id), QStringLiteral("Ctrl+Alt+F"));
    QString why;
    ASSERT_TRUE(session->keys({ctrl, alt, keyK}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(session->keys({keyK, alt, ctrl}, false, &why)) << qPrintable(why);
    ASSERT_TRUE(heard.waitFor(QStringLiteral("-later"))) << qPrintable(heard.events.join(u' '));
    ASSERT_TRUE(session->keys({ctrl, alt, keyF}, true, &why)) << qPrintable(why);
    ASSERT_TRUE(session->keys({keyF, alt, ctrl}, false, &why)) << qPrintable(why);
    ASSERT_TRUE(heard.waitFor(QStringLiteral("-first"))) << qPrintable(heard.events.join(u' '));
    EXPECT_EQ(heard.events, (QStringList{"+later", "-later", "+first", "-first"}));
}

// One service that reaches other apps, asked as the app asks it on a Wayland session; what it
// answered, or none while it has not.
struct ServiceCase {
    const char* name;
    const char* line; // the "platform:" line that says it is not available
    std::function<std::optional<bool>(waylandtest::Session&)> ask;
};

const SessionType wayland{true, true, QStringLiteral("weston")};

const QList<ServiceCase>& services()
{
    static const QList<ServiceCase> cases{
        {"shortcuts",
         "platform: desktop shortcuts not available (this desktop has no portal for apps' shortcuts (no "
         "xdg-desktop-portal on the session bus))",
         [](waylandtest::Session& s) -> std::optional<bool> {
             const std::shared_ptr<Hotkeys> h = platform::lnx::makeHotkeys(wayland, s.busAddress());
             h->bind({highlight});
             if (!x11test::waitFor([&] { return h->state() == Hotkeys::State::unavailable; }))
                 return std::nullopt;
             return false;
         }},
        {"global key monitors",
         "platform: global input monitors not available on Wayland, which gives no app the keys of another (told "
         "not granted)",
         [](waylandtest::Session&) -> std::optional<bool> {
             return platform::lnx::makeMonitors(wayland)
                 ->addGlobal(platform::InputMask::keyDown, [](const platform::InputEvent&) {})
                 .has_value();
         }},
    };
    return cases;
}

TEST_F(WestonServices, EveryServiceSaysItIsNotAvailableAndNoneWaits)
{
    for (const ServiceCase& c : services()) {
        atspitest::PlatformLines lines;
        const std::optional<bool> answer = c.ask(*session);
        ASSERT_TRUE(answer.has_value()) << c.name << " never answered";
        EXPECT_FALSE(*answer) << c.name;
        EXPECT_EQ(lines.count(QLatin1String(c.line)), 1) << c.name << ": " << qPrintable(lines.lines().join(u'\n'));
    }
}

} // namespace

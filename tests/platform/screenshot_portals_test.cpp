// The screenshot portals of GNOME's and sway's real Wayland desktops (headless,
// support/wayland_session.h): GNOME's shell asks in a dialog of its own whether the app may take
// pictures, the person presses Deny or Allow, and GNOME keeps that answer; the wlroots portal hands over
// the whole screen without asking. CTest's wayland_portals runs these.
#include "platform/linux/atspi/atspi_accessibility.h"
#include "platform/linux/portals/portal_screenshot.h"
#include "support/wayland_session.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using platform::AxElement;
using waylandtest::shellButton;

class GnomePortals : public waylandtest::GnomeTest {};
class SwayPortals : public waylandtest::SwayTest {};

// The words a failed picture gives, waited for.
std::optional<QString> take(waylandtest::Session& s, const std::function<void()>& meanwhile = {})
{
    std::optional<QString> why;
    platform::lnx::PortalScreenshot::take(s.bus(), [&](QImage p, QString w) { why = p.isNull() ? w : QString(); });
    if (meanwhile)
        meanwhile();
    x11test::waitFor([&] { return why.has_value(); }, x11test::startMs);
    return why;
}

TEST_F(GnomePortals, ADenyInTheShellsDialogIsToldWithTheMendAndKept)
{
    // The shell asks; Deny has the focus, and the shell's buttons offer no action on the
    // accessibility bus, so the person's Return answers.
    const auto answerDeny = [&] {
        AxElement deny;
        ASSERT_TRUE(x11test::waitFor(
            [&] {
                deny = shellButton(*session, QStringLiteral("Deny"));
                return !deny.isNull();
            },
            x11test::startMs))
            << "no Deny button showed";
        QString failed;
        ASSERT_TRUE(session->gnomeKey(0xff0d, &failed)) << qPrintable(failed);
    };
    const QString mend = QStringLiteral("PermissionStore.DeletePermission screenshot screenshot ''");
    std::optional<QString> why = take(*session, answerDeny);
    ASSERT_TRUE(why.has_value()) << "the portal never answered";
    EXPECT_TRUE(why->contains(mend)) << qPrintable(*why);

    // GNOME keeps the answer: the next picture fails at once, and says so again.
    QElapsedTimer t;
    t.start();
    why = take(*session);
    ASSERT_TRUE(why.has_value());
    EXPECT_TRUE(why->contains(mend)) << qPrintable(*why);
    EXPECT_LT(t.elapsed(), 5000);

    // The command the words give, run as they say, lets the shell ask again.
    const QString command = why->mid(why->indexOf(QStringLiteral("gdbus ")));
    QProcess run;
    run.setProcessEnvironment(session->environment());
    run.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(run.waitForFinished(10000));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    bool asked = false;
    why = take(*session, [&] {
        asked = x11test::waitFor([&] { return !shellButton(*session, QStringLiteral("Deny")).isNull(); },
                                 x11test::startMs);
        answerDeny();
    });
    EXPECT_TRUE(asked) << "the shell did not ask again after the mend";
}

// The person presses Allow instead (Tab from Deny, then Return): the picture is the whole screen
// with mousepad's window drawn on it, and GNOME keeps that answer: the next one comes without a
// question.
TEST_F(GnomePortals, AnAllowInTheShellsDialogGivesTheScreenAndIsKept)
{
    // Whatever an earlier case answered is forgotten, as the Deny's mend does it.
    QProcess forget;
    forget.setProcessEnvironment(session->environment());
    forget.start(QStringLiteral("gdbus"),
                 {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
                  QStringLiteral("org.freedesktop.impl.portal.PermissionStore"), QStringLiteral("--object-path"),
                  QStringLiteral("/org/freedesktop/impl/portal/PermissionStore"), QStringLiteral("--method"),
                  QStringLiteral("org.freedesktop.impl.portal.PermissionStore.DeletePermission"),
                  QStringLiteral("screenshot"), QStringLiteral("screenshot"), QStringLiteral("")});
    ASSERT_TRUE(forget.waitForFinished(10000));
    QTemporaryDir home;
    QProcess* p = waylandtest::startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    ASSERT_TRUE(waylandtest::waitForAccessibleWindow(*session, p->processId()));

    const auto picture = [&](const std::function<void()>& meanwhile) {
        std::optional<QString> why;
        QImage got;
        platform::lnx::PortalScreenshot::take(session->bus(), [&](QImage image, QString w) {
            got = image;
            why = w;
        });
        if (meanwhile)
            meanwhile();
        EXPECT_TRUE(x11test::waitFor([&] { return why.has_value(); }, x11test::startMs)) << "the portal never answered";
        EXPECT_TRUE(got.isNull() == !why.value_or(QString()).isEmpty()) << qPrintable(why.value_or(QString()));
        return got;
    };
    bool asked = false;
    const QImage first = picture([&] {
        asked = x11test::waitFor([&] { return !shellButton(*session, QStringLiteral("Allow")).isNull(); },
                                 x11test::startMs);
        QString failed;
        EXPECT_TRUE(session->gnomeKey(0xff09, &failed) && session->gnomeKey(0xff0d, &failed)) << qPrintable(failed);
    });
    ASSERT_TRUE(asked) << "the shell did not ask";
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), QSize(1280, 800));
    // Mousepad's text view is the only white on the screen (the shell draws in greys and blue).
    const auto whites = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); y += 4)
            for (int x = 0; x < image.width(); x += 4)
                n += qRed(image.pixel(x, y)) > 245 && qGreen(image.pixel(x, y)) > 245 && qBlue(image.pixel(x, y)) > 245;
        return n;
    };
    EXPECT_GT(whites(first), 2000) << "mousepad's window is not on the picture";

    // Kept: no question this time.
    const QImage second = picture([&] {
        EXPECT_FALSE(x11test::waitFor([&] { return !shellButton(*session, QStringLiteral("Allow")).isNull(); }, 1000))
            << "the shell asked again after an Allow";
    });
    EXPECT_EQ(second.size(), QSize(1280, 800));
    session->end(QStringLiteral("mousepad"));
}

TEST_F(SwayPortals, AScreenPictureIsTheWholeScreenWithAWindowOnIt)
{
    QTemporaryDir home;
    QProcess* p = waylandtest::startMousepad(*session, home);
    if (!p)
        GTEST_SKIP() << "mousepad is not installed (scripts/setup installs it)";
    ASSERT_TRUE(waylandtest::waitForAccessibleWindow(*session, p->processId()));
    std::optional<QString> why;
    QImage picture;
    platform::lnx::PortalScreenshot::take(session->bus(), [&](QImage got, QString w) {
        picture = got;
        why = w;
    });
    ASSERT_TRUE(x11test::waitFor([&] { return why.has_value(); }, x11test::startMs));
    ASSERT_FALSE(picture.isNull()) << qPrintable(*why);
    EXPECT_EQ(picture.size(), QSize(1280, 800));
    // Mousepad's window is drawn on it: more than one colour.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 16)
        for (int x = 0; x < picture.width(); x += 16)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 2);
    session->end(QStringLiteral("mousepad"));
}

} // namespace

// This session's desktop without an X server (the offscreen platform the suite runs on): every
// call that needs one answers "not granted" or "nothing" and says so once.
#include "platform/facilities.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {
// A Qt message handler is a plain function and can capture nothing, so the lines it keeps must
// live outside the test.
QStringList lines;
void keep(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("platform:")))
        lines << message;
}
} // namespace

// Every case runs twice but may log only one line, so the second call has to answer the same way
// in silence. The list is emptied before each case, so each one also has to bring a line of its
// own: a single notice shared by all the facilities would leave the later cases with none.
TEST(OffscreenDesktop, EachCallAnswersNothingWithOnePlatformLine)
{
    // With a real X server these calls could succeed, and the refusals expected here would not
    // hold.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        GTEST_SKIP() << "runs on the offscreen platform";
    const std::shared_ptr<Desktop> d = Desktop::linuxSession();
    QTemporaryDir dir;
    const struct {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"window list", [&] { EXPECT_TRUE(d->windowList().onScreenWindows(true).isEmpty()); }},
        {"frontmost",
         [&] {
             EXPECT_FALSE(d->workspace().frontmost());
             EXPECT_FALSE(d->workspace().activate({1, QStringLiteral("x"), {}, {}, ActivationPolicy::regular}));
         }},
        {"keys",
         [&] {
             EXPECT_FALSE(d->keys().post({MacKey::v, ModifierFlag::command, true}));
         }},
        {"monitors", [&] { EXPECT_FALSE(d->monitors().addGlobal(InputMask::keyDown, [](const InputEvent&) {})); }},
        {"capture",
         [&] {
             // The start value -1 can't be mistaken for the expected failure code 1, so a callback
             // that never ran is noticed.
             int exit = -1;
             d->capture().rect({0, 0, 10, 10}, dir.filePath("x.png"), [&](int e) { exit = e; });
             // The result may come through the event loop, so pending events are run before it is
             // checked.
             QCoreApplication::processEvents();
             EXPECT_EQ(exit, 1);
             EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
         }},
        {"pasteboard",
         [&] {
             // The pasteboard is the exception to answering nothing: it still works within the
             // process. The count is read afresh on each run because the first run has already
             // raised it.
             const qint64 c = d->pasteboards().general().changeCount();
             EXPECT_TRUE(d->pasteboards().general().setString(QStringLiteral("inside")));
             EXPECT_EQ(d->pasteboards().general().changeCount(), c + 1);
             EXPECT_EQ(d->pasteboards().general().string(), "inside");
         }},
        {"accessibility",
         [&] {
             AxElement app = d->accessibility().application(1);
             EXPECT_EQ(d->accessibility().attribute(app, "AXRole").error, AxError::cannotComplete);
         }},
        {"claude links", [&] { EXPECT_FALSE(d->opener().open(QUrl(QStringLiteral("claude://claude.ai/new?q=x")))); }},
    };
    const QtMessageHandler previous = qInstallMessageHandler(keep);
    for (const auto& c : cases) {
        lines.clear();
        c.call();
        c.call();
        EXPECT_EQ(lines.size(), 1) << c.what << ": " << qPrintable(lines.join(" | "));
    }
    // The previous handler goes back in, or the messages of later tests would be swallowed by
    // keep().
    qInstallMessageHandler(previous);
}

// The guide checks that ask the guide agent themselves, in the real binary over simulated
// desktops, against the real engine and the scripted agent: the full run and the page capture
// (of a real page as Debian's chromium draws it), what they print, the pictures they draw, the
// owner's rows covered also in the capture the agent is sent, and their private files gone; and
// the timing of the live guide, which starts its own runs as it does for a user.
#include "app/scripted_agent.h"
#include "base/guide/checks/owner_rows.h"
#include "base/guide/ring_plan.h"
#include "base/look/palette.h"
#include "support/timing_line.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace guideruns {

QProcessEnvironment withAgent(const AppSandbox& box, const QString& script, const QString& scene, double ratio)
{
    QProcessEnvironment env = withScriptedAgent(box, script);
    env.insert("ZEPHLE_DESKTOP", "sim:" + scene);
    env.insert("QT_SCALE_FACTOR", QString::number(ratio));
    return env;
}

QString runTimesOut(const QByteArray& out)
{
    static const QRegularExpression ms(" \\d+ms\n"), s("answered in \\d+s:");
    return QString::fromUtf8(out).replace(ms, " Nms\n").replace(s, "answered in Ns:");
}

// The check's own files in the private folder; none may be left.
QStringList leftBehind(const AppSandbox& box, const QString& kind)
{
    return QDir(box.runtime() + "/zephle").entryList({"zephle-" + kind + "-*"}, QDir::Files);
}

// The one guide run the engine made, as the agent got it.
QString runFolder(const AppSandbox& box)
{
    QDirIterator it(box.home(), QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QFileInfo f(it.next()); f.isFile() && f.fileName() == "input.png")
            return f.path();
    return {};
}

bool near(const QColor& a, const QColor& b, int by = 40)
{
    return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by
           && std::abs(a.blue() - b.blue()) <= by && a.alpha() > 200;
}

// Pixels of `image` in `box` (in pixels) that pass `test`.
int count(const QImage& image, const QRect& box, const std::function<bool(const QColor&)>& test)
{
    int n = 0;
    for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
        for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x)
            n += test(image.pixelColor(x, y));
    return n;
}
int countNear(const QImage& image, const QRect& box, const QColor& c)
{
    return count(image, box, [&](const QColor& p) { return near(p, c); });
}
bool dark(const QColor& c) { return c.alpha() > 200 && c.lightness() < 90; }

// A square of `side` pixels around a point given in points at `r` pixels per point.
QRect around(double x, double y, double r, int side = 3)
{
    return QRect(int(x * r) - side / 2, int(y * r) - side / 2, side, side);
}

const QColor ringRed = Palette::red().in(Palette::Scheme::light);
const QColor infoBlue = Guide::infoInk().in(Palette::Scheme::light);
// The bubble's discs in its dark look.
const QColor discBlue = Palette::blue().in(Palette::Scheme::dark);
const QColor discRed = Palette::red().in(Palette::Scheme::dark);

// Notes with a button, a field and the row that names the machine's owner; the Dock around it.
QByteArray notesScene(double scale, bool window)
{
    const QByteArray windows = R"([{"title": "Notes", "frame": [100, 100, 600, 400], "elements": [
        {"role": "AXButton", "title": "New Note", "frame": [120, 140, 60, 30]},
        {"role": "AXTextField", "description": "Title", "frame": [200, 140, 200, 24]},
        {"role": "AXRow", "title": "Signed in as Ada Lovelace", "frame": [120, 440, 250, 24]}]}])";
    return QByteArray(R"({"scene": 1, "os": {"user": "Ada Lovelace"},
        "screens": [{"name": "Built-in", "frame": [0, 0, 1440, 900], "visible": [0, 25, 1440, 875], "scale": )")
           + QByteArray::number(scale) + R"(}],
        "apps": [{"bundle": "com.example.notes", "name": "Notes", "pid": 4302, "front": true, "windows": )"
           + (window ? windows : QByteArray("[]")) + R"(},
          {"template": "dock", "items": ["Finder", "Safari"]}]})";
}

const char* checkTimings = "timing: agent store first use Nms\n"
                           "timing: agent store refresh Nms\n"
                           "timing: read 3 controls Nms\n"
                           "timing: Dock and menu bar Nms\n";
} // namespace guideruns

using namespace guideruns;

TEST(GuideRunChecks, TheFullRunRingsEveryStepCoversTheOwnerAndDrawsBothBubbles)
{
    for (const double r : {1.0, 2.0}) {
        SCOPED_TRACE(r);
        AppSandbox box;
        const QString out = box.dir.path() + "/check.png";
        const AppSandbox::Ended e = box.run({"--guide-check", "com.example.notes", "Make a note", out}, 60000,
                                            withAgent(box, "guide_check", sceneFile(box, notesScene(r, true)), r));
        EXPECT_EQ(e.status, 0) << e.out.constData() << e.err.constData();
        EXPECT_EQ(
            runTimesOut(e.out),
            QString(checkTimings)
                + "guide answered in Ns: {\"say\": \"Look at the New Note button\", \"target\": 1, \"do\": \"see\"}\n"
                  "{\"say\": \"Click New Note\", \"target\": 1, \"do\": \"click\"}\n"
                  "{\"say\": \"Click Safari in the Dock\", \"target\": 5, \"do\": \"click\"}\n"
                  "{\"say\": \"Type: Groceries in the Title box\", \"target\": 2, \"do\": \"type\"}\n"
                  "{\"say\": \"Click the Save button\", \"target\": 42, \"do\": \"click\"}\n"
                  "{\"after\": \"Then the note is saved.\", \"done\": true}\n"
                  "1. Look at the New Note button\n"
                  "2. Click New Note\n"
                  "3. Click Safari in the Dock\n"
                  "4. Type: Groceries in the Title box\n"
                  "5. Click the Save button (not on screen)\n");

        // The whole screen at its own scale, with the rings over the controls.
        const QImage rings(out);
        ASSERT_EQ(rings.size(), QSize(1440 * r, 900 * r));
        // The field's ring runs 4 points outside its left edge; the button's look and click share
        // one outline, the click's stroked last, with disc 1 blue at the left, disc 2 red at the right.
        EXPECT_GT(countNear(rings, around(196, 152, r), ringRed), 0);
        EXPECT_GT(countNear(rings, around(116, 155, r), ringRed), 0);
        EXPECT_GT(countNear(rings, around(110, 139, r), infoBlue), 0);
        EXPECT_EQ(countNear(rings, around(110, 139, r), ringRed), 0);
        EXPECT_GT(countNear(rings, around(174, 139, r), ringRed), 0);
        // The Dock's Safari icon is ringed too, low on the screen; nothing is ringed for step 5.
        EXPECT_GT(countNear(rings, QRect(0, 800 * r, 1440 * r, 100 * r), ringRed), 0);

        // The owner's row is covered in the ring picture and in the picture the agent got, whose
        // other words stay; its name never went into the agent's context.
        const QRect ownerRow(120 * r, 440 * r, 250 * r, 24 * r), newNote(120 * r, 140 * r, 60 * r, 30 * r);
        const QString run = runFolder(box);
        ASSERT_FALSE(run.isEmpty());
        const QImage sent(run + "/input.png");
        ASSERT_EQ(sent.size(), rings.size());
        for (const QImage* picture : {&rings, &sent})
            EXPECT_EQ(count(*picture, ownerRow, [](const QColor& c) { return c != Qt::white; }), 0);
        EXPECT_GT(count(sent, newNote, dark), 0);
        QFile context(run + "/context.md");
        ASSERT_TRUE(context.open(QIODevice::ReadOnly));
        const QByteArray said = context.readAll();
        EXPECT_FALSE(said.contains("Lovelace")) << said.constData();
        EXPECT_TRUE(said.contains(Guide::OwnerRows::hiddenLabel.toUtf8()));
        EXPECT_TRUE(said.contains("New Note"));

        // The bubble, dark, at the screen's ratio; with the box for telling more it grows.
        const QImage steps(box.dir.path() + "/check-steps.png"), more(box.dir.path() + "/check-more.png");
        ASSERT_FALSE(steps.isNull());
        ASSERT_FALSE(more.isNull());
        EXPECT_EQ(steps.width(), 340 * r);
        EXPECT_EQ(more.width(), steps.width());
        EXPECT_GT(more.height(), steps.height() + 20 * r);
        EXPECT_GT(count(steps, steps.rect(), dark), steps.width() * steps.height() / 2);
        // The steps' discs: the look in blue, the clicks in red.
        EXPECT_GT(count(steps, steps.rect(), [](const QColor& c) { return near(c, discBlue); }), 50 * r * r);
        EXPECT_GT(count(more, more.rect(), [](const QColor& c) { return near(c, discRed); }), 200 * r * r);

        EXPECT_EQ(leftBehind(box, "guide-check"), QStringList());
    }
}

TEST(GuideRunChecks, AFullRunThatFallsShortSaysSoAndEndsWithOne)
{
    const struct {
        const char* why;
        const char* bundle;
        bool window;
        const char* script;
        QString lines;
    } cases[] = {
        {"no such app", "com.example.none", true, "guide_check", "not running: com.example.none\n"},
        {"no window", "com.example.notes", false, "guide_check",
         QString(checkTimings).replace("read 3 controls", "read 0 controls") + "no window in Notes\n"},
        {"no steps in the answer", "com.example.notes", true, "guide_prose",
         QString(checkTimings) + "guide answered in Ns: I cannot see that app on the screen.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AppSandbox box;
        const QString out = box.dir.path() + "/check.png";
        const AppSandbox::Ended e = box.run({"--guide-check", c.bundle, "Make a note", out}, 60000,
                                            withAgent(box, c.script, sceneFile(box, notesScene(1, c.window)), 1));
        EXPECT_EQ(e.status, 1) << e.out.constData() << e.err.constData();
        EXPECT_EQ(runTimesOut(e.out), c.lines + "FAIL the guide check did not write its pictures\n");
        for (const char* name : {"/check.png", "/check-steps.png", "/check-more.png"})
            EXPECT_FALSE(QFile::exists(box.dir.path() + name)) << name;
        EXPECT_EQ(leftBehind(box, "guide-check"), QStringList());
    }
}

namespace guideruns {

// An account page of a web site, served on 127.0.0.1 by the test, at places chosen to the pixel.
const QByteArray accountPage = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html, body { margin: 0; background: #f4f1ea; font: 16px sans-serif; overflow: hidden }
#owner { position: absolute; left: 40px; top: 60px; width: 400px; height: 32px; line-height: 32px; color: #111 }
#pw { position: absolute; left: 40px; top: 140px; width: 200px; height: 36px; border: 0; padding: 0;
      background: #1f6feb; color: #fff; font: 16px sans-serif }
#out { position: absolute; left: 40px; top: 220px; width: 120px; height: 24px; line-height: 24px; color: #0645ad }
</style></head><body>
<div id="owner">Signed in as Ada Lovelace</div>
<button id="pw">Change password</button>
<a id="out" href="#">Sign out</a>
</body></html>)";

// Answers every request with the page until it is stopped.
class PageServer {
public:
    PageServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0)
                    return;
                char buf[4096];
                (void)::recv(c, buf, sizeof buf, 0);
                const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                                         + QByteArray::number(accountPage.size()) + "\r\nConnection: close\r\n\r\n"
                                         + accountPage;
                (void)::send(c, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~PageServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        if (thread_.joinable())
            thread_.join();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/account").arg(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// The page as chromium draws it in a window of 800 × 520 points at `ratio`.
bool drawPage(const QString& url, double ratio, const QString& png)
{
    QTemporaryDir profile;
    QProcess p;
    p.start("chromium", {"--headless", "--no-sandbox", "--disable-gpu", "--no-proxy-server", "--hide-scrollbars",
                         "--user-data-dir=" + profile.path(), "--window-size=800,520",
                         "--force-device-scale-factor=" + QString::number(ratio), "--screenshot=" + png, url});
    if (!p.waitForFinished(90000)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    return QImage(png).size() == QSize(800 * ratio, 520 * ratio);
}

// A browser window showing the page at (200, 150), its controls where the page has them.
QByteArray browserScene(double scale, bool screen)
{
    return QByteArray(R"({"scene": 1, "os": {"user": "Ada Lovelace"},
        "permissions": {"accessibility": true, "screen": )")
           + (screen ? "true" : "false") + R"(},
        "screens": [{"name": "Built-in", "frame": [0, 0, 1440, 900], "visible": [0, 25, 1440, 875], "scale": )"
           + QByteArray::number(scale) + R"(}],
        "apps": [{"bundle": "com.example.browser", "name": "Browser", "pid": 4402, "front": true, "windows": [
          {"title": "Account", "frame": [200, 150, 800, 520], "picture": "page.png", "elements": [
            {"role": "AXRow", "title": "Signed in as Ada Lovelace", "frame": [240, 210, 400, 32]},
            {"role": "AXButton", "title": "Change password", "frame": [240, 290, 200, 36]},
            {"role": "AXLink", "title": "Sign out", "frame": [240, 370, 120, 24]}]}]},
          {"template": "dock", "items": ["Finder", "Safari"]}]})";
}

const char* shotSteps = "1. Look at the Change password button\n"
                        "2. Click Change password\n"
                        "3. Click Change password again if nothing opens\n"
                        "4. Click Sign out afterwards\n"
                        "5. Click the Dock's Safari icon (not in the window)\n";
} // namespace guideruns

TEST(GuideRunChecks, ThePageCaptureRingsTheRealPageCoversTheOwnerAndSetsTheBubbleBeside)
{
    if (QStandardPaths::findExecutable("chromium").isEmpty())
        GTEST_SKIP() << "no chromium (scripts/setup installs it)";
    const PageServer server;
    for (const double r : {1.0, 2.0}) {
        const bool darkLook = r == 2;
        SCOPED_TRACE(r);
        AppSandbox box;
        ASSERT_TRUE(drawPage(server.url(), r, box.dir.path() + "/page.png"));
        const QString out = box.dir.path() + "/shot.png";
        QStringList args{"--guide-shot", "com.example.browser", "Change my password", out};
        if (darkLook)
            args.prepend("--dark");
        const AppSandbox::Ended e
            = box.run(args, 60000, withAgent(box, "guide_shot", sceneFile(box, browserScene(r, true)), r));
        EXPECT_EQ(e.status, 0) << e.out.constData() << e.err.constData();
        EXPECT_EQ(QString::fromUtf8(e.out), QString(shotSteps) + "wrote " + out + ", covered 1 owner row(s)\n");

        const QImage shot(out);
        ASSERT_FALSE(shot.isNull());
        // The window, then 28 points, the bubble (340 points wide) and 24 points.
        const int W = 800 * r, H = 520 * r;
        EXPECT_EQ(shot.width(), W + (28 + 340 + 24) * r);
        EXPECT_EQ(shot.height(), H);
        // The page as chromium drew it: the button's own blue inside it.
        EXPECT_GT(countNear(shot, around(48, 146, r), QColor(0x1f, 0x6f, 0xeb)), 0);
        // One ring on the button, in the look's blue; disc 1 at its left, discs 2 and 3 at its right
        // in the ring colour; the link's ring in the ring colour.
        EXPECT_GT(countNear(shot, around(36, 158, r), infoBlue), 0);
        EXPECT_EQ(countNear(shot, around(36, 158, r), ringRed), 0);
        EXPECT_GT(countNear(shot, around(30, 139, r), infoBlue), 0);
        EXPECT_GT(countNear(shot, around(250, 139, r), ringRed), 0);
        EXPECT_GT(countNear(shot, around(36, 240, r), ringRed), 0);
        // The owner's row is covered in the picture and in the capture the agent got; the rest of
        // the page stays in both.
        const QString run = runFolder(box);
        ASSERT_FALSE(run.isEmpty());
        const QImage sent(run + "/input.png");
        ASSERT_EQ(sent.size(), QSize(W, H));
        const QRect ownerRow(40 * r, 60 * r, 400 * r, 32 * r), link(40 * r, 220 * r, 120 * r, 24 * r);
        for (const QImage* picture : {&shot, &sent})
            EXPECT_EQ(count(*picture, ownerRow, dark), 0);
        EXPECT_GT(countNear(sent, link, QColor(0x06, 0x45, 0xad)), 0);
        QFile context(run + "/context.md");
        ASSERT_TRUE(context.open(QIODevice::ReadOnly));
        EXPECT_FALSE(context.readAll().contains("Lovelace"));

        // The bubble beside the window in the asked look; clear below it.
        const QRect bubble(W + 28 * r + 20 * r, 24 * r + 20 * r, 300 * r, 100 * r);
        const int darkPixels = count(shot, bubble, dark);
        EXPECT_EQ(darkPixels > bubble.width() * bubble.height() / 2, darkLook) << darkPixels;
        EXPECT_EQ(shot.pixelColor(W + 200 * r, H - 2).alpha(), 0);

        EXPECT_EQ(leftBehind(box, "guide-shot"), QStringList());
    }
}

TEST(GuideRunChecks, APageCaptureThatFallsShortSaysSoAndEndsWithOne)
{
    AppSandbox box;
    // Any picture will do: the window cannot be captured, or is not there.
    QImage page(800, 520, QImage::Format_RGB32);
    page.fill(Qt::white);
    ASSERT_TRUE(page.save(box.dir.path() + "/page.png"));
    const struct {
        const char* why;
        const char* bundle;
        bool screen;
        const char* lines;
    } cases[] = {
        {"no other app", "com.example.none", true, "not running: com.example.none\n"},
        // Without screen recording nothing is captured, so nothing goes to the agent.
        {"no capture", "com.example.browser", false, "zephle run said: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const QString out = box.dir.path() + "/shot.png";
        const AppSandbox::Ended e = box.run({"--guide-shot", c.bundle, "Change my password", out}, 60000,
                                            withAgent(box, "guide_shot", sceneFile(box, browserScene(1, c.screen)), 1));
        EXPECT_EQ(e.status, 1) << e.out.constData() << e.err.constData();
        EXPECT_EQ(QString::fromUtf8(e.out), QString(c.lines) + "FAIL the page capture wrote no picture\n");
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_EQ(leftBehind(box, "guide-shot"), QStringList());
    }
}

namespace guideruns {

// The guide's own windows that went up over the desktop.
QStringList guideWindowsShown(const AppSandbox& box)
{
    QStringList shown;
    for (const QJsonObject& o : AppSandbox::effects(box.dir.path() + "/desktop.jsonl"))
        if (o.value("effect") == "level" && o.value("window").toString().startsWith("Guide"))
            shown << o.value("window").toString();
    return shown;
}

QByteArray recordedNotesScene()
{
    return notesScene(1, true).replace(R"({"scene": 1,)", R"({"scene": 1, "record": "desktop.jsonl",)");
}

const char* timedSteps = "1 Click New Note | 2 Type: Groceries in the Title box | 3 Click the Save button (no ring)";

} // namespace guideruns

TEST(GuideRunChecks, TheTimingSaysWhenTheRingTheFirstStepAndAllStepsCameFromTheGoal)
{
    const struct {
        const char* goal;
        bool rungAtOnce;
    } cases[] = {{"Click the New Note button", true}, {"Make a note", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goal);
        AppSandbox box;
        const AppSandbox::Ended e = box.run({"--time-guide", "com.example.notes", c.goal}, 90000,
                                            withAgent(box, "guide_timing", sceneFile(box, recordedNotesScene()), 1));
        EXPECT_EQ(e.status, 0) << e.err.constData() << box.log().constData();
        const std::optional<timing::Line> line = timing::parse(QString::fromUtf8(e.out));
        ASSERT_TRUE(line) << e.out.constData() << box.log().constData();
        EXPECT_EQ(line->goal, c.goal);
        EXPECT_EQ(line->steps, timedSteps);
        ASSERT_TRUE(line->first) << "the steps streamed in";
        EXPECT_LE(*line->first, line->all);
        EXPECT_EQ(line->instant.has_value(), c.rungAtOnce) << e.out.constData() << box.log().constData();
        if (line->instant) {
            EXPECT_LE(*line->instant, *line->first);
        }
        // The look used the reading taken ahead, and the guide stayed off the screen.
        EXPECT_TRUE(box.log().contains("guide: using the screen read ahead")) << box.log().constData();
        EXPECT_EQ(guideWindowsShown(box), QStringList());
    }
}

TEST(GuideRunChecks, TheTimingOfAnAppThatIsNotThereOrOfAnAnswerWithoutStepsSaysSo)
{
    {
        AppSandbox box;
        const AppSandbox::Ended e = box.run({"--time-guide", "com.example.none", "Make a note"}, 30000,
                                            withAgent(box, "guide_timing", sceneFile(box, recordedNotesScene()), 1));
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.out, "not running\n");
        EXPECT_FALSE(box.log().contains("guide: open for")) << box.log().constData();
    }
    {
        AppSandbox box;
        const AppSandbox::Ended e = box.run({"--time-guide", "com.example.notes", "Make a note"}, 90000,
                                            withAgent(box, "guide_prose", sceneFile(box, recordedNotesScene()), 1));
        EXPECT_EQ(e.status, 0);
        const std::optional<timing::Line> line = timing::parse(QString::fromUtf8(e.out));
        ASSERT_TRUE(line) << e.out.constData() << box.log().constData();
        EXPECT_TRUE(e.out.endsWith(": \n")) << e.out.constData();
        EXPECT_EQ(line->steps, "");
        EXPECT_FALSE(line->instant);
        EXPECT_FALSE(line->first);
    }
}

TEST(GuideRunChecks, HelpListsTheChecksWithTheWordsTheyTake)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.run({"--help"});
    EXPECT_EQ(e.status, 0);
    for (const char* row : {"\n  --guide-check <bundle id> <goal> <out.png>\n",
                            "\n  --guide-shot <bundle id> <goal> <out.png> [--dark]\n",
                            "\n  --guide-dns-check <picture prefix>\n", "\n  --time-guide <bundle id> <goal>\n"})
        EXPECT_TRUE(e.out.contains(row)) << row << e.out.constData();
}

// The real app killed outright (kill -9) at many points while it owes its Telegram owner
// answers: turns at the engine, answers on their way to Telegram, reports of runs that end
// between the lives. The test's Bot API holds every message until the test lets it through, so
// a message counts as delivered only when Telegram answered it, and the test waits until the app
// has written down each delivery before it goes on. After the last restart every owed answer
// has arrived once: none twice, none lost.
#include "app/telegram_app_box.h"
#include "support/files.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// Two new messages from the owner in every life, so each life has turns to be killed under.
constexpr int perLife = 2;
const QStringList runIds{"20260301-090000", "20260301-090500", "20260301-091000"};
const QStringList runWords{"one", "two", "three"};

struct Trial : TelegramAppBox {
    QString agent = box.home() + "/.zephle/agents/helper";
    QString owedPath = box.home() + "/.zephle/telegram-owed.json";
    QStringList delivered;
    QProcessEnvironment env = withFakeClaude("echo Answer to \nresult\n");

    Trial()
    {
        service.holding.insert("sendMessage");
        // Three asked runs of a helper, still working when the app starts for the first time.
        put(agent + "/persona.md", "You help.\n");
        QJsonObject waiting;
        for (qsizetype i = 0; i < runIds.size(); ++i) {
            const QString run = agent + "/runs/" + runIds[i];
            put(run + "/kind", "chat\n");
            put(run + "/input.md", "A question\n");
            waiting.insert(runIds[i], "📌 Helper " + runWords[i]);
        }
        put(owedPath, QJsonDocument(QJsonObject{{"pending", QJsonArray{}},
                                                {"waiting", waiting},
                                                {"pullWatch", QJsonObject{}},
                                                {"pullSince", QJsonObject{}},
                                                {"sentFirst", false}})
                          .toJson(QJsonDocument::Compact));
    }
    static void put(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    void finishRun(qsizetype i) const
    {
        const QString run = agent + "/runs/" + runIds[i];
        put(run + "/result.md", "Result " + runWords[i].toUtf8() + ".\n");
        put(run + "/status", "done\n");
    }
    QJsonObject owed() const { return QJsonDocument::fromJson(support::readAll(owedPath)).object(); }
    // Whether the app still owes what `text` delivers, as its owed file says.
    bool stillOwed(const QString& text) const
    {
        const QJsonObject o = owed();
        for (qsizetype i = 0; i < runIds.size(); ++i)
            if (text.startsWith("📌 Helper " + runWords[i] + "\n"))
                return o.value("waiting").toObject().contains(runIds[i]);
        for (int q = 1; q <= written; ++q)
            if (text.startsWith("Answer to ") && text.endsWith(QString("question %1").arg(q)))
                for (const QJsonValue t : o.value("pending").toArray())
                    if (t.toObject().value("text").toString().endsWith(QString("question %1").arg(q)))
                        return true;
        return false;
    }
    int timesDelivered(const std::function<bool(const QString&)>& is) const
    {
        return int(std::count_if(delivered.begin(), delivered.end(), is));
    }
    qsizetype asked() const { return box.log().count("telegram: asking ("); }
    // The owner writes `n` more questions; they are confirmed (asked past) before anything can
    // end the life, as an update the app handed on is confirmed by its next poll.
    void write(int n)
    {
        for (int i = 0; i < n; ++i) {
            ++written;
            service.pushUpdate(
                QJsonObject{{"message", QJsonObject{{"from", QJsonObject{{"id", 5}}},
                                                    {"chat", QJsonObject{{"id", 5}, {"type", "private"}}},
                                                    {"text", QString("question %1").arg(written)}}}});
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return offsets().contains(written + 1); }, 30'000));
    }
    int written = 0; // the questions so far
};

// Where a life ends: at its n-th held message, or once the engine has its n-th turn.
struct KillPoint {
    int held = 0;
    int asked = 0;
};

} // namespace

TEST(TelegramOwedTrial, KilledAtManyPointsEveryOwedAnswerArrivesOnceAfterTheRestarts)
{
    Trial t;
    ASSERT_TRUE(t.service.listening());
    const QList<KillPoint> lives{{0, 1}, {1, 0}, {2, 0}, {0, 2}, {3, 0}, {2, 0}, {4, 0}, {1, 0}, {0, 1}, {5, 0}};
    qsizetype finished = 0;
    for (qsizetype life = 0; life <= lives.size(); ++life) {
        SCOPED_TRACE(QString("life %1").arg(life + 1).toStdString());
        const bool last = life == lives.size();
        const qsizetype askedBefore = t.asked();
        auto app = t.box.start({}, t.env);
        ASSERT_TRUE(t.waitForLog(TelegramAppBox::pollingLine(*app))) << t.box.log().constData();
        t.write(perLife);
        // One more of the helper's runs ends in each life.
        if (finished < runIds.size())
            t.finishRun(finished++);
        int held = 0;
        bool killed = false;
        while (!killed) {
            const KillPoint at = last ? KillPoint{} : lives[life];
            bool done = false;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    if (t.service.heldCalls() > 0)
                        return true;
                    if (at.asked && t.asked() - askedBefore >= at.asked)
                        return true;
                    done = last && !QFile::exists(t.owedPath);
                    return done;
                },
                40'000))
                << t.box.log().constData();
            if (done)
                break;
            if ((at.asked && t.asked() - askedBefore >= at.asked) || (at.held && held + 1 == at.held)) {
                ::kill(pid_t(app->processId()), SIGKILL);
                ASSERT_TRUE(app->waitForFinished(10'000));
                killed = true;
                break;
            }
            const auto call = t.service.release();
            ASSERT_TRUE(call);
            ++held;
            const QString text = call->params().value("text").toString();
            t.delivered.append(text);
            // Telegram has it: the app writes that down before the test lets anything else happen.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !t.stillOwed(text); }, 20'000))
                << text.toStdString() << "\n"
                << support::readAll(t.owedPath).constData();
        }
        if (last)
            EXPECT_EQ(AppSandbox::stop(*app), 0);
        else
            EXPECT_TRUE(killed) << "every kill point is reached";
        // What a killed app left running ends with its input.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QByteArray home = QFile::encodeName(t.box.home());
                QDir proc("/proc");
                for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                    QFile cmd("/proc/" + pid + "/environ");
                    if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains("HOME=" + home + '\0'))
                        return false;
                }
                return true;
            },
            20'000));
    }

    ASSERT_EQ(t.written, perLife * (lives.size() + 1));
    for (int q = 1; q <= t.written; ++q) {
        const QString tail = QString("question %1").arg(q);
        EXPECT_EQ(t.timesDelivered([&](const QString& s) { return s.startsWith("Answer to ") && s.endsWith(tail); }), 1)
            << tail.toStdString() << "\n"
            << t.delivered.join("\n---\n").toStdString();
    }
    for (qsizetype i = 0; i < runIds.size(); ++i) {
        const QString report = "📌 Helper " + runWords[i] + "\n\nResult " + runWords[i] + ".\n";
        EXPECT_EQ(t.delivered.count(report), 1) << t.delivered.join("\n---\n").toStdString();
    }
    EXPECT_GT(t.asked(), t.written) << "turns killed under were asked again";
    EXPECT_FALSE(QFile::exists(t.owedPath)) << support::readAll(t.owedPath).constData() << "\n"
                                            << t.box.log().constData();
    for (const auto& c : t.service.callsOf("sendMessage"))
        EXPECT_EQ(c.params().value("chat_id").toInteger(), 5);
}

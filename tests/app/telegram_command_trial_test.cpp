// The real app killed outright (kill -9) while the owner's "/pull" is being answered: the pull
// has started and its "Pulling …" is held by the test's Bot API, so Telegram never saw the
// update confirmed and hands it over again after the restart. The command is not carried out a
// second time, the owner is told once what happened instead, and the pull's report arrives once,
// also when a second life is killed while that report is on its way.
#include "app/telegram_app_box.h"
#include "base/shell/feature.h"
#include "support/files.h"

#include <QDirIterator>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

struct CommandTrial : TelegramAppBox {
    QString mission = box.home() + "/.zephle/agents/mission-news";
    QString owedPath = box.home() + "/.zephle/telegram-owed.json";
    QStringList delivered; // what Telegram answered, in order
    QProcessEnvironment env = withFakeClaude("text Three new posts.\nresult\n");

    CommandTrial()
    {
        service.holding.insert("sendMessage");
        // Missions on, as the settings' switch stores it.
        const QString defaults = box.home() + "/.config/zephle/defaults/" + AppSandbox::bundleId() + ".json";
        QJsonObject stored = QJsonDocument::fromJson(support::readAll(defaults)).object();
        stored.insert(featureKey(Feature::missions), platform::Defaults::encode(true));
        QFile d(defaults);
        d.open(QIODevice::WriteOnly);
        d.write(QJsonDocument(stored).toJson());
        d.close();
        QDir().mkpath(mission);
        QFile persona(mission + "/persona.md");
        persona.open(QIODevice::WriteOnly);
        persona.write("# News\n");
        persona.close();
        QFile f(mission + "/mission.json");
        f.open(QIODevice::WriteOnly);
        f.write(R"({"title": "News", "brief": "Look around."})");
    }
    // The mission's pull runs so far.
    int pulls() const
    {
        int n = 0;
        for (QDirIterator it(mission + "/runs", QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext(); it.next())
            ++n;
        return n;
    }
    std::optional<QString> heldText() const
    {
        const auto held = service.oldestHeld();
        return held ? std::optional(held->params().value("text").toString()) : std::nullopt;
    }
    // Lets every held message through until `until` holds (or the time is up).
    bool releaseUntil(const std::function<bool()>& until, int ms = 60'000)
    {
        return QTest::qWaitFor(
            [&] {
                while (const auto call = service.release())
                    delivered.append(call->params().value("text").toString());
                return until();
            },
            ms);
    }
    // Lets held messages through, one by one, until the oldest still held starts with `start`.
    bool releaseUntilHeld(const QString& start, int ms = 60'000)
    {
        return QTest::qWaitFor(
            [&] {
                while (const auto text = heldText()) {
                    if (text->startsWith(start))
                        return true;
                    delivered.append(service.release()->params().value("text").toString());
                }
                return false;
            },
            ms);
    }
    int count(const QString& start) const
    {
        return int(
            std::count_if(delivered.begin(), delivered.end(), [&](const QString& s) { return s.startsWith(start); }));
    }
    static void kill(QProcess& app)
    {
        ::kill(pid_t(app.processId()), SIGKILL);
        app.waitForFinished(10'000);
    }
};

} // namespace

TEST(TelegramCommandTrial, APullKilledUnderItsReplyIsNeitherPulledAgainNorToldTwice)
{
    CommandTrial t;
    ASSERT_TRUE(t.service.listening());

    // Life 1: the pull starts, and the app dies while its "Pulling …" waits at Telegram.
    auto app = t.box.start({}, t.env);
    ASSERT_TRUE(t.waitForLog(TelegramAppBox::pollingLine(*app))) << t.box.log().constData();
    // Once the store has read the missions.
    ASSERT_TRUE(t.waitForLog("agents: store running, 2 agents")) << t.box.log().constData();
    t.service.pushUpdate(QJsonObject{{"message", QJsonObject{{"from", QJsonObject{{"id", 5}}},
                                                             {"chat", QJsonObject{{"id", 5}, {"type", "private"}}},
                                                             {"text", "/pull news"}}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.heldText().value_or(QString()).startsWith("Pulling News"); }, 40'000))
        << t.heldText().value_or("(nothing held)").toStdString() << "\n"
        << t.box.log().constData();
    EXPECT_EQ(t.pulls(), 1);
    CommandTrial::kill(*app);

    // Life 2: Telegram hands "/pull news" over again. It is not done again; the owner hears why.
    // The app dies again while the pull's report waits at Telegram.
    app = t.box.start({}, t.env);
    ASSERT_TRUE(t.waitForLog(TelegramAppBox::pollingLine(*app))) << t.box.log().constData();
    ASSERT_TRUE(t.releaseUntilHeld("📌 News")) << t.delivered.join("\n---\n").toStdString() << t.box.log().constData();
    CommandTrial::kill(*app);

    // Life 3: the report goes, once, and nothing is owed any more.
    app = t.box.start({}, t.env);
    ASSERT_TRUE(t.waitForLog(TelegramAppBox::pollingLine(*app))) << t.box.log().constData();
    ASSERT_TRUE(t.releaseUntil([&] { return t.count("📌 News") == 1 && !QFile::exists(t.owedPath); }))
        << t.delivered.join("\n---\n").toStdString() << "\n"
        << support::readAll(t.owedPath).constData();
    ASSERT_TRUE(t.releaseUntil([&] { return t.service.held() == 1; }));
    EXPECT_EQ(AppSandbox::stop(*app), 0);
    t.releaseUntil([] { return true; });

    // Nothing answers the command a second time ("Pulling …", "… is already running"): the
    // owner hears of the restart and gets the report, and that is all.
    EXPECT_EQ(t.delivered.size(), 2) << t.delivered.join("\n---\n").toStdString();
    EXPECT_EQ(t.pulls(), 1) << "one pull for one /pull";
    EXPECT_EQ(t.count("Pulling"), 0) << t.delivered.join("\n---\n").toStdString();
    EXPECT_EQ(t.count("I restarted while doing \u201c/pull news\u201d"), 1)
        << t.delivered.join("\n---\n").toStdString();
    EXPECT_EQ(t.count("📌 News"), 1) << t.delivered.join("\n---\n").toStdString();
    EXPECT_EQ(t.delivered.filter("Three new posts.").size(), 1);
}

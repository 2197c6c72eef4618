// The missions list message and the lookup of typed mission names, over a real agent store
// reading a data home made here.
#include "base/telegram/commands_bench.h"

#include <gtest/gtest.h>

namespace {

// 1 March 2026, 15:00 here: the runs below are named in local time, as the engine names them.
qint64 afternoon() { return QDateTime(QDate(2026, 3, 1), QTime(15, 0)).toMSecsSinceEpoch(); }

} // namespace

TEST(TelegramMissions, TheListHasTheCountsAndOneCardPerMission)
{
    CommandsBench b(afternoon());
    b.mission("mission-alerts", R"({"title": "Price Alert", "kind": "watch",
                                    "sources": {"web": ["https://shop.example/item", "https://b.example"]},
                                    "schedule": {"everyHours": 2}})");
    b.run("mission-alerts", "20260301-130000", {{"kind", "check"}, {"status", "done"}, {"watch", "same"}});
    b.mission("mission-build", R"({"title": "Build Shed", "kind": "task", "sources": {"hn": "front"}})",
              {{"done", "paused\n"}});
    b.run("mission-build", "20260301-140000", {{"kind", "pull"}, {"status", "done"}});
    b.mission("mission-news", R"({"title": "News", "sources": {"reddit": ["lead"]},
                                  "satellites": [{"name": "scout", "sources": {"reddit": ["rust", "cpp"], "hn": "x"}},
                                                 {"name": "mail", "sources": {"mine": true, "track": ["9400"]}}]})");
    b.mission("weather", R"({"title": "Weather", "kind": "orbit", "sources": {"mine": false}})");
    b.run("weather", "20260301-145930", {{"kind", "pull"}, {"status", "working"}});
    b.open();
    EXPECT_EQ(telegram_missions::list(*b.store, "Zephle", b.clock.now()),
              "🛰 3 up · 1 watching\n\n"
              "👁 Price Alert (watch) · Every 2 hours · last check 2 hr. ago\n"
              "web\n"
              "/pull alerts · /ask alerts …\n\n"
              "☑️ Build Shed (task) · no schedule · complete\n"
              "HN\n"
              "/pull build · /ask build …\n\n"
              "📌 News (routine) · no schedule · not run yet\n"
              "scout: r/rust, r/cpp, HN · mail: your calendar and mail, USPS 9400\n"
              "/pull news · /ask news …\n\n"
              "📌 Weather (routine) · no schedule · last pull 30 sec. ago\n"
              "\n"
              "/pull weather · /ask weather …");

    // Without a watch mission in flight the header has no watching part.
    QFile::remove(b.agents + "/mission-alerts/mission.json");
    b.store->refresh();
    EXPECT_TRUE(
        telegram_missions::list(*b.store, "Zephle", b.clock.now()).startsWith("🛰 2 up\n\n☑️ Build Shed"));
}

TEST(TelegramMissions, TheListOverAnEmptyHomeIsOneSentenceThroughTheCommand)
{
    CommandsBench b(afternoon());
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.say("/missions");
    // The places it names are the window's: its Missions heading and the Features pane.
    EXPECT_EQ(b.replies(), QStringList{"Nothing in flight. Make a mission in Zephle: Missions › New mission (turn "
                                       "Missions on in Settings › Features)."});
}

TEST(TelegramMissions, ATypedNameFindsItsMission)
{
    CommandsBench b(afternoon());
    b.mission("mission-digest", R"({"title": "News Digest"})");
    b.mission("mission-news", R"({"title": "News"})");
    b.mission("mission-bistro", R"({"title": "Café Über"})");
    b.mission("tokyo", R"({"title": "東京 Weather"})");
    b.open();
    struct Case {
        QString typed;
        std::optional<QString> agent;
    };
    const Case cases[] = {
        {"news", "mission-news"},            // an exact match on a later mission beats a prefix on an earlier one
        {"NEWS  digest!", "mission-digest"}, // case, spaces and punctuation do not count
        {"news-d", "mission-digest"},        // a prefix of the title
        {"dig", "mission-digest"},           // a prefix of the short name
        {"mission-news", "mission-news"},    // the folder name
        {"missi", std::nullopt},             // a folder name is matched whole only
        {"cafe", std::nullopt},              // accents are letters of their own
        {"café", "mission-bistro"},
        {"東京", "tokyo"},
        {"?!", std::nullopt},
        {"", std::nullopt},
        {"sports", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = telegram_missions::named(*b.store, c.typed, "Marlo");
        EXPECT_EQ(found ? std::optional(found->name) : std::nullopt, c.agent) << c.typed.toStdString();
    }
    EXPECT_EQ(telegram_missions::key("Ça va, 2 Élans!"), "çava2élans");
    const auto agent = [](const QString& name) {
        Agent a;
        a.name = name;
        return a;
    };
    EXPECT_EQ(telegram_missions::displayName(agent("chat"), "Ada"), "Ada");
    EXPECT_EQ(telegram_missions::displayName(agent("daily  news\treport"), "Ada"), "Daily  News\tReport");
    EXPECT_EQ(telegram_missions::shortName(agent("mission-x")), "x");
    EXPECT_EQ(telegram_missions::shortName(agent("x-mission-")), "x-mission-");
}

// The owner's slash commands through the fake Bot API, answered over a real agent store whose
// launches run the real engine with the scripted fake agent: each command's reply and the
// engine command line it led to.
#include "base/telegram/commands_bench.h"
#include "base/telegram/telegram_turns.h"
#include "platform/desktop.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Shared by most tests here: its title "News" is what the replies show, while the folder name
// "mission-news" is what the engine is given.
const QByteArray newsMission = R"({"title": "News", "sources": {"reddit": ["rust"]}})";

// The expected help text for the persona Marlo. Only the /talk line depends on `calls`; tests with
// another persona replace the name in the result.
QString help(bool calls)
{
    return QStringLiteral("Marlo: your own Claude on your Linux computer, here on your phone.\n"
                          "Type, or send a voice or video note; I answer as text, plus a voice note when you spoke.\n"
                          "\n"
                          "/missions · what's in flight and each mission's last report\n"
                          "/pull <mission> · run one now; the report comes here\n"
                          "/ask <mission> <question> · ask with its reports as background\n"
                          "/brief · one summary across every mission's latest report\n")
           + (calls ? QStringLiteral("/talk · a link to talk live, by voice (on your tailnet)\n") : QString())
           + QStringLiteral("/new · fresh conversation\n"
                            "In a group with Topics: /here puts each mission's reports in its own topic (briefs in "
                            "General); /private moves them back\n"
                            "When the scheduled pulls finish (08:00 for yours), a brief arrives here on its own.");
}

// Built by the same function the bot uses and at the bench's manual time, so that anything in the
// list that depends on the time comes out alike on both sides.
QString list(CommandsBench& b) { return telegram_missions::list(*b.store, "Zephle", b.clock.now()); }

const QString nothing = QStringLiteral(
    "Nothing in flight. Make a mission in Zephle: Missions › New mission (turn Missions on in Settings › Features).");

} // namespace

// Runs a table of command texts, each on a new bench. A case fixes the state of the data home, the
// text sent, the exact replies and the engine command lines, so that a refusal is also shown to
// start nothing.
TEST(TelegramCommands, EachCommandAnswersAndRunsTheEngineAsItSays)
{
    struct Case {
        const char* name;
        std::function<void(CommandsBench&)> setup;
        QString text;
        // The replies in the owner's chat; "<list>" stands for the missions list.
        QStringList replies;
        // The engine's arguments in launch order, with the context file's path written as
        // "<context>". Empty means the command must not start a run.
        QList<QStringList> launches;
        // False where the commands leave the text alone. It must then sit in the inbox queue as a
        // turn for the assistant.
        bool taken = true;
        // How many sendChatAction calls the command makes. /ask sends one in place of a reply,
        // because its answer comes only when the run ends.
        int typing = 0;
    };
    const auto news = [](CommandsBench& b) { b.mission("mission-news", newsMission); };
    const auto newsAndWeather = [](CommandsBench& b) {
        b.mission("mission-news", newsMission);
        b.mission("mission-weather", R"({"title": "Weather Watch", "kind": "watch"})");
    };
    const Case cases[] = {
        {"help", {}, "/help", {help(true)}, {}},
        {"help in capitals, to the bot by name, with words after",
         {},
         "/HeLp@zephle_bot me please \t",
         {help(true)},
         {}},
        {"start, where calls are not allowed",
         [](CommandsBench& b) { b.callsAllowed = false; },
         "/start",
         {help(false)},
         {}},
        {"a fresh conversation", {}, "/new", {"New conversation."}, {}},
        {"no missions", {}, "/missions", {nothing}, {}},
        {"topics is the list too", news, "/topics", {"<list>"}, {}},
        {"pull by exact name",
         newsAndWeather,
         "/pull NEWS!",
         {"Pulling News… a couple of minutes."},
         {{"pull", "mission-news"}}},
        {"pull by prefix, a watch mission",
         newsAndWeather,
         "/pull weath",
         {"Checking Weather Watch… a couple of minutes."},
         {{"pull", "mission-weather"}}},
        {"pull by folder name",
         newsAndWeather,
         "/pull mission-weather",
         {"Checking Weather Watch… a couple of minutes."},
         {{"pull", "mission-weather"}}},
        {"pull of the only mission", news, "/pull", {"Pulling News… a couple of minutes."}, {{"pull", "mission-news"}}},
        {"pull without a name among two", newsAndWeather, "/pull", {"Which one?\n\n<list>"}, {}},
        {"pull of an unknown name", newsAndWeather, "/pull sports", {"No mission called \"sports\".\n\n<list>"}, {}},
        {"pull of a complete mission",
         [](CommandsBench& b) {
             // The `done` entry is what makes the mission complete. /pull still finds it by name
             // but refuses to run it.
             b.mission("mission-shed", R"({"title": "Shed", "kind": "task"})", {{"done", "paused\n"}});
         },
         "/pull shed",
         {"Shed is complete. Reopen it in Zephle to run it again."},
         {}},
        {"pull while the mission's pull is working",
         [](CommandsBench& b) {
             // The working run lies in the data home before the bot starts, so the refusal rests
             // on what the store reads and not on a pull the bot remembers starting.
             b.mission("mission-news", newsMission);
             b.run("mission-news", b.idAgo(5), {{"kind", "pull"}, {"status", "working"}});
         },
         "/pull news",
         {"News is already running; it'll arrive when done."},
         {}},
        {"a line break after the word is no command", news, "/pull\nnews", {}, {}, false},
        {"ask: the longest name that leaves a question",
         [](CommandsBench& b) {
             // Both "news" and "news what" name a mission here. The longer one wins as it still
             // leaves words to ask: "news what changed today" goes to News What with the question
             // "changed today", not to News with "what changed today".
             b.mission("mission-news", newsMission);
             b.mission("mission-news-what", R"({"title": "News What"})");
         },
         "/ask news what changed today",
         {},
         {{"run", "mission-news-what", "changed today", "--context", "<context>"}},
         true,
         1},
        {"ask with one word", news, "/ask news", {"/ask <mission> <question>\n\n<list>"}, {}},
        // As /pull says it: the mission is what is unknown, not how to ask.
        {"ask of an unknown mission", news, "/ask sports what now", {"No mission called \"sports\".\n\n<list>"}, {}},
        {"ask claude what is new, with no mission called claude",
         news,
         "/ask claude what is new",
         {"No mission called \"claude\".\n\n<list>"},
         {}},
        {"a meeting of everyone with a team",
         [](CommandsBench& b) { b.mission("mission-lead", R"({"title": "Lead", "role": "CTO"})"); },
         "/meeting",
         {"Calling everyone into the meeting room… a minute or two."},
         {{"board"}}},
        {"a meeting of one team, named in another case",
         [](CommandsBench& b) { b.mission("mission-lead", R"({"title": "Lead", "circle": "Research"})"); },
         "/board research",
         {"Calling everyone into the meeting room (research)… a minute or two."},
         {{"board", "research"}}},
        {"a meeting with nobody on a team",
         news,
         "/meeting",
         {"No missions with a team yet. In Zephle: edit a mission → Team and role."},
         {}},
        {"a heartbeat never meets",
         [](CommandsBench& b) {
             // The mission is in the Ops team, yet its kind keeps it out of meetings. The team
             // therefore counts as empty, and the reply repeats its name as the owner typed it.
             b.mission("mission-beat", R"({"title": "Beat", "kind": "heartbeat", "circle": "Ops"})");
         },
         "/meeting ops",
         {"No missions in the ops team yet. In Zephle: edit a mission → Team and role."},
         {}},
        {"decide without a meeting", news, "/decide D1 yes", {"No meeting to answer yet. /meeting first."}, {}},
        {"decide while the meeting still runs",
         [](CommandsBench& b) {
             // A meeting can be answered only once it has finished, so a working one gets the same
             // reply as none at all.
             b.run("chat", b.idAgo(30), {{"kind", "board"}, {"status", "working"}});
         },
         "/decide D1 yes",
         {"No meeting to answer yet. /meeting first."},
         {}},
        {"decide with nothing to say",
         [](CommandsBench& b) {
             // A finished meeting with a decision exists here, so the reply is about the missing
             // answer and not about a missing meeting.
             b.run("chat", b.idAgo(300), {{"kind", "board"}, {"status", "done"}, {"result.md", "D1 News: go"}});
         },
         "/decide",
         {"Like this: /decide D1 yes, D2 wait until October"},
         {}},
        {"talk while calls are off",
         [](CommandsBench& b) { b.callsOn = false; },
         "/talk",
         {"Turn on Calls with Marlo on the computer first: Zephle › Settings › Features."},
         {}},
        {"talk without a link", {}, "/talk", {"Tailscale isn't running on this Mac."}, {}},
        {"brief with nothing to brief",
         news,
         "/brief",
         {"No pulls to summarize yet. /pull a topic first.\n\n<list>"},
         {}},
        {"here is a group's word", {}, "/here", {}, {}, false},
        {"an unknown word", {}, "/weather now", {}, {}, false},
    };
    for (const Case& c : cases) {
        CommandsBench b;
        // Cases without preparation hold an empty std::function, and calling one would throw. The
        // setup runs before open(), so its missions and runs are on disk when the store reads the
        // data home.
        if (c.setup)
            c.setup(b);
        b.open();
        ASSERT_TRUE(b.waitForHeldPoll()) << c.name;
        b.say(c.text);
        // The wait ends at once for cases that expect no reply. The comparison after it is for
        // equality, so a reply too many that has arrived by then fails the case as well.
        const qsizetype expected = c.replies.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return b.replies().size() >= expected; }, 20'000)) << c.name;
        QStringList want;
        // Takes each reply by value, because replace() changes the string in place and the table
        // is const. The list is made after the command has run, from the same store the bot
        // answered from.
        for (QString r : c.replies)
            want.append(r.replace("<list>", list(b)));
        EXPECT_EQ(b.replies(), want) << c.name;
        EXPECT_EQ(b.launches(), c.launches) << c.name;
        EXPECT_EQ(b.service.callsOf("sendChatAction").size(), c.typing) << c.name;
        // A word that is no command is the assistant's: it waits as a typed turn.
        EXPECT_EQ(b.inbox->queue().size(), c.taken ? 0 : 1) << c.name;
        if (!c.taken) {
            // The assistant gets the text as it was typed, with its slash and its line break, not
            // the parsed words.
            EXPECT_EQ(b.inbox->queue().first().text, c.text) << c.name;
        }
    }
}

// The application's store reads the data home on a worker at the start: a command that comes
// before that read is in waits for it instead of answering that the mission does not exist.
TEST(TelegramCommands, ACommandBeforeTheStoresFirstReadWaitsForIt)
{
    CommandsBench b;
    b.mission("mission-news", newsMission);
    // Moves the store's first read to a worker, as in the application. The assertion after open()
    // makes sure the command really comes before that read has landed.
    b.firstReadOffThread = true;
    b.open();
    // Handed to the commands at once, as the inbox hands an update, before the read can land.
    ASSERT_FALSE(b.store->loaded());
    // Empty until the commands call back, so "not decided yet" stays apart from "decided: not a
    // command". The wait below needs both the decision and the reply.
    std::optional<bool> taken;
    b.commands->command(QStringLiteral("/pull news"), [&](bool t) { taken = t; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return taken.has_value() && !b.replies().isEmpty(); }, 30'000));
    EXPECT_TRUE(*taken);
    EXPECT_EQ(b.replies(), QStringList{"Pulling News… a couple of minutes."});
    EXPECT_EQ(b.launches().size(), 1);
}

TEST(TelegramCommands, APullIsOwedOnceItsRunExistsAndItsReportComesBack)
{
    CommandsBench b;
    b.mission("mission-news", newsMission);
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    // pullSince holds times 978,307,200 s smaller than the bench clock's, so the time of asking is
    // shifted by as much before the two are compared. It is read before the command is sent, and
    // the manual clock does not run on by itself.
    const double asked = b.clock.nowSeconds() - 978'307'200;
    b.say("/pull news");
    EXPECT_EQ(b.replies(), QStringList{"Pulling News… a couple of minutes."});
    EXPECT_EQ(b.inbox->pullWatch().value("mission-news"), "Pull");
    EXPECT_DOUBLE_EQ(b.inbox->pullSince().value("mission-news"), asked);
    // Reads what is kept outside the running inbox. The pull has to be there while its run works,
    // or a restart in between would lose track of whom to tell.
    const auto owed = b.owed();
    ASSERT_TRUE(owed) << "kept across a restart";
    EXPECT_EQ(owed->pullWatch.value("mission-news"), "Pull");

    // A second ask while it works is told so, and starts nothing.
    b.say("/pull news");
    EXPECT_EQ(b.replies().last(), "News is already running; it'll arrive when done.");
    EXPECT_EQ(b.launches().size(), 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return b.finished("mission-news"); }, 30'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.inbox->pullWatch().isEmpty(); }, 20'000));
    // The three are the first answer, the refusal of the second ask, and the report. The refused
    // ask has not led to a second copy of the report.
    ASSERT_EQ(b.replies().size(), 3);
    EXPECT_EQ(b.replies().last(), "📌 News · pull\n\nThree new posts.\n");
    EXPECT_FALSE(b.owed()) << "nothing owed any more";
    EXPECT_EQ(b.InboxBench::briefs, 0) << "a pull the owner waited for is no reason for a brief";
}

TEST(TelegramCommands, AnAskCarriesTheMissionsOwnLatestReportsAndItsAnswerComesUnderItsName)
{
    CommandsBench b;
    b.mission("mission-news", newsMission);
    // Of these six runs three reach the context. The member's run of 0303-090500 and the failed
    // one of 0304 are passed over without using up a place; of the other four the newest three are
    // taken, so 0301 falls away.
    b.run("mission-news", "20260301-090000", {{"kind", "pull"}, {"status", "done"}, {"result.md", "Oldest."}});
    b.run("mission-news", "20260302-090000", {{"kind", "pull"}, {"status", "done"}, {"result.md", "Older."}});
    // The text is tidied as in a brief: the [[END_CALL]] mark goes and four line breaks in a row
    // become three. Being a report, it also shows that the heading follows the run's kind.
    b.run("mission-news", "20260303-090000",
          {{"kind", "report"}, {"status", "done"}, {"result.md", "## New\n\n\n\nlines[[END_CALL]]\n"}});
    b.run("mission-news", "20260303-090500",
          {{"kind", "pull"}, {"status", "done"}, {"satellite", "scout"}, {"result.md", "A member's."}});
    b.run("mission-news", "20260304-090000", {{"kind", "pull"}, {"status", "error"}});
    b.run("mission-news", "20260305-090000", {{"kind", "pull"}, {"status", "done"}, {"result.md", "Newest."}});
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    // Set before the question is sent, since the agent reads its script as it starts.
    b.script("text Rust 2.0 shipped.\nresult\n");
    b.say("/ask news what's new?");
    ASSERT_TRUE(b.waitForCalls("sendChatAction", 1));
    EXPECT_TRUE(b.replies().isEmpty()) << "only the typing indicator now";
    ASSERT_EQ(b.launches(), (QList<QStringList>{{"run", "mission-news", "what's new?", "--context", "<context>"}}));
    EXPECT_EQ(b.recording.contexts.first().toStdString(),
              "You're answering from Telegram about the mission \"News\". Plain text, short. The latest reports, "
              "newest first:\n\n"
              "Pull of 20260305-090000:\n\nNewest.\n"
              "\n\n---\n\n"
              "Report of 20260303-090000:\n\n## New\n\n\nlines\n"
              "\n\n---\n\n"
              "Pull of 20260302-090000:\n\nOlder.\n");
    EXPECT_EQ(b.service.callsOf("sendChatAction").first().params(),
              (QJsonObject{{"chat_id", 5}, {"action", "typing"}}));
    ASSERT_EQ(b.inbox->waiting().size(), 1);
    EXPECT_EQ(b.inbox->waiting().first(), "📌 News");
    EXPECT_TRUE(QDir(b.temp).isEmpty()) << "the context went with the launch";

    // The run's id is the key of the waiting entry. It is taken now because the entry is removed
    // once the answer has been sent.
    const QString id = b.inbox->waiting().firstKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.finished("mission-news") && b.inbox->waiting().isEmpty(); }, 30'000));
    EXPECT_EQ(b.replies(), QStringList{"📌 News\n\nRust 2.0 shipped.\n"});
    // The run's input holds the bare question. The reports travel in the context file, so they
    // don't show up as the owner's words.
    EXPECT_EQ(support::readAll(b.agents + "/mission-news/runs/" + id + "/input.md"), "what's new?");
}

TEST(TelegramCommands, AMeetingIsOwedAndASecondOneIsRefusedWhileTheFirstRuns)
{
    CommandsBench b;
    b.mission("mission-lead", R"({"title": "Lead", "role": "CTO", "circle": "Research"})");
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.say("/meeting Research");
    // The team is repeated as typed. The table above asks for "research" while the mission says
    // "Research": the match ignores case, but both the reply and the engine get the owner's
    // spelling.
    ASSERT_EQ(b.replies(), QStringList{"Calling everyone into the meeting room (Research)… a minute or two."});
    ASSERT_EQ(b.inbox->waiting().size(), 1);
    EXPECT_EQ(b.inbox->waiting().first(), "🏛 Meeting room · Research");
    const QString id = b.inbox->waiting().firstKey();
    // A meeting is a run of the "chat" agent, and its folder keeps the team's name in a file with
    // no line break after it.
    EXPECT_EQ(support::readAll(b.agents + "/chat/runs/" + id + "/circle"), "Research");

    // This one names no team, so it is a different meeting from the one running, but it is refused
    // all the same: one meeting runs at a time.
    b.say("/board");
    EXPECT_EQ(b.replies().last(), "A meeting is already under way; its notes come here when it ends.");
    EXPECT_EQ(b.launches(), (QList<QStringList>{{"board", "Research"}}));
    EXPECT_EQ(b.inbox->waiting().size(), 1);
}

TEST(TelegramCommands, DecideWritesTheMemoryOfTheAgentsTheDecisionsName)
{
    CommandsBench b;
    b.mission("mission-news", newsMission);
    b.mission("mission-lead", R"({"title": "Lead", "role": "CTO"})");
    // The two decisions differ in form and in how they name their agent. D1 has a bold label and
    // gives a mission's title, News; D2 is plain and gives a role, CTO, which belongs to
    // mission-lead.
    b.run("chat", b.idAgo(600),
          {{"kind", "board"},
           {"status", "done"},
           {"result.md", "Notes.\n\n- **D1** News: keep the rust feed?\n- D2 CTO: hire a second scout?\n"}});
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.say("/decide D1 yes, D2 wait until October");
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.replies().size() == 1; }, 20'000));
    // The agents come in the order of their names, not of the decisions: D1 belongs to
    // mission-news, yet mission-lead stands first.
    EXPECT_EQ(b.replies(), QStringList{"Noted in their memory: mission-lead, mission-news"});
    const QByteArray date = QDate::currentDate().toString(Qt::ISODate).toUtf8();
    // Each memory gets only its own line: the date, the decision as the meeting wrote it, a colon
    // and the answer. The comma in the command separates the two answers, so "wait until October"
    // stays whole.
    EXPECT_EQ(support::readAll(b.agents + "/mission-news/memory.md"), date + " D1 News: keep the rust feed?: yes\n");
    EXPECT_EQ(support::readAll(b.agents + "/mission-lead/memory.md"),
              date + " D2 CTO: hire a second scout?: wait until October\n");

    // Words that answer no decision: the engine refuses them, and the owner hears so.
    b.say("/decide sounds good to me");
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.replies().size() == 2; }, 20'000));
    EXPECT_EQ(b.replies().last(), "I couldn't match those to the board's decisions (D1, D2…).");
    EXPECT_TRUE(b.launches().isEmpty()) << "the decision step is no run";
    EXPECT_TRUE(b.inbox->waiting().isEmpty()) << "nothing is owed after a decision";
}

TEST(TelegramCommands, ALaunchThatFailsIsToldAndLeavesNothingOwed)
{
    // Passing nullopt where other tests pass the engine's root leaves the bench without an engine,
    // so each launch below fails.
    CommandsBench b(QDateTime::currentMSecsSinceEpoch(), std::nullopt);
    b.mission("mission-news", newsMission);
    b.mission("mission-lead", R"({"title": "Lead", "role": "CTO"})");
    // A finished result gets /brief as far as its launch. Without one it would stop earlier and
    // say that there are no pulls to summarize.
    b.run("mission-news", b.idAgo(60), {{"kind", "pull"}, {"status", "done"}, {"result.md", "Done."}});
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.say("/pull news");
    b.say("/ask news anything new?");
    b.say("/meeting");
    b.say("/brief");
    EXPECT_EQ(b.replies(), (QStringList{"News didn't start. The log in Zephle says why.",
                                        "I couldn't ask News. The log in Zephle says why.",
                                        "The meeting didn't start. The log in Zephle says why.",
                                        "The brief didn't start. The log in Zephle says why."}));
    // The bench records a launch when it is tried, not when it succeeds. All four commands got
    // that far, so the replies above come from failed starts and not from an earlier refusal.
    EXPECT_EQ(b.launches().size(), 4);
    EXPECT_TRUE(b.service.callsOf("sendChatAction").isEmpty()) << "no typing for work that never started";
    EXPECT_TRUE(b.inbox->waiting().isEmpty());
    EXPECT_TRUE(b.inbox->pullWatch().isEmpty());
    EXPECT_FALSE(b.owed());
    EXPECT_TRUE(QDir(b.temp).isEmpty()) << "the contexts of the failed launches are gone too";
}

TEST(TelegramCommands, TalkSendsTheCallLinkAsTwoButtonsAndNewForgetsTheConversation)
{
    CommandsBench b;
    // With a link set /talk can answer with buttons. The table's case without one gets the reason
    // as text instead.
    b.link = QStringLiteral("https://mac.tail0.ts.net/talk?t=abc");
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.say("/talk");
    const auto sent = b.service.callsOf("sendMessage");
    ASSERT_EQ(sent.size(), 1);
    // The same address twice, each button in a row of its own: `web_app` opens it inside Telegram,
    // while a plain `url` button leads to the browser.
    const QJsonObject button{{"text", "📞 Call Marlo"},
                             {"web_app", QJsonObject{{"url", "https://mac.tail0.ts.net/talk?t=abc"}}}};
    const QJsonObject browser{{"text", "Open in the browser"}, {"url", "https://mac.tail0.ts.net/talk?t=abc"}};
    EXPECT_EQ(sent[0].params(),
              (QJsonObject{{"chat_id", 5},
                           {"text", "Talk to Marlo live. The link works for 10 minutes, only for you."},
                           {"reply_markup",
                            QJsonObject{{"inline_keyboard", QJsonArray{QJsonArray{button}, QJsonArray{browser}}}}}}));

    // The bench starts with a conversation already saved. Checking it first shows that /new
    // removed the session, and reading the file again shows that it is gone from disk and would
    // not return after a restart.
    ASSERT_EQ(TelegramFile::load(b.filePath())->sessionID, "s-1");
    b.say("/new");
    EXPECT_EQ(b.replies().last(), "New conversation.");
    EXPECT_EQ(TelegramFile::load(b.filePath())->sessionID, std::nullopt);
}

TEST(TelegramCommands, AGroupsHereIsTheGroupsOwn)
{
    CommandsBench b;
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    // Sent by the owner, whose id is 5, but inside the group. The bridge takes the group's id from
    // this message, which is how it knows where the reports are to go.
    b.deliver(InboxBench::groupMessage(5, "/here"));
    EXPECT_EQ(b.sentTo(-100777),
              QStringList{"Done: each mission's reports now get their own topic here, and briefs go to General. Talk "
                          "to me in our private chat. /private moves reports back there."});
    EXPECT_EQ(b.telegram->groupID(), -100777);
    // In a group the bot takes only /here and /private. Anything else with a slash gets this hint,
    // even a command that works in the private chat.
    b.deliver(InboxBench::groupMessage(5, "/pull news"));
    EXPECT_EQ(b.sentTo(-100777).last(), "Here I take /here (reports come to this group, a topic per mission) and "
                                        "/private. Talk to me in our private chat.");
    EXPECT_TRUE(b.launches().isEmpty()) << "the private chat's commands are not taken in a group";
}

TEST(TelegramCommands, ACommandLineIsReadAsTheBotReadsIt)
{
    struct Case {
        QString text;
        std::optional<QString> word;
        QStringList args;
    };
    // The word is lowercased and loses its "@bot" part, and blanks before it are dropped. Only
    // spaces part the arguments, and several count as one: "what\tnext" stays a single argument,
    // "news\n" keeps its line break, and "/pull\nnews" is one word that matches no command. Text
    // of blanks alone gives no line at all.
    const Case cases[] = {
        {"/help", "/help", {}},
        {" \t/HELP@Zephle_Bot  now  ", "/help", {"now"}},
        {"/ask  news   what\tnext", "/ask", {"news", "what\tnext"}},
        {"/pull\nnews", "/pull\nnews", {}},
        {"/pull news\n", "/pull", {"news\n"}},
        {" \t ", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto line = TelegramCommands::parse(c.text);
        // An ASSERT, because the lines below read through the optional. The blank case ends at the
        // `continue`, having nothing more to compare.
        ASSERT_EQ(line.has_value(), c.word.has_value()) << c.text.toStdString();
        if (!line)
            continue;
        EXPECT_EQ(line->word, *c.word) << c.text.toStdString();
        EXPECT_EQ(line->args, c.args) << c.text.toStdString();
    }
}

TEST(TelegramCommands, TheGreetingComesOnceAfterPairingAndAfterSetUpButNotAfterARestart)
{
    // Carries the first bench's telegram.json over to the second, which stands for the application
    // after a restart. The inner scope ends the first bench before the second one starts.
    QByteArray kept;
    {
        // The file holds a token but no owner, so the bot starts unpaired and has a pairing code
        // to offer.
        CommandsBench b(QDateTime::currentMSecsSinceEpoch(), support::engineRoot(), R"({"token":"4242:SECRET-token"})");
        b.open();
        ASSERT_TRUE(b.waitForHeldPoll());
        // /start with the code makes the sender, 5, the owner. Only the greeting answers it; the
        // help that follows comes from the separate /help.
        b.deliver(InboxBench::privateMessage(5, {{"text", "/start " + b.inbox->pairingCode().value}}));
        b.say("/help");
        EXPECT_EQ(b.replies(), (QStringList{Telegram::hello("Marlo"), help(true)}));
        kept = support::readAll(b.filePath());
    }
    // The application again, with the owner it knew: no greeting, the commands answer.
    CommandsBench b(QDateTime::currentMSecsSinceEpoch(), support::engineRoot(), kept);
    // A new name shows that the texts are made when they are sent: the help below says Ada
    // although the kept file was written under Marlo.
    b.persona = "Ada";
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.say("/start");
    // These are the replies of the second bench alone. The help is the only one, so the known
    // owner has not been greeted again at the start, and /start without a code acts as /help.
    EXPECT_EQ(b.replies(), QStringList{help(true).replace("Marlo:", "Ada:")});
    // Setting the same bot up again greets the known owner, once, under the persona's name now.
    // The loop's own question for the bot's name goes first, so the scripted answer is the set-up's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.service.callsOf("getMe").isEmpty(); }, 20'000));
    b.service.script("getMe", R"({"ok":true,"result":{"id":4242,"is_bot":true,"username":"marlo_home_bot"}})");
    bool done = false;
    // The token is the one already in use, so the owner stays known and the greeting goes straight
    // to him without a new pairing.
    b.telegram->setUp("4242:SECRET-token", nullptr, [&](std::optional<QString>) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30'000));
    ASSERT_TRUE(b.waitForHeldPoll());
    EXPECT_EQ(b.replies(), (QStringList{help(true).replace("Marlo:", "Ada:"), Telegram::hello("Ada")}));
    EXPECT_TRUE(Telegram::hello("Ada").startsWith("Hi, I'm Ada, your own Claude, running on your Linux computer."));
    // Nothing the owner reads, and nothing the assistant is told of itself, speaks of a Mac: this
    // is a Linux computer, whose notes pocketsphinx hears.
    const QString prompt = TelegramTurns::prompt("Ada", "Zephle");
    // The word boundaries make the pattern find "Mac" only as a word of its own, so a word such as
    // "Machine" would not fail the check.
    for (const QString& text : {Telegram::hello("Ada"), help(true), help(false), prompt})
        EXPECT_FALSE(text.contains(QRegularExpression("\\bMac\\b"))) << text.toStdString();
    EXPECT_TRUE(prompt.contains("Linux computer")) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains("pocketsphinx")) << prompt.toStdString();
    EXPECT_FALSE(prompt.contains("Whisper")) << prompt.toStdString();
}

TEST(TelegramCommands, TheAgentsModelGoesAlongAndAContextThatCannotBeWrittenIsLeftOut)
{
    // The agents' model in the process's settings, for this test only.
    struct AgentsModel {
        // The setting is shared by the whole process, so it has to go again however the test ends.
        // The destructor sees to that even when a failed ASSERT returns early.
        AgentsModel() { platform::Desktop::current().standardDefaults().set("model.agents", "claude-haiku-5-5"); }
        ~AgentsModel() { platform::Desktop::current().standardDefaults().remove("model.agents"); }
    } model;
    CommandsBench b;
    b.mission("mission-news", newsMission);
    b.run("mission-news", b.idAgo(60), {{"kind", "pull"}, {"status", "done"}, {"result.md", "Done."}});
    // The context file can't be written, yet /ask and /brief still launch. They go without
    // --context rather than fail, as the command lines below show.
    b.contextWritable = false;
    b.open();
    ASSERT_TRUE(b.waitForHeldPoll());
    b.say("/ask news anything new?");
    // The typing indicator shows that the ask has been launched, which keeps the launches in the
    // order compared below.
    ASSERT_TRUE(b.waitForCalls("sendChatAction", 1));
    b.say("/brief");
    ASSERT_TRUE(b.waitForCalls("sendChatAction", 2));
    // Lets the ask's run end first, so that the pull is not sent while a run of the same mission
    // is still working.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.finished("mission-news"); }, 30'000));
    b.say("/pull news");
    // The model goes along with each kind of launch. It stands after the words of the run and
    // before --kind, and this order is compared exactly.
    EXPECT_EQ(b.launches(),
              (QList<QStringList>{{"run", "mission-news", "anything new?", "--model", "claude-haiku-5-5"},
                                  {"run", "chat", "Write the brief.", "--model", "claude-haiku-5-5", "--kind", "brief"},
                                  {"pull", "mission-news", "--model", "claude-haiku-5-5"}}));
    EXPECT_EQ(b.replies().last(), "Pulling News… a couple of minutes.");
}

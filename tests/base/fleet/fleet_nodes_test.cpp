// The fleet nodes over a store's folders: a lead with its team agents, who made each pull, the
// status words and their colours, the sources and channels lines, the last and next texts, and
// the kept nodes that follow one changed agent without building the others again.
#include "base/agents/agent_test_support.h"
#include "base/fleet/fleet_model.h"
#include "base/fleet/fleet_node_cache.h"

#include "platform/words.h"

#include <gtest/gtest.h>

namespace {

Mission::Sources fleetSources(QStringList reddit = {}, QStringList web = {})
{
    Mission::Sources s;
    s.reddit = std::move(reddit);
    s.web = std::move(web);
    return s;
}

// No team leaves the satellites unset, while an empty list sets them to an empty list. The two
// differ later: an unset team gives a node without children, an empty one gives a node whose
// children list is empty.
Mission fleetMission(const QString& title, std::optional<QStringList> team = std::nullopt)
{
    Mission m;
    m.title = title;
    m.brief = QStringLiteral("Read");
    m.sources = fleetSources({"rust"});
    if (team) {
        QList<Mission::Satellite> sats;
        for (const QString& n : *team) {
            Mission::Satellite s;
            s.name = n;
            // Team agents read a web feed while the lead reads a subreddit, so a sources label
            // shows whose sources it was made from.
            s.sources = fleetSources({}, {"https://example.com/feed"});
            sats.append(s);
        }
        m.satellites = sats;
    }
    return m;
}

struct FleetHome {
    agenttest::Rig rig;
    // The mission is encoded to a real mission.json, so the tests also pass through reading it
    // back.
    void mission(const QString& name, const Mission& m) { rig.agent(name, "# A\n", {{"mission.json", m.encode()}}); }
    // The id is the run's folder name and gives its date and time. The name in by is written
    // exactly as given, so callers can test a trailing newline or blanks, and leaving it out
    // writes no satellite file. For seen the file's presence counts, not its content. The result
    // is the run's folder path.
    QString pull(const QString& agent, const QString& id, const QByteArray& status, std::optional<QByteArray> by = {},
                 bool seen = false)
    {
        agenttest::Files f{{"kind", "pull\n"}, {"status", status + "\n"}, {"input.md", "Pull\n"}};
        if (by)
            f.insert("satellite", *by);
        if (seen)
            f.insert("seen", "");
        return rig.run(agent, id, f);
    }
};

// Searches depth first and returns a pointer into the given list, so the list must outlive its
// use; null means not found. Child ids carry the lead's id, as in "team/scout", so scouts of
// different missions do not clash.
const FleetNode* fleetNodeNamed(const QList<FleetNode>& nodes, const QString& id)
{
    for (const FleetNode& n : nodes) {
        if (n.id == id)
            return &n;
        if (n.children)
            if (const FleetNode* c = fleetNodeNamed(*n.children, id))
                return c;
    }
    return nullptr;
}

} // namespace

TEST(FleetNodes, StatusWordsAndTheirColours)
{
    struct Case {
        std::optional<QString> status; // none: no run
        bool seen;
        bool done;
        const char* word;
    };
    // The done marker beats any run, even a working one. Being seen matters only for a run that
    // ended as "done": unseen it is "waiting", seen it is "done". An error stays an error after
    // being seen, and an empty or other status falls to "done".
    const Case cases[] = {
        {QString("working"), false, true, "complete"}, {std::nullopt, false, true, "complete"},
        {std::nullopt, false, false, "idle"},          {QString("working"), false, false, "working"},
        {QString("error"), true, false, "error"},      {QString("died"), false, false, "error"},
        {QString("done"), false, false, "waiting"},    {QString("done"), true, false, "done"},
        {QString(""), false, false, "done"},           {QString("stopped"), false, false, "done"},
    };
    for (const Case& c : cases) {
        // The leading colons are needed: inside a test body, plain Run would find the private
        // member of the GoogleTest base class.
        std::optional<::Run> run;
        if (c.status) {
            run = ::Run{};
            run->status = *c.status;
            run->seen = c.seen;
        }
        EXPECT_EQ(FleetModel::status(run, c.done), c.word) << c.status.value_or("none").toStdString();
    }
    EXPECT_EQ(FleetNode::color("working"), Palette::working());
    EXPECT_EQ(FleetNode::color("waiting"), Palette::blue());
    EXPECT_EQ(FleetNode::color("error"), Palette::red());
    EXPECT_EQ(FleetNode::color("complete"), Palette::green());
    // Words are matched exactly, so "Working" with a capital gets the dim colour like an unknown
    // word.
    for (const char* dim : {"idle", "done", "Working", ""})
        EXPECT_EQ(FleetNode::color(dim), Palette::secondary()) << dim;
}

TEST(FleetNodes, SourcesLabel)
{
    struct Case {
        Mission::Sources sources;
        const char* label;
    };
    const auto with = [](auto&& change) {
        Mission::Sources s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {Mission::Sources{}, "the web"},
        {with([](auto& s) { s.mine = true; }), "calendar + mail"},
        {with([](auto& s) { s.mine = false; }), "the web"},
        {with([](auto& s) { s.web = {"https://news.example.org/a?b=1"}; }), "news.example.org"},
        {with([](auto& s) { s.web = {"rust async"}; }), "web \u201Crust async\u201D"},
        {with([](auto& s) { s.web = {"HTTP://x.org"}; }), "web \u201CHTTP://x.org\u201D"},
        {with([](auto& s) { s.web = {"httpfoo"}; }), "httpfoo"},
        {with([](auto& s) { s.web = {""}; }), "web \u201C\u201D"},
        {with([](auto& s) {
             // All kinds at once fix the order and the commas between parts. An empty subreddit is
             // kept as "r/" and not dropped.
             s.reddit = {"rust", ""};
             s.hn = "llm";
             s.web = {"http://a.example"};
             s.track = QStringList{"9400"};
             s.mine = true;
         }),
         "r/rust, r/, HN \u201Cllm\u201D, a.example, USPS 9400, calendar + mail"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FleetModel::sourcesLabel(c.sources), QString::fromUtf8(c.label));
}

TEST(FleetNodes, ChannelsLine)
{
    struct Case {
        FleetModel::ChannelFacts facts;
        const char* line;
    };
    // The bot's name appears only when the first fact is true: the last row has a name, yet its
    // line leaves out Telegram altogether.
    const Case cases[] = {
        {{false, std::nullopt, false}, "This Mac"},
        {{true, std::nullopt, false}, "This Mac \u00B7 Telegram"},
        {{true, QString("pimbot"), true}, "This Mac \u00B7 Telegram @pimbot \u00B7 Phone"},
        {{false, QString("pimbot"), true}, "This Mac \u00B7 Phone"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FleetModel::channels(c.facts), QString::fromUtf8(c.line));
        // As the relay box under the chief of staff reads it here.
        EXPECT_TRUE(platform::Words::shown(FleetModel::channels(c.facts)).startsWith("This computer"))
            << platform::Words::shown(FleetModel::channels(c.facts)).toStdString();
    }
}

TEST(FleetNodes, LastAndNextTexts)
{
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0));
    struct Case {
        std::optional<QDateTime> last, next;
        const char* status;
        const char* lastText;
        const char* nextText;
    };
    // A next time in the past reads "due". The status "complete" replaces the next text even when
    // a time exists, as in the fourth row, but leaves the last text alone.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "idle", "never", "manual"},
        {now.addDays(-1), now.addSecs(3 * 3600), "done", "yesterday", "in 3 hours"},
        {now.addSecs(-120), now.addSecs(-60), "waiting", "2 minutes ago", "due"},
        {now.addDays(-14), now.addDays(2), "complete", "2 weeks ago", "complete"},
        {std::nullopt, std::nullopt, "complete", "never", "complete"},
    };
    for (const Case& c : cases) {
        FleetNode n;
        n.last = c.last;
        n.next = c.next;
        n.status = c.status;
        EXPECT_EQ(n.lastLabel(now), c.lastText);
        EXPECT_EQ(n.nextLabel(now), c.nextText);
    }
}

TEST(FleetNodes, LeadsWithTheirTeamsFromTheStore)
{
    FleetHome h;
    h.mission("solo", fleetMission("Solo"));
    h.mission("team", fleetMission("Team", QStringList{"scout", "critic"}));
    h.mission("empty", fleetMission("Empty", QStringList{}));
    h.mission("one", fleetMission("One", QStringList{"scout"}));
    h.mission("finished", fleetMission("Finished"));
    h.rig.file("finished/done", "");
    // The newest pull failed, so "complete" below shows that the marker wins over an error.
    h.pull("finished", "20261201-080000", "error");
    // The team's newest pull is the scout's; the lead's own newest is older and seen.
    h.pull("team", "20261210-080000", "done", std::nullopt, true);
    // The three satellite files here differ in form: with a newline, without one, and blanks only.
    // The first two must both match their agent by name.
    h.pull("team", "20261211-080000", "working", QByteArray("scout\n"));
    h.pull("team", "20261209-080000", "error", QByteArray("critic"));
    // This pull belongs neither to a team agent nor to the lead. It still moves the lead's last
    // time to 12 December, but the status comes from the lead's own pull of the 10th, done and
    // seen, hence "done". Counted as the lead's own, this unseen pull would make it "waiting".
    h.pull("team", "20261212-080000", "done", QByteArray("  \n")); // made by no one named
    // Every pull of "one" came from its team agent: the lead is judged by it.
    h.pull("one", "20261205-080000", "done", QByteArray("scout"));
    // Not a pull: a chat run counts for nothing here.
    h.rig.run("solo", "20261213-080000", {{"kind", "chat\n"}, {"status", "done\n"}, {"input.md", "Hi\n"}});
    auto store = h.rig.make();

    const QList<FleetNode> nodes = FleetModel::nodes(*store);
    QStringList ids;
    for (const FleetNode& n : nodes)
        ids.append(n.id);
    // The size is checked first because the set comparison below would hide a duplicate. Comparing
    // sets leaves the order of the nodes open.
    EXPECT_EQ(ids.size(), 5);
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), (QSet<QString>{"solo", "team", "empty", "one", "finished"}));

    const FleetNode* team = fleetNodeNamed(nodes, "team");
    ASSERT_NE(team, nullptr);
    EXPECT_TRUE(team->isLead());
    EXPECT_EQ(team->title, "Team");
    EXPECT_EQ(team->kind, "Routine");
    EXPECT_EQ(team->sources, "lead + 2 agents");
    EXPECT_EQ(team->schedule, "manual");
    EXPECT_EQ(team->last, QDateTime(QDate(2026, 12, 12), QTime(8, 0)));
    EXPECT_EQ(team->status, "done") << "judged by its own newest pull";
    EXPECT_FALSE(team->next);
    ASSERT_TRUE(team->children);
    ASSERT_EQ(team->children->size(), 2);
    const FleetNode& scout = team->children->at(0);
    EXPECT_EQ(scout.id, "team/scout");
    EXPECT_EQ(scout.satellite, "scout");
    EXPECT_EQ(scout.kind, "Agent");
    EXPECT_EQ(scout.sources, "example.com");
    // A team agent has no schedule text at all, unlike a lead without a schedule, which says
    // "manual".
    EXPECT_EQ(scout.schedule, "");
    EXPECT_EQ(scout.status, "working");
    EXPECT_EQ(scout.last, QDateTime(QDate(2026, 12, 11), QTime(8, 0)));
    EXPECT_FALSE(scout.children);
    EXPECT_EQ(team->children->at(1).status, "error");

    EXPECT_FALSE(fleetNodeNamed(nodes, "solo")->children);
    EXPECT_EQ(fleetNodeNamed(nodes, "solo")->sources, "r/rust");
    EXPECT_EQ(fleetNodeNamed(nodes, "solo")->status, "idle");
    EXPECT_EQ(fleetNodeNamed(nodes, "solo")->last, std::nullopt);
    ASSERT_TRUE(fleetNodeNamed(nodes, "empty")->children);
    EXPECT_TRUE(fleetNodeNamed(nodes, "empty")->children->isEmpty());
    EXPECT_EQ(fleetNodeNamed(nodes, "empty")->sources, "r/rust");
    EXPECT_EQ(fleetNodeNamed(nodes, "one")->sources, "lead + 1 agents");
    // With no pull of its own, the lead falls back to its agent's, which is done and unseen, so
    // both read "waiting".
    EXPECT_EQ(fleetNodeNamed(nodes, "one")->status, "waiting");
    EXPECT_EQ(fleetNodeNamed(nodes, "finished")->status, "complete");
    EXPECT_EQ(fleetNodeNamed(nodes, "one/scout")->status, "waiting");

    // A second store over the same folders, with missions switched off, must yield no nodes even
    // though the mission files are still there.
    h.rig.missionsOn = false;
    auto off = h.rig.make();
    EXPECT_TRUE(FleetModel::nodes(*off).isEmpty());
}

TEST(FleetNodes, KeptNodesFollowOneChangedAgentOnly)
{
    FleetHome h;
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("m%1").arg(i);
        h.mission(name, fleetMission(name, QStringList{"scout"}));
        h.pull(name, "20261210-080000", "done", QByteArray("scout"));
    }
    // The lead's own working pull is newer than its scout's, and its path is kept so that the
    // status can be rewritten later.
    const QString working = h.pull("m3", "20261211-080000", "working");
    auto store = h.rig.make();
    // The same moment goes into every call, so passing time cannot be what causes a rebuild.
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0));

    FleetNodeCache cache;
    const QList<FleetNode> first = cache.nodes(*store, now);
    // The count covers the latest call only, not a running total, and counts missions: six here,
    // though each also has a team agent.
    EXPECT_EQ(cache.rebuilt(), 6);
    EXPECT_EQ(cache.nodes(*store, now), first);
    EXPECT_EQ(cache.rebuilt(), 0);

    agenttest::write(working + "/status", "done\n");
    // The refresh makes the store take in the rewritten status before the cache is asked again.
    // The run is now done and unseen, so m3 goes from "working" to "waiting".
    store->refresh();
    const QList<FleetNode> second = cache.nodes(*store, now);
    EXPECT_EQ(cache.rebuilt(), 1);
    EXPECT_EQ(fleetNodeNamed(second, "m3")->status, "waiting");
    EXPECT_EQ(second, FleetModel::nodes(*store, now)) << "the kept nodes are the ones built afresh";

    // The done marker is looked at on every call.
    h.rig.file("m1/done", "");
    // There is no refresh between writing the marker and this call, so the cache must find the
    // file by itself and rebuild just m1.
    EXPECT_EQ(fleetNodeNamed(cache.nodes(*store, now), "m1")->status, "complete");
    EXPECT_EQ(cache.rebuilt(), 1);
}

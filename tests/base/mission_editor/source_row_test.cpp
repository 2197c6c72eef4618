// The agent editor's source rows: an agent's comma lists opened as rows and the rows turned
// back into the agent, and what "Add source" offers.
#include "base/mission_editor/agent_editor_model.h"

#include <gtest/gtest.h>

namespace {

using Kind = SourceRow::Kind;

// Agents are taken through both directions of the source editor: SourceRow::rows() splits an
// agent's text fields into rows, and AgentEditorModel::result() joins rows back into an agent.
// Each direction has its own table, then one test chains the two and another edits a live model by
// row id. The last tests cover the raw names of the kinds and the rules for what the sheet shows
// and when it can be confirmed.
MissionDraft::Satellite agent(QString web, QString reddit, QString hn, QString track, bool mine)
{
    MissionDraft::Satellite s;
    s.name = QStringLiteral("scout");
    s.web = std::move(web);
    s.reddit = std::move(reddit);
    s.hn = std::move(hn);
    s.track = std::move(track);
    s.mine = mine;
    return s;
}

using Shown = QList<std::pair<Kind, QString>>;

// Leaves the ids out, so that rows can be compared with a table that cannot know them.
Shown shown(const QList<SourceRow>& rows)
{
    Shown out;
    for (const SourceRow& r : rows)
        out.append({r.kind, r.value});
    return out;
}

SourceRow row(Kind k, const QString& value)
{
    SourceRow r;
    r.kind = k;
    r.value = value;
    return r;
}

} // namespace

TEST(SourceRows, OpenAnAgentsListsAsRowsInKindOrder)
{
    struct Case {
        const char* what;
        MissionDraft::Satellite sat;
        Shown rows;
    };
    // Items are split at commas and lose their outer spaces, but not line breaks, so "a,\nb" gives
    // "a" and "\nb". Blank items go before the r/ prefix is taken off, which is why "r/" still
    // leaves a row with an empty value. The hn text is one query and is never split; it gives no
    // row only when it is blank.
    const Case cases[] = {
        {"empty items are dropped", agent("a, , b", "", "", "", false), {{Kind::web, "a"}, {Kind::web, "b"}}},
        {"r/ is taken off subreddits",
         agent("", "r/ClaudeAI, LocalLLaMA", "", "", false),
         {{Kind::reddit, "ClaudeAI"}, {Kind::reddit, "LocalLLaMA"}}},
        {"a bare r/ opens as an empty subreddit", agent("", "r/", "", "", false), {{Kind::reddit, ""}}},
        {"an hn of spaces gives no row", agent("", "", "   ", "", false), {}},
        {"hn keeps its commas and spaces", agent("", "", " agents, tools", "", false), {{Kind::hn, " agents, tools"}}},
        {"every kind, web first and the flag last",
         agent("x.com", "rust", "ai", "eb1, eb2", true),
         {{Kind::web, "x.com"},
          {Kind::reddit, "rust"},
          {Kind::hn, "ai"},
          {Kind::track, "eb1"},
          {Kind::track, "eb2"},
          {Kind::mine, ""}}},
        {"repeats stay", agent("a,a", "", "", "", false), {{Kind::web, "a"}, {Kind::web, "a"}}},
        {"line breaks are not trimmed", agent("a,\nb", "", "", "", false), {{Kind::web, "a"}, {Kind::web, "\nb"}}},
        {"nothing read gives no rows", agent("", "", "", "", false), {}},
    };
    for (const Case& c : cases) {
        const QList<SourceRow> rows = SourceRow::rows(c.sat);
        EXPECT_EQ(shown(rows), c.rows) << c.what;
        // A set drops duplicates, so equal sizes mean that no id repeats. setKind, setValue and
        // remove find their row by id, and with "a,a" the id is all that tells the two rows apart.
        QSet<QUuid> ids;
        for (const SourceRow& r : rows)
            ids.insert(r.id);
        EXPECT_EQ(ids.size(), rows.size()) << c.what << ": every row has its own id";
    }
}

TEST(SourceRows, RowsBecomeTheAgentsSourcesAgain)
{
    struct Case {
        const char* what;
        QList<SourceRow> rows;
        QString web, reddit, hn, track;
        bool mine;
    };
    // Values are trimmed, blanks dropped and the rest joined with ", ", so " a ", "  " and "b"
    // become "a, b". For hn only the first row counts: a blank one followed by "second" gives an
    // empty hn. The r/ prefix is not removed in this direction.
    const Case cases[] = {
        {"nothing", {}, "", "", "", "", false},
        {"values trimmed and blanks dropped",
         {row(Kind::web, " a "), row(Kind::web, "  "), row(Kind::web, "b")},
         "a, b",
         "",
         "",
         "",
         false},
        {"an r/ typed stays",
         {row(Kind::reddit, "r/rust"), row(Kind::reddit, "cpp")},
         "",
         "r/rust, cpp",
         "",
         "",
         false},
        {"the first hn row wins, even when empty",
         {row(Kind::hn, "  "), row(Kind::hn, "second")},
         "",
         "",
         "",
         "",
         false},
        {"hn is trimmed", {row(Kind::hn, " agents ")}, "", "", "agents", "", false},
        {"commas inside a value are kept as typed", {row(Kind::track, "eb1,eb2")}, "", "", "", "eb1,eb2", false},
        {"any mine row sets the flag",
         {row(Kind::web, "a"), row(Kind::mine, ""), row(Kind::mine, "")},
         "a",
         "",
         "",
         "",
         true},
    };
    for (const Case& c : cases) {
        // Every source starts filled and the flag set, so a field that result() failed to
        // overwrite would show up as "old" or true, even in the case without rows.
        MissionDraft::Satellite start = agent("old", "old", "old", "old", true);
        // The model and the padded name are not sources; they must come through result() exactly
        // as they went in.
        start.model = QStringLiteral("sonnet");
        start.name = QStringLiteral(" scout ");
        const MissionDraft::Satellite out = AgentEditorModel(start, c.rows).result();
        EXPECT_EQ(out.web, c.web) << c.what;
        EXPECT_EQ(out.reddit, c.reddit) << c.what;
        EXPECT_EQ(out.hn, c.hn) << c.what;
        EXPECT_EQ(out.track, c.track) << c.what;
        EXPECT_EQ(out.mine, c.mine) << c.what;
        EXPECT_EQ(out.id, start.id) << c.what;
        EXPECT_EQ(out.name, " scout ") << c.what << ": the name is not trimmed";
        EXPECT_EQ(out.model, "sonnet") << c.what;
    }
}

TEST(SourceRows, AnAgentOpenedAndSavedUnchangedKeepsWhatItReads)
{
    // Unchanged means the same sources, not the same text: opening takes the r/ off ClaudeAI, and
    // saving trims the space before agents.
    const MissionDraft::Satellite start = agent("https://a.com, b", "r/ClaudeAI, LocalLLaMA", " agents", "EB1", true);
    // Without a list of rows, the model opens them from the agent itself.
    const MissionDraft::Satellite out = AgentEditorModel(start).result();
    EXPECT_EQ(out.web, "https://a.com, b");
    EXPECT_EQ(out.reddit, "ClaudeAI, LocalLLaMA");
    EXPECT_EQ(out.hn, "agents");
    EXPECT_EQ(out.track, "EB1");
    EXPECT_TRUE(out.mine);
}

TEST(SourceRows, EditingRowsKindsAndWhatAddSourceOffers)
{
    AgentEditorModel m(agent("EB123", "", "", "", false));
    const QList<Kind> all{Kind::web, Kind::reddit, Kind::hn, Kind::track, Kind::mine};
    // Web is still offered although a web row exists, since an agent can have several of them.
    EXPECT_EQ(m.offered(), all);

    // A web row holding a tracking number, turned into a tracking row, keeps its text.
    m.setKind(m.rows.first().id, Kind::track);
    // Only the kind of the row changed, so its text moves from the web field to the track field.
    EXPECT_EQ(m.result().track, "EB123");
    EXPECT_EQ(m.result().web, "");

    m.add(Kind::hn);
    m.add(Kind::mine);
    // An agent holds one hn text and one mine flag, so each of these kinds leaves the offer once
    // it has a row.
    EXPECT_EQ(m.offered(), (QList<Kind>{Kind::web, Kind::reddit, Kind::track}));
    EXPECT_TRUE(m.result().mine);
    // New rows go to the end: the order is now track, hn, mine, which puts hn at index 1.
    m.setValue(m.rows.at(1).id, QStringLiteral("agents"));
    EXPECT_EQ(m.result().hn, "agents");

    m.remove(m.rows.last().id);
    EXPECT_FALSE(m.result().mine);
    // Removing the mine row puts its kind back on offer in its usual place, while hn stays out
    // because its row remains.
    EXPECT_EQ(m.offered(), (QList<Kind>{Kind::web, Kind::reddit, Kind::track, Kind::mine}));
    EXPECT_EQ(m.rows.size(), 2);
}

TEST(SourceRows, KindsByRawValueAndTheirWords)
{
    // Looping over allKinds() brings a newly listed kind into this round trip without a change
    // here.
    for (Kind k : SourceRow::allKinds())
        EXPECT_EQ(SourceRow::fromRaw(SourceRow::rawValue(k)), k);
    EXPECT_EQ(SourceRow::fromRaw("rss"), std::nullopt);
    // Raw values are matched by exact case.
    EXPECT_EQ(SourceRow::fromRaw("Web"), std::nullopt);
    EXPECT_EQ(SourceRow::kindHelp(Kind::track), "USPS tracking number. Click to change the kind");
    EXPECT_TRUE(SourceRow::example(Kind::mine).isEmpty());
}

TEST(SourceRows, TheSheetsWordingAndConfirmRule)
{
    MissionDraft::Satellite s;
    // A name made only of white space counts as no name when an agent is added.
    s.name = QStringLiteral(" \t ");
    const AgentEditorModel m(s);
    EXPECT_FALSE(m.canConfirm(true)) << "a new agent needs a name";
    EXPECT_TRUE(m.canConfirm(false)) << "saving an agent is always possible";
    struct Case {
        bool isTeam, adding, name, remove;
    };
    // All four combinations are listed. The name shows for a team or while adding; remove shows
    // only for a team that is not being added.
    const Case cases[] = {
        {false, false, false, false}, {false, true, true, false}, {true, false, true, true}, {true, true, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(AgentEditorModel::showsName(c.isTeam, c.adding), c.name) << c.isTeam << c.adding;
        EXPECT_EQ(AgentEditorModel::showsRemove(c.isTeam, c.adding), c.remove) << c.isTeam << c.adding;
    }
}

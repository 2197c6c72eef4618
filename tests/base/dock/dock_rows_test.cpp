// Which rows the open dock shows, through the real feature gate: the edition, the user's
// switches and the organisation policy, what the store holds and which later features have
// installed themselves; and the tile limit, the scroll frame and the header.
#include "base/dock/dock_rows.h"
#include "base/shell/features.h"
#include "base/shell/policy.h"
#include "platform/defaults.h"
#include "platform/sim/sim_workspace.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using DockRows::Row;

namespace {

// DockRows::shown builds the dock's column from DockInputs: the edition, a feature gate, the state
// of the store and flags for installed owners. Gate sets up a real Features object over temporary
// defaults, a simulated workspace and a policy, and inputs connects it to the rules through a
// callback. A Gate must therefore outlive the inputs made from it. The remaining tests cover the
// arithmetic around the rows: tile limits, grid cells, scroll height, header and caption.
enum class Store { empty, unread, working };

// Owns everything that Features points to. The order of the members matters: the folder must exist
// before the defaults take their path from it, and Features, declared last, is destroyed first
// while its pointers are still valid.
struct Gate {
    QTemporaryDir dir;
    platform::Defaults defaults{"test", dir.path() + "/d.json"};
    platform::sim::SimWorkspace workspace;
    Policy policy;
    std::unique_ptr<Features> features;

    Gate(Flavor e, const QMap<Feature, bool>& switches, const QSet<QString>& disabled)
    {
        // Only the switches given are written. A feature left out stays absent from the defaults,
        // which is how a case asks for the edition as it comes.
        for (auto it = switches.begin(); it != switches.end(); ++it)
            defaults.set(featureKey(it.key()), it.value());
        policy.disabled = disabled;
        // Created after the switches and the policy are filled in. It receives the addresses of
        // this object's members, so the Gate has to stay where it is.
        features = std::make_unique<Features>(Features::Deps{e, &policy, &defaults, &workspace});
    }
};

// Translates a case into the inputs of the rules. The store's three states become two flags, and
// one flag stands for all the owners together.
DockInputs inputs(Flavor e, const Gate& g, Store store, bool owners, bool rowAbove = true)
{
    DockInputs in;
    in.edition = e;
    // The callback holds a reference to the Gate, so a Gate made as a temporary would be gone
    // before a later call.
    in.on = [&g](Feature f) { return g.features->isOn(f); };
    // A store with unread runs or a working run has agents; only the unread one has unread runs.
    in.hasAgents = store != Store::empty;
    in.hasUnread = store == Store::unread;
    in.rowAbove = rowAbove;
    // Each of these is separate in DockInputs; the tests here switch them all on or off together.
    in.settings = in.guide = in.enhance = in.takeToChat = in.voice = in.board = owners;
    return in;
}

// Gives every feature an explicit value, unlike an empty map, which leaves them to their defaults.
// The second loop has to come last because it replaces the false written by the first.
QMap<Feature, bool> only(std::initializer_list<Feature> on)
{
    QMap<Feature, bool> m;
    for (Feature f : allFeatures())
        m.insert(f, false);
    for (Feature f : on)
        m.insert(f, true);
    return m;
}

} // namespace

TEST(DockRows, TheColumnByEditionSwitchesPolicyStoreAndOwners)
{
    using F = Feature;
    const QMap<Feature, bool> defaults;
    // A row can need several things at once. The voice tile needs its switch and its owner: with
    // the switch alone not even the caption remains, since nothing would stand under it. An owner
    // alone isn't enough either, as the first case has every owner and still no guide row.
    const struct Case {
        const char* what;
        Flavor edition;
        // An empty map means that the user has touched nothing, which is not the same as
        // everything switched off.
        QMap<Feature, bool> switches;
        // The policy names features by text and wins over switches that are on by default.
        QSet<QString> disabled;
        Store store;
        bool owners;
        // The comparison includes the order, so a correct set of rows in the wrong sequence fails.
        QList<Row> rows;
    } cases[] = {
        {"full edition as it comes, agents with unread runs, every owner there",
         Flavor::hobbet,
         defaults,
         {},
         Store::unread,
         true,
         {Row::header, Row::unread, Row::sessionsAbove, Row::screenshot, Row::snippets, Row::caption, Row::voice,
          Row::agents}},
        {"the same before the voice agent, the guide and the board exist",
         Flavor::hobbet,
         defaults,
         {},
         Store::unread,
         false,
         {Row::header, Row::unread, Row::sessionsAbove, Row::screenshot, Row::snippets, Row::caption, Row::agents}},
        {"a working agent and nothing unread: no pill",
         Flavor::hobbet,
         defaults,
         {},
         Store::working,
         false,
         {Row::header, Row::sessionsAbove, Row::screenshot, Row::snippets, Row::caption, Row::agents}},
        {"all switches off, no agents: only the header",
         Flavor::hobbet,
         only({}),
         {},
         Store::empty,
         true,
         {Row::header}},
        {"the user's chat switch off keeps the unread list but not the grid",
         Flavor::hobbet,
         only({}),
         {},
         Store::unread,
         true,
         {Row::header, Row::unread}},
        {"only the voice switch on: the caption and the voice tile",
         Flavor::hobbet,
         only({F::voice}),
         {},
         Store::empty,
         true,
         {Row::header, Row::caption, Row::voice}},
        {"only the voice switch on, but no voice agent: no caption over nothing",
         Flavor::hobbet,
         only({F::voice}),
         {},
         Store::empty,
         false,
         {Row::header}},
        {"a policy that takes chat, capture and sessions away",
         Flavor::hobbet,
         defaults,
         {"chat", "capture", "sessions"},
         Store::unread,
         true,
         {Row::header, Row::unread, Row::snippets, Row::caption, Row::voice}},
        {"the public edition: Enhance and Take to Chat under the guide",
         Flavor::mossby,
         defaults,
         {},
         Store::unread,
         true,
         {Row::header, Row::sessionsAbove, Row::screenshot, Row::snippets, Row::caption, Row::guide, Row::enhance,
          Row::takeToChat}},
        {"the public edition with the guide switch off keeps Enhance and Take to Chat",
         Flavor::mossby,
         {{F::guide, false}},
         {},
         Store::empty,
         true,
         {Row::header, Row::sessionsAbove, Row::screenshot, Row::snippets, Row::caption, Row::enhance,
          Row::takeToChat}},
        {"the public edition before its owners exist",
         Flavor::mossby,
         defaults,
         {},
         Store::empty,
         false,
         {Row::header, Row::sessionsAbove, Row::screenshot, Row::snippets}},
        {"the team edition: agents and voice, no capture, snippets or sessions",
         Flavor::lumora,
         defaults,
         {},
         Store::unread,
         true,
         {Row::header, Row::unread, Row::caption, Row::voice, Row::agents}},
        {"the team edition under a policy without chat",
         Flavor::lumora,
         defaults,
         {"chat"},
         Store::working,
         true,
         {Row::header, Row::caption, Row::voice}},
    };
    for (const Case& c : cases) {
        // Every case gets its own folder and defaults, so no switch carries over from the one
        // before.
        Gate g(c.edition, c.switches, c.disabled);
        EXPECT_EQ(DockRows::shown(inputs(c.edition, g, c.store, c.owners)), c.rows) << c.what;
    }
}

TEST(DockRows, TheSessionsRowStandsOnceAboveOrBelowTheScreenshotTile)
{
    Gate g(Flavor::hobbet, {}, {});
    // The two calls differ only in the last argument, which moves the row without adding or
    // removing another.
    const QList<Row> above = DockRows::shown(inputs(Flavor::hobbet, g, Store::empty, false, true));
    const QList<Row> below = DockRows::shown(inputs(Flavor::hobbet, g, Store::empty, false, false));
    EXPECT_EQ(above, (QList<Row>{Row::header, Row::sessionsAbove, Row::screenshot, Row::snippets}));
    EXPECT_EQ(below, (QList<Row>{Row::header, Row::screenshot, Row::sessionsBelow, Row::snippets}));
    // 8 under the row above the tile, 12 under it below.
    EXPECT_EQ(DockRows::padding(Row::sessionsAbove), QMargins(12, 0, 12, 8));
    // QMargins takes left, top, right and bottom, so the last number is the space underneath.
    EXPECT_EQ(DockRows::padding(Row::sessionsBelow), QMargins(12, 0, 12, 12));
    EXPECT_EQ(DockRows::padding(Row::agents), QMargins(12, 4, 12, 12));
}

TEST(DockRows, EveryCombinationKeepsTheOrderAndTheCaptionHeadsSomething)
{
    // The full column from top to bottom. Both places of the sessions row are in it, although no
    // dock may show the two together.
    const QList<Row> order{Row::header,   Row::unread,  Row::sessionsAbove, Row::screenshot, Row::sessionsBelow,
                           Row::snippets, Row::caption, Row::guide,         Row::enhance,    Row::takeToChat,
                           Row::voice,    Row::agents,  Row::board};
    // The loops make 3 × 3 × 2 × 3 × 2 × 2 = 216 combinations. The checks inside are rules that
    // hold for all of them, not expected lists.
    for (Flavor e : {Flavor::hobbet, Flavor::lumora, Flavor::mossby})
        for (const QMap<Feature, bool>& sw : {QMap<Feature, bool>{}, only({}), only({Feature::chat, Feature::pin})})
            for (const QSet<QString>& off : {QSet<QString>{}, QSet<QString>{"chat", "lenses", "voice"}})
                for (Store s : {Store::empty, Store::unread, Store::working})
                    for (bool owners : {false, true})
                        for (bool above : {false, true}) {
                            Gate g(e, sw, off);
                            const QList<Row> rows = DockRows::shown(inputs(e, g, s, owners, above));
                            // Taking the first element of an empty list is not allowed, so this
                            // check has to end the test.
                            ASSERT_FALSE(rows.isEmpty());
                            EXPECT_EQ(rows.first(), Row::header);
                            // A strictly rising position rules out a wrong order and a repeated
                            // row at once. A row missing from the list above has position -1 and
                            // fails as well.
                            for (qsizetype i = 1; i < rows.size(); ++i)
                                EXPECT_LT(order.indexOf(rows[i - 1]), order.indexOf(rows[i]));
                            EXPECT_LE(rows.count(Row::sessionsAbove) + rows.count(Row::sessionsBelow), 1);
                            const qsizetype cap = rows.indexOf(Row::caption);
                            if (cap >= 0) {
                                // The caption can't be the last row. A failure stops the test
                                // before the next line reads past the end.
                                ASSERT_LT(cap + 1, rows.size());
                                EXPECT_NE(rows[cap + 1], Row::board) << "the board alone never calls the caption up";
                            }
                            // Runs are never listed in an edition without chat, whatever is stored.
                            if (e == Flavor::mossby) {
                                EXPECT_FALSE(rows.contains(Row::unread));
                            }
                        }
}

TEST(DockRows, TheTileLimitFromTheEnvironmentNeverStopsTheProgram)
{
    // No limit is expressed as the largest value, so the minimum with the number of tiles needs no
    // special case.
    constexpr qint64 none = std::numeric_limits<qint64>::max();
    // Only an optional sign followed by ASCII digits is a number, and a negative one counts as 0.
    // Spaces, a decimal point, a lone sign, an overflowing number or a digit from another script
    // mean no limit.
    const struct {
        std::optional<QString> value;
        qint64 limit;
    } cases[] = {
        {std::nullopt, none},           {"", none},   {"3", 3},     {"+3", 3},       {"0", 0},      {"-2", 0},
        {"-9223372036854775808", 0},    {"3 ", none}, {" 3", none}, {"three", none}, {"3.0", none}, {"+", none},
        {"99999999999999999999", none}, {"٣", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockRows::tileLimit(c.value), c.limit) << qPrintable(c.value.value_or("(absent)"));

    // The smaller of the two numbers is shown, 3 of 7 here.
    EXPECT_EQ(DockRows::tilesShown(7, 3), 3);
    EXPECT_EQ(DockRows::tilesShown(7, none), 7);
    EXPECT_EQ(DockRows::tilesShown(7, 0), 0);
    // Three tiles: two in the first row, the third in the left column of the second.
    EXPECT_EQ(DockRows::cell(0), (DockRows::Cell{0, 0}));
    // Cells are filled by row in two columns: the row is the index divided by 2, and the column is
    // the remainder.
    EXPECT_EQ(DockRows::cell(1), (DockRows::Cell{0, 1}));
    EXPECT_EQ(DockRows::cell(2), (DockRows::Cell{1, 0}));
}

TEST(DockRows, TheScrollFrameAndTheHeightReport)
{
    // Without a screen height the result is 884, which is what a height of 900 would give, since
    // 850 loses 16 to become 834.
    EXPECT_EQ(DockRows::screenCap(std::nullopt), 884);
    EXPECT_EQ(DockRows::screenCap(850), 834);
    // The height is held between 60 and the cap. Scrolling depends on the grid being taller than
    // the cap, so the small grid raised to 60 doesn't scroll.
    const struct {
        double grid, cap, height;
        bool scrolls;
    } cases[] = {
        {44, 834, 60, false}, // a header alone still gets 60
        {60, 834, 60, false},
        {400, 834, 400, false},
        {1200, 834, 834, true}, // taller than the screen: capped, with scroll bars
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DockRows::scrollHeight(c.grid, c.cap), c.height) << c.grid;
        EXPECT_EQ(DockRows::scrolls(c.grid, c.cap), c.scrolls) << c.grid;
    }
    // A change must be larger than half a point to be reported, in either direction; exactly 0.5
    // is ignored.
    EXPECT_FALSE(DockRows::heightChanged(300, 300.5));
    EXPECT_TRUE(DockRows::heightChanged(300, 300.6));
    EXPECT_TRUE(DockRows::heightChanged(300, 299.4));
}

TEST(DockRows, TheHeaderAndTheCaption)
{
    Gate withPin(Flavor::hobbet, {}, {});
    // The pin feature is switched off explicitly here, while the other Gate leaves it to the
    // edition.
    Gate noPin(Flavor::hobbet, {{Feature::pin, false}}, {});
    EXPECT_EQ(DockRows::header(inputs(Flavor::hobbet, withPin, Store::empty, true)), (DockRows::Header{true, true, 0}));
    // The first value follows the settings owner and the second the pin feature. The third is 6
    // when the pin is missing and 0 when it is there.
    EXPECT_EQ(DockRows::header(inputs(Flavor::hobbet, noPin, Store::empty, true)), (DockRows::Header{true, false, 6}));
    EXPECT_EQ(DockRows::header(inputs(Flavor::hobbet, noPin, Store::empty, false)),
              (DockRows::Header{false, false, 6}));

    // Caption and tooltip depend on the edition alone; an edition without a tooltip gives an empty
    // text.
    EXPECT_EQ(DockRows::caption(Flavor::mossby), "Magic");
    EXPECT_EQ(DockRows::captionTip(Flavor::mossby), "These use your Claude plan");
    EXPECT_EQ(DockRows::caption(Flavor::lumora), "Agents");
    EXPECT_EQ(DockRows::captionTip(Flavor::hobbet), "");
    EXPECT_EQ(DockRows::pinSymbol(false), "pin");
    // The outlined pin is tilted by 45 degrees while the dock is loose; the filled one stands
    // straight once it is pinned.
    EXPECT_EQ(DockRows::pinTurnDegrees(false), 45);
    EXPECT_EQ(DockRows::pinSymbol(true), "pin.fill");
    EXPECT_EQ(DockRows::pinTurnDegrees(true), 0);
}

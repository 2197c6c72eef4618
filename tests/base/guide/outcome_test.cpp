// Crossing steps off by what the screen shows: the page address reached and the text in a box.
#include "base/guide/outcome.h"
#include "guide_scenes.h"

#include <gtest/gtest.h>

namespace outcome_test {

using K = GuideStep::Kind;

// The Enter flag is passed by hand and not worked out from the text, so a step whose words end in
// "then press Enter" must also be given true. Fields not set here keep the defaults of GuideStep.
GuideStep step(int id, K kind, const QString& say, bool thenEnter = false, bool done = false)
{
    GuideStep s;
    s.id = id;
    s.kind = kind;
    s.say = say;
    s.thenEnter = thenEnter;
    s.done = done;
    return s;
}

TEST(GuideOutcome, AddressesCompareWithoutSchemeWwwAndEdges)
{
    const std::vector<std::pair<QString, QString>> keys{
        {"https://www.Example.com/Docs/", "example.com/docs"},
        {"http://example.com,", "example.com"},
        {" /hub.example/models. ", "hub.example/models"},
    };
    for (const auto& [text, key] : keys)
        EXPECT_EQ(Guide::addressKey(text), key) << qPrintable(text);
    EXPECT_EQ(Guide::stepAddress("Type: example.com/docs, then press Enter"), "example.com/docs");
    // A word with a dot inside counts even when it names a file, while plain words such as "Click
    // Save" give no address.
    EXPECT_EQ(Guide::stepAddress("Open notes.txt"), "notes.txt");
    EXPECT_EQ(Guide::stepAddress("Click Save"), std::nullopt);
}

TEST(GuideOutcome, TheAddressReachedCrossesItsStepAndTheOpenOnesBefore)
{
    // Reaching the address in step 3 also crosses the click in step 1. Step 2 only asks the user
    // to look, so it stays out of the result although it comes earlier, and step 4 lies after the
    // match.
    const QList<GuideStep> steps{step(1, K::click, "Click the address bar"), step(2, K::see, "This is the page title"),
                                 step(3, K::type, "Type: example.com/docs, then press Enter", true),
                                 step(4, K::click, "Click Sign in")};
    // Knows no text for whatever id it is asked about, so a hit in this test can come only from
    // the address.
    const Guide::BoxText noBoxes = [](int) { return std::nullopt; };
    struct Case {
        std::optional<QString> url;
        QList<int> want;
    };
    const std::vector<Case> cases{
        {"https://example.com/", {}},                 // only the site's front page
        {"https://www.example.com/docs/", {1, 3}},    // the same page written another way
        {"https://example.com/docs?tab=api", {1, 3}}, // the page with a query
        {std::nullopt, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Guide::outcomeHits(steps, c.url, noBoxes), c.want) << qPrintable(c.url.value_or("none"));
}

TEST(GuideOutcome, TheTextInTheBoxCrossesTypingThatDoesNotEndWithEnter)
{
    const QList<GuideStep> steps{step(1, K::type, "Type: Weekly Report in the title field"),
                                 step(2, K::type, "Type: hello, then press Enter", true), step(3, K::see, "Look")};
    // The hash is captured by value because the parameter is gone once this call returns. Asking
    // contains first keeps a missing box apart from an empty one: a plain lookup would return an
    // empty string.
    const auto boxes = [](QHash<int, QString> texts) {
        return Guide::BoxText([texts](int id) -> std::optional<QString> {
            return texts.contains(id) ? std::optional(texts[id]) : std::nullopt;
        });
    };
    // The wanted text may sit inside a longer one and differ in case; the next check shows that a
    // part of it, "weekly", is not enough.
    EXPECT_EQ(Guide::outcomeHits(steps, std::nullopt, boxes({{1, "my weekly report draft"}})), QList<int>{1});
    EXPECT_EQ(Guide::outcomeHits(steps, std::nullopt, boxes({{1, "weekly"}})), QList<int>{});
    EXPECT_EQ(Guide::outcomeHits(steps, std::nullopt, boxes({{2, "hello"}})), QList<int>{})
        << "typing that ends with Enter waits for the Enter";
    QList<GuideStep> done = steps;
    // The box holds exactly the wanted text, so the done flag alone keeps step 1 out of the hits.
    done[0].done = true;
    EXPECT_EQ(Guide::outcomeHits(done, std::nullopt, boxes({{1, "Weekly Report"}})), QList<int>{});
    // The page named in the first step is the one reached, so it is the kind of the steps that
    // prevents a hit.
    const QList<GuideStep> tour{step(1, K::see, "See example.com"), step(2, K::see, "The menu")};
    EXPECT_EQ(Guide::outcomeHits(tour, "https://example.com", boxes({})), QList<int>{}) << "a tour is never crossed";
}

TEST(GuideOutcome, TheAddressComesFromTheDocumentElseTheAddressFieldWithinItsDepth)
{
    using namespace guidetest;
    const QJsonArray nested = [] {
        // The address field hangs eight levels below the window of the second app: out of reach.
        QJsonObject deepest = el("AXTextField", frame(10, 10, 400, 20),
                                 {{"description", "Address and search bar"}, {"value", "deep.example/page"}});
        // Each turn wraps the result so far in one more group: seven groups at levels one to seven
        // leave the field at level eight.
        for (int i = 0; i < 7; ++i)
            deepest = el("AXGroup", frame(0, 0, 800, 600), {{"children", QJsonArray{deepest}}});
        return QJsonArray{deepest};
    }();
    // The web app has a document and no elements, so its address can come from the document alone;
    // the browser has to be searched past its first field.
    Scene scene(
        {app("com.example.browser", "Browser",
             {QJsonObject{{"title", "Docs"},
                          {"frame", frame(0, 25, 800, 600)},
                          {"document", "file:///home/ann/page.html"},
                          {"elements",
                           QJsonArray{el("AXGroup", frame(0, 25, 800, 60),
                                         {{"children", QJsonArray{el("AXTextField", frame(10, 30, 400, 20),
                                                                     {{"description", "Address"}, {"value", ""}}),
                                                                  el("AXTextField", frame(10, 30, 400, 20),
                                                                     {{"title", "Smart Search"},
                                                                      {"value", "https://hub.example/models"}})}}})}}}},
             {{"front", true}}),
         app("com.example.deep", "Deep", {window("Deep", frame(0, 25, 800, 600), nested)}),
         app("com.example.web", "Web",
             {QJsonObject{{"title", "Web"},
                          {"frame", frame(0, 25, 800, 600)},
                          {"document", "https://web.example/a"},
                          {"elements", QJsonArray{}}}})});
    ASSERT_TRUE(scene.sim);
    // A fresh budget for each lookup keeps the requests spent on one app from cutting short the
    // next.
    const auto url = [&](const char* bundle) {
        Guide::ReadBudget budget = scene.budget();
        Guide::BoundedAx ax(scene.desktop->accessibility(), budget);
        return Guide::currentURL(ax, scene.pid(bundle));
    };
    EXPECT_EQ(url("com.example.browser"), "https://hub.example/models")
        << "a local document and an empty address field pass the search on";
    EXPECT_EQ(url("com.example.web"), "https://web.example/a");
    EXPECT_EQ(url("com.example.deep"), std::nullopt);
}

} // namespace outcome_test

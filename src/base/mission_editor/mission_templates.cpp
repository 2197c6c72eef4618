/*
 * Holds the built-in missions the form can start from and hands them out by group or by id. Each
 * entry carries a step that overwrites some fields of a default draft; whatever it leaves alone
 * keeps its default. Both lists are built on first use and then stay unchanged. groups() names
 * templates only by id, so an id has to be spelled the same there and in build(). A "{key}" in a
 * template's texts needs a Blank with that key in the same step, or it stays in the text as
 * written.
 */
#include "base/mission_editor/mission_templates.h"

#include "base/mission_editor/schedule_presets.h"
#include "base/models/model_catalogue.h"

namespace {

using Satellite = MissionDraft::Satellite;
using Blank = MissionDraft::Blank;

Satellite agent(std::function<void(Satellite&)> fill = {})
{
    // The test is needed because calling an empty std::function throws; the officer template
    // passes no step and gets an agent without sources.
    Satellite s;
    if (fill)
        fill(s);
    return s;
}

QList<MissionTemplate> build()
{
    using T = MissionTemplate;
    // The steps below capture these by value, so each keeps its own copy of the model name and can
    // run long after build() has returned.
    const QString& sonnet = ModelCatalogue::sonnet;
    const QString& haiku = ModelCatalogue::haiku;
    return {
        T{"reddit", "Follow subreddits", "text.bubble", "Top posts every morning",
          [](MissionDraft& d) {
              d.kind = QStringLiteral("orbit");
              d.title = QStringLiteral("Reddit: ");
              d.brief = QStringLiteral("What people are excited or angry about, top threads first.");
              // One agent can read several subreddits, since the text is a comma-separated list.
              // Two agents would make a team instead.
              d.satellites = {agent([](Satellite& s) { s.reddit = QStringLiteral("ClaudeAI, LocalLLaMA"); })};
              // This sets only the picker's row. The hour comes from the draft's time field, which
              // builtSchedule() writes over the preset's own.
              d.schedule = SchedulePresets::everyDay;
          }},
        T{"hn", "Follow Hacker News", "flame", "A search plus the front page",
          [](MissionDraft& d) {
              d.kind = QStringLiteral("orbit");
              d.title = QStringLiteral("Hacker News: ");
              d.brief = QStringLiteral("Launches and threads with real discussion; skip low-vote noise.");
              d.satellites = {agent([](Satellite& s) { s.hn = QStringLiteral("AI agents"); })};
              d.schedule = SchedulePresets::everyDay;
          }},
        T{"changelog", "Follow a changelog", "shippingbox", "A page read as is, new entries only",
          [](MissionDraft& d) {
              d.kind = QStringLiteral("orbit");
              d.title = QStringLiteral("Releases: ");
              d.brief = QStringLiteral("New versions and what changed. Name version numbers.");
              d.satellites = {agent([](Satellite& s) { s.web = MissionTemplates::changelogUrl; })};
              d.schedule = SchedulePresets::everyDay;
          }},
        T{"team", "Research team", "person.3", "Reddit, HN and the web, one report",
          [sonnet](MissionDraft& d) {
              d.kind = QStringLiteral("orbit");
              // With no title, MissionFormRules::problems() holds back the save until the user
              // types one.
              d.title.clear();
              d.brief = QStringLiteral("The few things that matter most across all three.");
              // Two or more agents make a team, so chips() puts a lead in front of these. Their
              // names have to differ and hold no "," or "/", or teamProblems() refuses the
              // mission.
              d.satellites = {
                  agent([&](Satellite& s) {
                      // Capturing by reference is fine in these inner steps because agent() runs
                      // them before it returns. The outer step is stored and has to capture by
                      // value.
                      s.name = "reddit";
                      s.reddit = "ClaudeAI";
                      s.model = sonnet;
                  }),
                  agent([&](Satellite& s) {
                      s.name = "hn";
                      s.hn = "Claude";
                      s.model = sonnet;
                  }),
                  agent([&](Satellite& s) {
                      s.name = "web";
                      s.web = "Anthropic news this week";
                      s.model = sonnet;
                  }),
              };
              d.schedule = SchedulePresets::everyDay;
          }},
        T{"heartbeat", "Heartbeat", "heart.text.square", "Is Claude answering? One tiny ping, next to no tokens",
          [haiku](MissionDraft& d) {
              // The agent gets a model but no sources, in keeping with a ping that reads nothing.
              d.kind = QStringLiteral("heartbeat");
              d.title = QStringLiteral("Heartbeat");
              d.brief = QStringLiteral("Checks that Claude answers. No tools, no search.");
              d.satellites = {agent([&](Satellite& s) { s.model = haiku; })};
              d.schedule = SchedulePresets::every30Minutes;
          }},
        T{"package", "Watch a package", "shippingbox.and.arrow.backward",
          "Tells you when it moves, stops when delivered",
          [haiku](MissionDraft& d) {
              d.kind = QStringLiteral("watch");
              d.title = QStringLiteral("Package {tracking}");
              // The fields are key, label, prompt and value. The value starts empty, so
              // missingBlanks() is true and the save waits for the user. With "9400" filled in,
              // substituted() turns "Package {tracking}" into "Package 9400".
              d.blanks = {Blank{"tracking", "USPS tracking number", "EB123456789CN, or 9400 1112 \u2026", {}}};
              d.brief = QStringLiteral("USPS tracking number {tracking}. Report the latest scan and where it is; "
                                       "for a domestic number, give the ")
                        + MissionTemplates::postalDomain + QStringLiteral(" link.");
              d.until = QStringLiteral("it shows delivered");
              d.satellites = {agent([&](Satellite& s) {
                  // The parcel number is itself a placeholder, so the user types it once for the
                  // title, the brief and the source.
                  s.track = "{tracking}";
                  s.model = haiku;
              })};
              d.schedule = SchedulePresets::every30Minutes;
          }},
        T{"price", "Watch a price", "tag", "Amazon and Walmart, until it drops below your number",
          [sonnet](MissionDraft& d) {
              d.kind = QStringLiteral("watch");
              d.title = QStringLiteral("Price: {product}");
              // blanksFooter() names only the first blank, so the order matters: {product} is used
              // in the title, brief and searches, {price} only in the stop condition.
              d.blanks = {Blank{"product", "Product", "14-inch laptop, 32 GB, 1 TB", {}},
                          Blank{"price", "Tell me when it's below", "$900", {}}};
              d.brief = QStringLiteral("The price of {product} (the exact model) at Amazon and Walmart. Report both "
                                       "prices and which is lower; ignore used, refurbished and other models.");
              d.until = QStringLiteral("either one is below {price}");
              d.satellites = {
                  agent([&](Satellite& s) {
                      s.name = "amazon";
                      // Each agent's search is limited to one shop through "site:", so the two
                      // prices are looked up separately and compared in one report.
                      s.web = "{product} price site:" + MissionTemplates::amazonDomain;
                      s.model = sonnet;
                  }),
                  agent([&](Satellite& s) {
                      s.name = "walmart";
                      s.web = "{product} price site:" + MissionTemplates::walmartDomain;
                      s.model = sonnet;
                  }),
              };
              d.schedule = SchedulePresets::every4Hours;
          }},
        T{"page", "Watch a page", "doc.text.magnifyingglass", "Until it says what you're waiting for",
          [](MissionDraft& d) {
              d.kind = QStringLiteral("watch");
              d.title = QStringLiteral("Page watch");
              d.blanks
                  = {Blank{"url", "Page", "https://\u2026", {}}, Blank{"words", "Until it says", "back in stock", {}}};
              d.brief = QStringLiteral("Whether {url} has changed in a way that matters.");
              // {words} appears only in this stop condition, while {url} goes into both the brief
              // and the agent's source.
              d.until = QStringLiteral("the page says {words}");
              d.satellites = {agent([](Satellite& s) { s.web = "{url}"; })};
              d.schedule = SchedulePresets::everyHour;
          }},
        T{"day", "My day", "sun.max", "Your calendar and inbox, each morning",
          [](MissionDraft& d) {
              d.kind = QStringLiteral("orbit");
              d.title = QStringLiteral("My day");
              d.brief = QStringLiteral("Today's meetings and the mail that needs a reply, shortest first.");
              // The only source here is the flag; summary() does not look at it, so the chip shows
              // the hint text.
              d.satellites = {agent([](Satellite& s) { s.mine = true; })};
              d.schedule = SchedulePresets::everyDay;
          }},
        T{"officer", "Officer", "person.crop.square", "A role with a department's skills",
          [](MissionDraft& d) {
              d.kind = QStringLiteral("orbit");
              d.title.clear();
              // A role alone names the lead. The circle below is what makes plan() return a team
              // to write, and clearing it leaves the mission without one.
              d.role = QStringLiteral("CMO");
              d.circle = QStringLiteral("Hobbet");
              d.blanks
                  = {Blank{"job", "Standing job", "research 5 prospects a day and draft a first message to each", {}}};
              d.brief = QStringLiteral(
                  "Your standing job: {job}. Drafts only; ask me for anything that sends, pays or publishes.");
              // These are plug-in names as skillsTitle() lists them, so the skills menu reads
              // "sales" for this draft.
              d.plugins = {QStringLiteral("sales")};
              d.satellites = {agent()};
              d.schedule = SchedulePresets::everyDay;
          }},
        // No preset: a task runs once, at its start choice.
        T{"task", "One-off research", "magnifyingglass", "Runs once, reports, done",
          [](MissionDraft& d) {
              // For this kind builtSchedule() ignores the preset index: it gives no schedule when
              // the task starts now, and a single onceAt taken from startAt otherwise.
              d.kind = QStringLiteral("task");
              d.title = QStringLiteral("Research: {question}");
              d.blanks
                  = {Blank{"question", "What to find out", "which Mac mini is best for running Hobbet all day", {}}};
              d.brief = QStringLiteral("Find out {question}. Sources and a short answer.");
              d.satellites = {agent([](Satellite& s) { s.web = "{question}"; })};
          }},
    };
}

} // namespace

const QList<MissionTemplate>& MissionTemplates::all()
{
    // The list is never changed after it is built, so references to it and pointers from find()
    // stay valid while the program runs.
    static const QList<MissionTemplate> list = build();
    return list;
}

const QList<TemplateGroup>& MissionTemplates::groups()
{
    // Grouping is by id alone and need not follow a template's kind: "heartbeat" sits under Watch
    // but has a kind of its own. A new template left out of these lists can be found by id but is
    // not returned by of().
    static const QList<TemplateGroup> list{
        {QStringLiteral("Follow"), Palette::orbit(), {"reddit", "hn", "changelog", "team"}},
        {QStringLiteral("Watch"), Palette::watch(), {"package", "price", "page", "heartbeat"}},
        {QStringLiteral("Once"), Palette::task(), {"task"}},
        {QStringLiteral("You"), Palette::chat(), {"day"}},
        {QStringLiteral("Roles"), Palette::officer(), {"officer"}},
    };
    return list;
}

QList<MissionTemplate> MissionTemplates::of(const TemplateGroup& group)
{
    // The result follows the order of all(), not that of the group's ids, so reordering ids in a
    // group changes nothing. An id that matches no template is skipped silently.
    QList<MissionTemplate> out;
    for (const MissionTemplate& t : all()) {
        if (group.ids.contains(t.id))
            out.append(t);
    }
    return out;
}

// Returns null for an unknown id, so the caller has to test the result before using it. The match
// is exact, including case.
const MissionTemplate* MissionTemplates::find(const QString& id)
{
    for (const MissionTemplate& t : all()) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

// Following the user: clicks and keys in another app cross steps off, the tick follows moved
// controls, outcomes on screen and a new page in front.
#include "base/guide/guide_follow.h"
#include "base/foundation/clock.h"
#include "base/guide/guide_screen.h"
#include "base/guide/guide_settings.h"
#include "guide_scenes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace guide_follow_test {

using namespace guidetest;
using K = GuideStep::Kind;
using platform::AxRect;

// These must equal the frames of the Title field and the Save button in notesApps(), or clicks and
// ring positions stop matching the simulated controls.
const AxRect titleBox{100, 100, 200, 30};
const AxRect saveButton{400, 100, 80, 30};

// The desktop the tests act on: Notes in front, with a field and two buttons, and Other behind it
// with an empty window. Follow::element() looks controls up by the `id` given here.
QJsonArray notesApps()
{
    return {app("com.example.notes", "Notes",
                {window("Notes", frame(0, 25, 800, 600),
                        {el("AXTextField", frame(100, 100, 200, 30),
                            {{"id", "title"}, {"description", "Title"}, {"value", ""}}),
                         el("AXButton", frame(400, 100, 80, 30), {{"id", "save"}, {"description", "Save"}}),
                         el("AXButton", frame(500, 100, 80, 30),
                            {{"id", "next"},
                             {"description", "Next page"},
                             {"onPress", QJsonArray{QJsonObject{{"do", "navigate"}, {"text", "Page two"}}}}})})},
                {{"front", true}}),
            app("com.example.other", "Other", {window("Other", frame(900, 25, 400, 300), {})})};
}

// `say` is more than a caption: it is the only place a typing step carries its text, such as
// "draft", which the tick compares with what the box holds.
GuideStep step(int id, K kind, const QString& say, std::optional<AxRect> target, std::optional<int> control)
{
    GuideStep s;
    s.id = id;
    s.kind = kind;
    s.say = say;
    s.target = target;
    s.control = control;
    return s;
}

// The follower over a simulated desktop, its reads run in place and its windows counted.
struct Follow {
    // Declaration order matters: `defaults` needs `dir`, `scheduler` and `state` need `clock`, and
    // `follow` holds pointers to the members above it, so it is built after them and destroyed
    // before them.
    Scene scene;
    QTemporaryDir dir;
    platform::Defaults defaults{QStringLiteral("test"), dir.filePath("defaults.json")};
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    GuideState state{clock.nowMs()};
    std::unique_ptr<Guide::GuideScreen> screen;
    std::unique_ptr<Guide::GuideFollow> follow;
    QStringList log;
    int rings = 0, cleared = 0, bubbles = 0;
    struct Look {
        bool first;
        bool changed;
    };
    std::vector<Look> looks;
    // Work handed to the worker, run only when the test says so (null: at once).
    std::vector<std::pair<std::function<void()>, std::function<void()>>>* held = nullptr;

    // `more`: the scene's other settings (its permissions).
    explicit Follow(QJsonObject more = {}) : scene(notesApps(), std::move(more))
    {
        // With `held` null, the work and its completion both run before the call returns, so
        // advancing the scheduler leaves nothing pending. `held` is looked at on each call, so a
        // test can set it after construction.
        const foundation::Offload offload = [this](QObject*, std::function<void()> work, std::function<void()> done) {
            if (held) {
                held->push_back({std::move(work), std::move(done)});
                return;
            }
            work();
            done();
        };
        Guide::GuideScreen::Deps sd;
        sd.desktop = scene.desktop.get();
        sd.defaults = &defaults;
        sd.offload = offload;
        screen = std::make_unique<Guide::GuideScreen>(sd);
        Guide::GuideFollow::Deps d;
        d.state = &state;
        d.desktop = scene.desktop.get();
        d.screen = screen.get();
        d.defaults = &defaults;
        d.scheduler = &scheduler;
        d.offload = offload;
        d.log = [this](const QString& line) { log << line; };
        follow = std::make_unique<Guide::GuideFollow>(d);
        using F = Guide::GuideFollow;
        // The lambdas run directly inside the emitting call, so the counts are up to date as soon
        // as that call returns.
        QObject::connect(follow.get(), &F::ringsRequested, [this] { ++rings; });
        QObject::connect(follow.get(), &F::ringsCleared, [this] { ++cleared; });
        QObject::connect(follow.get(), &F::bubbleRequested, [this] { ++bubbles; });
        QObject::connect(follow.get(), &F::lookRequested, [this](bool first, bool changed) {
            looks.push_back({first, changed});
        });
    }
    qint64 notes() const { return scene.pid("com.example.notes"); }
    platform::AxElement element(const char* id) const { return scene.sim->find(notes(), {}, id); }
    // Puts steps up as a finished answer would: the state is filled and the phase set to showing
    // first, because steps are crossed only in that phase. `runID` and `streaming` are left alone,
    // so a value set by a test carries over into its next show().
    void show(QList<GuideStep> steps, bool last)
    {
        state.steps = std::move(steps);
        state.last = last;
        state.phase = GuideState::Phase::showing;
        follow->watchForYou();
        follow->startFollowing();
    }
    QList<bool> done() const
    {
        QList<bool> out;
        for (const GuideStep& s : state.steps)
            out << s.done;
        return out;
    }
};

TEST(GuideFollow, ClicksTypingAndReturnInTheAppCrossTheirStepsInOrder)
{
    Follow f;
    f.show({step(1, K::click, "Click the Title box", titleBox, 1), step(2, K::type, "Type: hello", titleBox, 1),
            step(3, K::enter, "Press Enter", titleBox, 1), step(4, K::click, "Click Save", saveButton, 2)},
           true);
    ASSERT_TRUE(f.follow->watching());
    // None of these three keys may cross anything: Escape and a shortcut are not typing, and
    // Return has to wait for the typing step.
    f.scene.sim->key(53);          // Escape
    f.scene.sim->key(0, 0x100000); // a shortcut
    f.scene.sim->key(36);
    EXPECT_EQ(f.done(), (QList<bool>{false, false, false, false})) << "Return before the typing crosses nothing";
    f.scene.sim->click({150, 110});
    EXPECT_EQ(f.done(), (QList<bool>{true, false, false, false}));
    // The scheduler is manual, so anything the follower puts off after a click happens only once
    // the clock is moved.
    f.scheduler.advance(350); // the clicked box's focus is remembered
    EXPECT_EQ(f.follow->clickFocus, f.element("title"));
    // Five characters cross one step. The exact log below would show a second crossing if the
    // later characters counted for another.
    f.scene.sim->type("hello");
    EXPECT_EQ(f.done(), (QList<bool>{true, true, false, false}));
    f.scene.sim->key(76); // keypad Enter
    EXPECT_EQ(f.done(), (QList<bool>{true, true, true, false}));
    EXPECT_EQ(f.state.phase, GuideState::Phase::showing);
    // Inside Save, which covers x 400 to 480 and y 100 to 130. It is the last open step.
    f.scene.sim->click({440, 115});
    EXPECT_EQ(f.done(), (QList<bool>{true, true, true, true}));
    EXPECT_EQ(f.log,
              (QStringList{"guide: step 1 done", "guide: step 2 done", "guide: step 3 done", "guide: step 4 done"}));
    // `last` was true, so finishing the steps ends the guide; with `last` false a new look is
    // asked for instead, as the next test shows.
    EXPECT_EQ(f.state.phase, GuideState::Phase::done);
    EXPECT_EQ(f.state.say, "All done.");
    EXPECT_EQ(f.cleared, 1);
    // One ring update for each of the four crossings. The bubble count is only a lower bound.
    EXPECT_EQ(f.rings, 4);
    EXPECT_GE(f.bubbles, 5);
    EXPECT_FALSE(f.follow->watching()) << "the watch goes once every step is done";
}

TEST(GuideFollow, WhenAllAreDoneItLooksAgainASecondLaterUnlessSomethingChanged)
{
    Follow f;
    const QList<GuideStep> one{step(1, K::click, "Click Save", saveButton, 2)};
    f.show(one, false);
    // cross() takes the step's id, so the test needs no simulated click.
    f.follow->cross(1);
    // 999 ms is just short of the one-second delay, and the single millisecond after it brings the
    // look.
    f.scheduler.advance(999);
    EXPECT_TRUE(f.looks.empty());
    f.scheduler.advance(1);
    ASSERT_EQ(f.looks.size(), 1u);
    EXPECT_TRUE(f.looks[0].first) << "no run yet";
    EXPECT_FALSE(f.looks[0].changed);

    // Crossed back within the second: no look.
    f.show(one, false);
    // cross() toggles: the four calls leave the step done, open, done and open again, so no look
    // may come from either time it was done.
    f.follow->cross(1);
    f.follow->cross(1);
    f.follow->cross(1);
    f.state.runID = QStringLiteral("20261216-220000");
    f.follow->cross(1);
    f.scheduler.advance(1000);
    EXPECT_EQ(f.looks.size(), 1u);
    // Closed within the second: the look does not come.
    f.show(one, false);
    f.follow->cross(1);
    f.follow->reset();
    f.scheduler.advance(2000);
    EXPECT_EQ(f.looks.size(), 1u);
    // Still streaming: the watch stays and nothing ends.
    f.show(one, false);
    // The only step gets done as before, but while the answer is still streaming this is not the
    // end, so neither the look nor the end of the watch may follow.
    f.state.streaming = true;
    f.follow->cross(1);
    f.scheduler.advance(2000);
    EXPECT_EQ(f.looks.size(), 1u);
    EXPECT_TRUE(f.follow->watching());
    // Not showing: nothing is crossed.
    f.state.phase = GuideState::Phase::looking;
    // The step is already done from the call above. A toggle would open it again, so finding it
    // still done proves that the call had no effect.
    f.follow->cross(1);
    EXPECT_TRUE(f.state.steps[0].done);
}

TEST(GuideFollow, TheTickMovesRingsWithTheirControlsAndCrossesByOutcome)
{
    Follow f;
    f.show(
        {step(1, K::click, "Click Save", saveButton, 2), step(2, K::type, "Type: draft in the Title box", titleBox, 1)},
        true);
    // Keyed by step id. The tick reads the current frame and value of these elements to move rings
    // and to judge outcomes.
    f.follow->elements = {{1, f.element("save")}, {2, f.element("title")}};
    const quint64 window = f.scene.sim->app(f.notes())->windows.first();
    // Save goes from (400, 100) to (402, 101), a shift of 2 + 1 = 3 points, which is tolerated so
    // that rings do not jitter.
    f.scene.sim->moveWindow(f.notes(), window, 2, 1);
    f.scheduler.advance(500);
    EXPECT_EQ(f.state.steps[0].target, saveButton) << "a shift of 3 points keeps the ring";
    EXPECT_EQ(f.rings, 0);
    // One more point makes 2 + 2 = 4 against the stored target, and the ring moves. The shift is
    // measured from the target and not from the previous tick, so a slow drift adds up instead of
    // going unnoticed.
    f.scene.sim->moveWindow(f.notes(), window, 0, 1);
    f.scheduler.advance(500);
    EXPECT_EQ(f.state.steps[0].target, (AxRect{402, 102, 80, 30}));
    EXPECT_EQ(f.state.steps[1].target, (AxRect{102, 102, 200, 30}));
    // Two controls moved, yet there is one log line and one ring request for the whole tick.
    EXPECT_EQ(f.log, QStringList{"guide: a control moved, rings follow"});
    EXPECT_EQ(f.rings, 1);

    // The box already holds the text: that step and the open one before it are crossed.
    f.follow->stopWatching();
    // With the watch stopped, the click and the typing only put text in the box; the crossing has
    // to come from the tick reading it. "My Draft notes" holds "draft" when case is ignored.
    f.scene.sim->click({150, 115});
    f.scene.sim->type("My Draft notes");
    f.scheduler.advance(500);
    EXPECT_EQ(f.done(), (QList<bool>{true, true}));
    // Save was never clicked. Step 1 is crossed because it comes before step 2, whose outcome is
    // on screen. mid(1) skips the line about the moved control.
    EXPECT_EQ(f.log.mid(1), (QStringList{"guide: crossed off by what's on screen: [1, 2]", "guide: step 1 done",
                                         "guide: step 2 done"}));
    f.scheduler.advance(5000);
    EXPECT_EQ(f.log.size(), 4) << "after the end the tick does nothing";
}

// Where the desktop gives no app the clicks of another (Wayland), a click step is crossed when its
// control shows it took a click (the box took the keyboard focus), at the next tick; what a
// control showed when the steps came (the box that had the focus already) crosses nothing.
TEST(GuideFollow, WithoutTheWatchAClickIsSeenOnItsControl)
{
    // Input permission is refused, so no watch can start, while accessibility stays granted so
    // that the controls can still be read.
    const QJsonObject noWatch{
        {"permissions", QJsonObject{{"accessibility", true}, {"screen", true}, {"input", false}}}};
    Follow f(noWatch);
    f.scene.sim->click({150, 115}); // the Title box has the focus before the steps
    f.state.steps = {step(1, K::click, "Click the Title box", titleBox, 1)};
    // The elements are in place before show() starts the following, so the focus Title already has
    // belongs to the starting state. show() takes its list by value, which is why it can be given
    // the state's own steps.
    f.follow->elements = {{1, f.element("title")}};
    f.show(f.state.steps, false);
    ASSERT_FALSE(f.follow->watching());
    f.scheduler.advance(1500);
    EXPECT_EQ(f.done(), QList<bool>{false}) << "the focus it had before is no click";

    // A second desktop, where Title does not have the focus when the steps come.
    Follow g(noWatch);
    g.state.steps
        = {step(1, K::click, "Click the Title box", titleBox, 1), step(2, K::click, "Click Save", saveButton, 2)};
    g.follow->elements = {{1, g.element("title")}, {2, g.element("save")}};
    g.show(g.state.steps, false);
    EXPECT_TRUE(g.log.contains("guide: watching the ringed controls for clicks (this desktop tells no app of "
                               "another's clicks)"))
        << qPrintable(g.log.join('\n'));
    // A tick with nothing clicked comes first, showing that the mere presence of the controls
    // crosses nothing.
    g.scheduler.advance(500);
    EXPECT_EQ(g.done(), (QList<bool>{false, false}));
    g.scene.sim->click({150, 115});
    EXPECT_EQ(g.done(), (QList<bool>{false, false})) << "no watch saw the click";
    g.scheduler.advance(500);
    EXPECT_EQ(g.done(), (QList<bool>{true, false}));
    EXPECT_TRUE(g.log.contains("guide: step 1's control took a click")) << qPrintable(g.log.join('\n'));
    // Three more ticks find the same focus. Counting it again would toggle step 1 back to open.
    g.scheduler.advance(1500);
    EXPECT_EQ(g.done(), (QList<bool>{true, false})) << "a focus kept is one click";
}

TEST(GuideFollow, ANewPageInFrontLooksAgainOnce)
{
    Follow f;
    f.show({step(1, K::click, "Click Save", saveButton, 2)}, false);
    // With a run id set, the look is reported as not the first.
    f.state.runID = QStringLiteral("20261216-220000");
    // The page the last look was made on, by process and window title. While that window is in
    // front, ticks ask for nothing, as the next two show.
    f.follow->lookedAt = Guide::LookedAt{f.notes(), QStringLiteral("Notes")};
    f.follow->lookedTitles = {QStringLiteral("Notes"), QStringLiteral("Behind")};
    f.scheduler.advance(1000);
    EXPECT_TRUE(f.looks.empty());
    // Its window is titled "Other", which is neither the looked-at title nor in `lookedTitles`.
    f.scene.sim->activate("com.example.other");
    f.scheduler.advance(500);
    ASSERT_EQ(f.looks.size(), 1u);
    EXPECT_FALSE(f.looks[0].first);
    EXPECT_TRUE(f.looks[0].changed);
    EXPECT_EQ(f.log, QStringList{"guide: a new page in front, looking again"});
    // Asking for a look clears `lookedAt`, and the ticks that follow ask for no second one.
    EXPECT_EQ(f.follow->lookedAt, std::nullopt);
    f.scheduler.advance(2000);
    EXPECT_EQ(f.looks.size(), 1u) << "one look, not one per tick";

    // Front app only: another app in front is no new page; the looked-at window's new title is.
    GuideSettings::frontOnly.set(f.defaults, true);
    // Set again because the look above cleared it. Other is still in front, so the next two ticks
    // test that it is ignored.
    f.follow->lookedAt = Guide::LookedAt{f.notes(), QStringLiteral("Notes")};
    f.scheduler.advance(1000);
    EXPECT_EQ(f.looks.size(), 1u);
    f.scene.sim->activate("com.example.notes");
    // x 540 is inside Next page, 500 to 580, and clear of Save, so step 1 stays open and only the
    // title changes, from "Notes" to "Page two".
    f.scene.sim->click({540, 115}); // its Next page button renames the window
    f.scheduler.advance(500);
    ASSERT_EQ(f.looks.size(), 2u);
    EXPECT_EQ(f.log.last(), "guide: the page changed, looking again");
}

TEST(GuideFollow, ATickReadsOnTheWorkerOneAtATimeAndDropsWhatALaterLookMadeStale)
{
    Follow f;
    std::vector<std::pair<std::function<void()>, std::function<void()>>> held;
    f.held = &held;
    f.show({step(1, K::click, "Click Save", saveButton, 2)}, true);
    f.follow->elements = {{1, f.element("save")}};
    const quint64 window = f.scene.sim->app(f.notes())->windows.first();
    f.scene.sim->moveWindow(f.notes(), window, 50, 0);
    // Time for three ticks, but the first one's work has not been completed, so the later ones
    // must not queue more.
    f.scheduler.advance(1500);
    ASSERT_EQ(held.size(), 1u) << "a tick waits for the one before it";
    // The first half of the pair does the reads and the second hands back their result. Calling
    // them apart lets the test put a reset in between.
    held[0].first();
    f.follow->reset(); // a new look began while the reads were out
    held[0].second();
    // The button did move 50 points, so an unchanged target and an empty log show that the late
    // result was thrown away.
    EXPECT_EQ(f.state.steps[0].target, saveButton);
    EXPECT_TRUE(f.log.isEmpty());

    // A hung app costs the tick its bounded reads, not the GUI thread.
    held.clear();
    // reset() ended the following, so it has to be started again before a tick can come.
    f.follow->startFollowing();
    f.scene.sim->setHung(f.notes(), true);
    f.scheduler.advance(500);
    ASSERT_EQ(held.size(), 1u);
    // Time spent waiting on the hung app is counted on the scene's clock, not on `f.clock`, which
    // only drives the scheduler.
    const qint64 before = f.scene.clock->nowMs();
    held[0].first();
    held[0].second();
    EXPECT_LT(f.scene.clock->nowMs() - before, 1600) << "the tick's reads stop at their budget";
    // A frame that could not be read leaves the ring where it was.
    EXPECT_EQ(f.state.steps[0].target, saveButton);
}

} // namespace guide_follow_test

// The simulated desktop's rules: hit tests through sheets, typing by grapheme, pasting after
// an app's delay, hung apps under the manual clock, delayed grants, links into the simulated
// Claude app, and the record of every effect.
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialogs.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

using namespace platform;
using namespace platform::sim;

namespace {
// The path is built without looking for the file, so a test can name a scene that does not exist.
QString scene(const char* name) { return support::fixture("/scenes/") + QLatin1String(name); }

// A scene copied into a temporary folder, so its record file lands there, on a manual clock.
struct Rig {
    // Declared first, so it is destroyed last: the folder outlives the simulation that keeps its
    // record file there.
    QTemporaryDir dir;
    // Shared with the simulation, so a test can read the simulated time directly and compare it
    // before and after a call.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<SimDesktop> sim;
    std::shared_ptr<Desktop> desktop;

    // The name must be a bare file name: QFile::copy makes no folders, so a name with a subfolder
    // in it would not be copied.
    explicit Rig(const char* name)
    {
        const QString to = dir.path() + u'/' + QLatin1String(name);
        QFile::copy(scene(name), to);
        QString reason;
        sim = SimDesktop::load(to, &reason, clock);
        EXPECT_TRUE(sim) << qPrintable(reason);
        if (sim)
            desktop = sim->desktop();
    }
    // One label serves for every pid, so each app a test passes here needs a text area with that
    // description; the paste test looks for it in app 4301 of grok_never.json too.
    AxElement box(qint64 pid) const
    {
        return sim->find(pid, QStringLiteral("AXTextArea"), QStringLiteral("Write your prompt to Claude"));
    }
    QString value(const AxElement& e) const { return sim->element(e)->value.value_or(QStringLiteral("<none>")); }
    // The middle of the frame, in the coordinates that click() and elementAtPosition() take.
    AxPoint centre(const AxElement& e) const
    {
        const AxRect f = sim->element(e)->frame;
        return {f.midX(), f.midY()};
    }
    // Keeps the record's order and drops all but the effect names, so a whole run compares with
    // one list of strings.
    QStringList effects() const
    {
        QStringList out;
        for (const QJsonObject& o : sim->record())
            out << o.value(QStringLiteral("effect")).toString();
        return out;
    }
};

// Builds a press alone; the tests here post no release after it.
KeyEvent down(int code, quint64 flags = 0) { return {code, flags, true}; }
} // namespace

TEST(SimDesktop, AClickThroughACoveringSheetHitsTheSheet)
{
    Rig rig("claude_sheet.json");
    const qint64 pid = 4201;
    // The search goes by role and label, not by position, so it finds the box even while the sheet
    // covers it.
    const AxElement box = rig.box(pid);
    const AxElement search = rig.sim->find(pid, "AXTextField", "Search");
    // The search field lies clear of the sheet and takes the focus first. Without this click the
    // check below could not show that the covered box failed to steal it.
    EXPECT_EQ(rig.sim->click(rig.centre(search)), search);
    const AxElement hit = rig.sim->click(rig.centre(box));
    EXPECT_EQ(rig.sim->element(hit)->role, "AXSheet");
    // The box underneath did not take the focus from the search field.
    EXPECT_EQ(rig.sim->app(pid)->focusedElement, search.node);
    Accessibility& ax = rig.desktop->accessibility();
    // The accessibility hit test must agree with the mouse: the same point gives the sheet here
    // too.
    const AxResult atPoint = ax.elementAtPosition(ax.application(pid), rig.centre(box));
    ASSERT_TRUE(atPoint.ok());
    EXPECT_EQ(ax.attribute(*atPoint.get<AxElement>(), "AXRole").string(), "AXSheet");

    // Once the sheet is dismissed the same click reaches the box and focuses it.
    const AxElement dismiss = rig.sim->find(pid, "AXButton", "Not Now");
    // The click's result is looked up after the sheet was dismissed, so the button must still be
    // readable by its title then.
    EXPECT_EQ(rig.sim->element(rig.sim->click(rig.centre(dismiss)))->title, "Not Now");
    const AxElement again = rig.sim->click(rig.centre(box));
    EXPECT_EQ(again, box);
    // Compared as a boolean value, not as text.
    EXPECT_EQ(ax.attribute(box, "AXFocused").value, AxValue(true));
}

TEST(SimDesktop, OurWindowOverAControlTakesTheClickUnlessItLetsClicksThrough)
{
    Rig rig("claude_sheet.json");
    const qint64 pid = 4201;
    const AxElement search = rig.sim->find(pid, "AXTextField", "Search");
    const AxRect f = rig.sim->element(search)->frame;
    QWindow over;
    over.setTitle(QStringLiteral("over the field"));
    // Four points of margin on each side. Cutting the fractions off moves an edge by less than two
    // points, so the window still covers the whole field and its centre.
    over.setGeometry(QRect(int(f.x) - 4, int(f.y) - 4, int(f.width) + 8, int(f.height) + 8));
    rig.desktop->ownWindows().orderFrontRegardless(&over);
    ASSERT_TRUE(over.isVisible());
    // A null element means that no control of a simulated app was hit; the focus check after it
    // shows that the click did not reach the field by another way either.
    EXPECT_TRUE(rig.sim->click(rig.centre(search)).isNull()) << "a window of ours under the mouse takes the click";
    EXPECT_NE(rig.sim->app(pid)->focusedElement, search.node);
    // A ring-like window lets every click through to the control under it.
    over.setFlag(Qt::WindowTransparentForInput);
    // The window has neither moved nor been hidden, so the flag alone accounts for the different
    // outcome.
    EXPECT_EQ(rig.sim->click(rig.centre(search)), search);
    EXPECT_EQ(rig.sim->app(pid)->focusedElement, search.node);
}

// Counting UTF-16 units would fail here: the family is three surrogate pairs and two joiners, 8
// units in all, and a single Backspace must remove them together and leave the "a".
TEST(SimDesktop, TypingAndBackspaceEditTheValueByGraphemeCluster)
{
    const struct {
        QString typed;
        int backspaces;
        QString left;
    } cases[] = {
        {QStringLiteral("héllo"), 1, QStringLiteral("héll")},
        {QStringLiteral("e\u0301"), 1, {}}, // e and a combining accent
        {QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1, QStringLiteral("a")}, // a family
        {QStringLiteral("\U0001F1EB\U0001F1F7x"), 2, {}}, // a flag, then the x before it
        {QStringLiteral("ab"), 3, {}},                    // more presses than characters
    };
    for (const auto& c : cases) {
        // A new desktop for each case, or the "héll" left by the first would stand before the text
        // of the second.
        Rig rig("claude_sheet.json");
        // Nothing is clicked before the typing, so the scene itself must send keystrokes to this
        // box from the start.
        const AxElement box = rig.box(4201);
        // The user types; the app posts Backspace the way the snippet expander does.
        rig.sim->type(c.typed);
        // post() must answer true for a press that finds nothing to delete as well: the third one
        // on "ab" meets an empty box.
        for (int i = 0; i < c.backspaces; ++i)
            EXPECT_TRUE(rig.desktop->keys().post(down(MacKey::deleteKey)));
        EXPECT_EQ(rig.value(box), c.left) << qPrintable(c.typed);
    }
}

TEST(SimDesktop, CommandVPastesTheGeneralPasteboardAfterTheAppsDelay)
{
    const struct {
        const char* scene;
        bool picture;
        qint64 pid;
        // Seconds from the key press to the paste. Text and pictures have delays of their own: in
        // claude_sheet.json text takes 0.05 and a picture 0.2.
        double delay; // < 0: never lands
    } cases[] = {
        {"claude_sheet.json", false, 4201, 0.05},
        {"claude_sheet.json", true, 4201, 0.2},
        {"grok_never.json", false, 4301, 0.1},
        {"grok_never.json", true, 4301, -1},
    };
    for (const auto& c : cases) {
        Rig rig(c.scene);
        // The key event names no app, so the right one has to be in front. The workspace never
        // brings 4301 of grok_never.json forward, which is why the simulation is told directly.
        rig.sim->activate(rig.sim->app(c.pid)->bundleId);
        const AxElement box = rig.box(c.pid);
        Pasteboard& pb = rig.desktop->pasteboards().general();
        // Cleared first so that the pasteboard holds only the one type the case is about.
        pb.clearContents();
        // The picture is just the eight bytes of the PNG signature, with no image behind them: the
        // paste has to go by the pasteboard type, not by decoding the data.
        if (c.picture)
            pb.setData(QByteArray("\x89PNG\r\n\x1a\n", 8), PasteboardType::png);
        else
            pb.setString(QStringLiteral("pasted words"));
        // A copy taken before the paste, so its children and frame stay as they were for the
        // comparisons below.
        const SimElement composer = *rig.sim->element(rig.sim->app(c.pid)->composer);
        EXPECT_TRUE(rig.desktop->keys().post(down(MacKey::v, ModifierFlag::command)));
        // Stops a millisecond short of the delay, at 0.049 s for a delay of 0.05, to show that
        // nothing lands early. A paste that never lands has no such moment, so 0.1 s does.
        rig.sim->advance(c.delay < 0 ? 0.1 : c.delay - 0.001);
        EXPECT_EQ(rig.value(box), "");
        EXPECT_EQ(rig.sim->element(composer.id)->children.size(), composer.children.size());
        // The last millisecond brings the clock to the delay itself. For the paste that never
        // lands a whole minute more must change nothing.
        rig.sim->advance(c.delay < 0 ? 60 : 0.001);
        // Read again by id, because the copy made before the paste does not follow the simulation.
        const SimElement after = *rig.sim->element(composer.id);
        if (c.delay < 0) {
            EXPECT_EQ(after.children.size(), composer.children.size()) << c.scene;
        } else if (c.picture) {
            // An image and its Remove button join the box's grandparent, which grows.
            ASSERT_EQ(after.children.size(), composer.children.size() + 2) << c.scene;
            // The new pair is appended at the end, the image before its button, so the image is
            // the last child but one.
            EXPECT_EQ(rig.sim->element(after.children[after.children.size() - 2])->role, "AXImage");
            EXPECT_EQ(rig.sim->element(after.children.last())->description, "Remove");
            EXPECT_GT(after.frame.height, composer.frame.height);
            // A picture joins beside the box and leaves its text alone.
            EXPECT_EQ(rig.value(box), "");
        } else {
            EXPECT_EQ(rig.value(box), "pasted words") << c.scene;
        }
    }
}

TEST(SimDesktop, ThePasteMenuItemActsLikeCommandV)
{
    Rig rig("claude_sheet.json");
    Accessibility& ax = rig.desktop->accessibility();
    rig.desktop->pasteboards().general().setString(QStringLiteral("from the menu"));
    const AxElement paste = rig.sim->find(4201, "AXMenuItem", "Paste");
    ASSERT_FALSE(paste.isNull());
    EXPECT_EQ(ax.attribute(paste, "AXMenuItemCmdChar").string(), "V");
    // In macOS menus 0 means Command with no further modifier, so together with "V" the item reads
    // as Command-V.
    EXPECT_EQ(ax.attribute(paste, "AXMenuItemCmdModifiers").value, AxValue(qint64(0)));
    EXPECT_EQ(ax.perform(paste, "AXPress"), AxError::success);
    // The same 0.05 s that text pasted with Command-V takes in this scene.
    rig.sim->advance(0.05);
    EXPECT_EQ(rig.value(rig.box(4201)), "from the menu");
}

TEST(SimDesktop, AHungAppAnswersCannotCompleteAfterTheCallersTimeoutWithoutSleeping)
{
    Rig rig("claude_sheet.json");
    Accessibility& ax = rig.desktop->accessibility();
    AxElement app = ax.application(4201);
    // The timeout is kept in the element itself, so the call changes this variable and app cannot
    // be const.
    Accessibility::setMessagingTimeout(app, 30.0);
    rig.sim->setHung(4201, true);
    QElapsedTimer wall;
    wall.start();
    const qint64 before = rig.clock->nowMs();
    EXPECT_EQ(ax.attribute(app, "AXFocusedWindow").error, AxError::cannotComplete);
    // The wait is charged to the manual clock in full: a timeout of 30.0 s moves it by 30000 ms.
    EXPECT_EQ(rig.clock->nowMs() - before, 30000);
    // Thirty simulated seconds passed; the test did not wait for them.
    EXPECT_LT(wall.elapsed(), 10000);

    // A worker's request returns at once and leaves the test's clock alone.
    const qint64 mid = rig.clock->nowMs();
    int error = 0;
    // join() comes before error is read, so the worker's write is complete and the two threads
    // never touch it at once.
    std::thread([&] { error = ax.attribute(app, "AXRole").error; }).join();
    EXPECT_EQ(error, AxError::cannotComplete);
    EXPECT_EQ(rig.clock->nowMs(), mid);

    // Elements read from an element carry its timeout.
    rig.sim->setHung(4201, false);
    const AxResult window = ax.attribute(app, "AXFocusedWindow");
    ASSERT_TRUE(window.ok());
    // Only app was given a timeout; the window got its 30 s from the element it was read from.
    EXPECT_EQ(window.get<AxElement>()->timeout, 30.0);
}

TEST(SimDesktop, GrantAfterTwoSecondsGrantsAtTwoSeconds)
{
    Rig rig("claude_front.json");
    Privacy& privacy = rig.desktop->privacy();
    Accessibility& ax = rig.desktop->accessibility();
    // The answer is the state at the moment of asking, so it is false although the grant is
    // already on its way; the two seconds count from this call.
    EXPECT_FALSE(privacy.requestTrust(true));
    // Without trust the read fails with an error of its own instead of giving an empty value.
    EXPECT_EQ(ax.attribute(ax.application(4101), "AXRole").error, AxError::apiDisabled);
    rig.sim->advance(1.999);
    EXPECT_FALSE(privacy.trusted());
    rig.sim->advance(0.001);
    EXPECT_TRUE(privacy.trusted());
    EXPECT_EQ(ax.attribute(ax.application(4101), "AXRole").string(), "AXApplication");
}

TEST(SimDesktop, ActivationComesAfterTheAppsDelayOrNever)
{
    Rig rig("claude_front.json");
    Workspace& ws = rig.desktop->workspace();
    // Set up before the first activation, as a spy records only what is emitted after it is made.
    QSignalSpy activated(&ws, &Workspace::didActivateApplication);
    ws.activate(*ws.app(4102));
    rig.sim->advance(0.1);
    // Safari's template comes at once; Claude takes its 0.3 s.
    EXPECT_EQ(ws.frontmost()->bundleId, "com.apple.Safari");
    ws.activate(*ws.app(4101));
    // One millisecond before Claude's 0.3 s are up Safari must still be in front.
    rig.sim->advance(0.299);
    EXPECT_EQ(ws.frontmost()->bundleId, "com.apple.Safari");
    rig.sim->advance(0.001);
    EXPECT_EQ(ws.frontmost()->bundleId, "com.anthropic.claudefordesktop");
    ASSERT_EQ(activated.size(), 2);
    // The spy keeps a list of arguments for each emission: this is the first argument of the
    // latest one.
    EXPECT_EQ(activated.last().first().value<RunningApp>().pid, 4101);

    // An app whose activation never comes stays behind.
    Rig never("grok_never.json");
    // True means that the request was taken, not that the app will ever come to the front.
    EXPECT_TRUE(never.desktop->workspace().activate(*never.desktop->workspace().app(4301)));
    never.sim->advance(60);
    EXPECT_EQ(never.desktop->workspace().frontmost()->pid, 4302);
    // The request is recorded even though it never had a result.
    EXPECT_EQ(never.effects(), QStringList{"activate"});
}

TEST(SimDesktop, ANewChatLinkPutsThePromptInTheBoxAndComesToTheFront)
{
    Rig rig("claude_front.json");
    // Another app goes in front first, or Claude's coming forward could not be seen.
    rig.sim->activate(QStringLiteral("com.apple.Safari"));
    Opener& opener = rig.desktop->opener();
    // The %20 in the query must arrive in the box as a blank, not as the three characters written
    // here.
    EXPECT_TRUE(opener.open(QUrl(QStringLiteral("claude://claude.ai/new?surface=chat&q=hello%20there"))));
    rig.sim->advance(0.049);
    EXPECT_EQ(rig.value(rig.box(4101)), "");
    rig.sim->advance(0.001);
    EXPECT_EQ(rig.value(rig.box(4101)), "hello there");
    // This makes 0.35 s since the link was opened, enough for the app's 0.3 s even if they count
    // only from the prompt's landing at 0.05 s.
    rig.sim->advance(0.3);
    EXPECT_EQ(rig.sim->frontmostPid(), 4101);
    // Without a Claude app nothing takes the link.
    Rig none("explicit_tree.json");
    EXPECT_FALSE(none.desktop->opener().open(QUrl(QStringLiteral("claude://code/continue"))));
}

TEST(SimDesktop, SendingMovesTheBoxTextIntoTheTranscript)
{
    Rig rig("claude_sheet.json");
    Accessibility& ax = rig.desktop->accessibility();
    const AxElement box = rig.box(4201);
    // The text is set through accessibility instead of being typed, so the test needs neither
    // focus nor key events.
    EXPECT_EQ(ax.setAttribute(box, "AXValue", QStringLiteral("a question")), AxError::success);
    const AxElement send = rig.sim->find(4201, "AXButton", "Send message");
    EXPECT_EQ(ax.perform(send, "AXPress"), AxError::success);
    rig.sim->advance(0.05);
    EXPECT_EQ(rig.value(box), "");
    const AxElement transcript = rig.sim->find(4201, "AXGroup", "Chat messages");
    const auto children = ax.attribute(transcript, "AXChildren");
    ASSERT_TRUE(children.ok());
    // Exactly one child, so the scene must start with an empty transcript.
    ASSERT_EQ(children.get<QList<AxElement>>()->size(), 1);
    EXPECT_EQ(ax.attribute(children.get<QList<AxElement>>()->first(), "AXValue").string(), "a question");
}

TEST(SimDesktop, ASnapshotEqualsTheSingleReads)
{
    Rig rig("claude_front.json");
    // This scene starts without accessibility access, and without it every read would end in
    // apiDisabled.
    rig.sim->grant(Permission::accessibility);
    Accessibility& ax = rig.desktop->accessibility();
    // The order matters: AXRole must stay first, because the checks below read the role as
    // values[0].
    const QStringList names{"AXRole",     "AXDescription", "AXValue",  "AXPlaceholderValue",
                            "AXPosition", "AXSize",        "AXEnabled"};
    const AxElement root = ax.application(4101);
    const QList<AxNode> bulk = ax.snapshot(root, names, 5000);
    // The qualified name bypasses the virtual call and runs the base class's own snapshot, which
    // gives the bulk version something independent to be compared with.
    const QList<AxNode> single = ax.Accessibility::snapshot(root, names, 5000);
    // Two empty lists would be equal as well, so the tree has to be of some size before the
    // comparison says anything.
    ASSERT_GT(bulk.size(), 30);
    EXPECT_EQ(bulk, single);
    // The limit counts nodes: a tree of more than 30 is cut to exactly 7.
    EXPECT_EQ(ax.snapshot(root, names, 7).size(), 7);
    // A walk that passes over the window's children reads none of them, and still equals the
    // single reads.
    const platform::AxDescend notInTheWindow
        = [](const AxNode& n) { return n.values[0].string() != QLatin1String("AXWindow"); };
    // The predicate decides whether a node's children are visited, not whether the node is listed,
    // so the window itself stays in the result.
    const QList<AxNode> pruned = ax.snapshot(root, names, 5000, notInTheWindow);
    EXPECT_EQ(pruned, ax.Accessibility::snapshot(root, names, 5000, notInTheWindow));
    const auto windowAt = std::find_if(pruned.begin(), pruned.end(), [](const AxNode& n) {
        return n.values[0].string() == QLatin1String("AXWindow");
    });
    ASSERT_NE(windowAt, pruned.end());
    // A node names its parent by position in the list, so the iterator is turned into an index to
    // compare with.
    const int window = int(windowAt - pruned.begin());
    EXPECT_TRUE(std::none_of(pruned.begin(), pruned.end(), [&](const AxNode& n) { return n.parent == window; }));
    // The index taken from the pruned list holds in the full one too: nothing is left out before
    // the first window, so both lists agree up to it. That the full walk has children there proves
    // that there was something to prune.
    EXPECT_TRUE(std::any_of(bulk.begin(), bulk.end(), [&](const AxNode& n) { return n.parent == window; }));
    EXPECT_LT(pruned.size(), bulk.size());
}

TEST(SimDesktop, TheRecordFileListsEveryEffectInOrder)
{
    Rig rig("claude_front.json");
    rig.sim->grant(Permission::accessibility);
    Desktop& d = *rig.desktop;
    d.pasteboards().general().setString(QStringLiteral("copied"));
    d.keys().post(down(MacKey::v, ModifierFlag::command));
    d.accessibility().perform(rig.sim->find(4101, "AXButton", "Send message"), "AXPress");
    d.accessibility().setAttribute(rig.box(4101), "AXValue", QStringLiteral("typed"));
    d.opener().open(QUrl(QStringLiteral("https://example.com/")));
    d.sounds().play(QStringLiteral("Pop"));
    EXPECT_EQ(d.dialogs().alert({QStringLiteral("Move Zephle to Applications?"), {}, {"Move", "Not Now"}, true}), 1);
    // The callback is left empty; the capture is recorded all the same.
    d.capture().rect({0, 0, 100, 100}, rig.dir.path() + "/shot.png", {});
    d.workspace().activate(*d.workspace().app(4102));
    QWindow w;
    w.setTitle(QStringLiteral("panel"));
    d.ownWindows().setLevel(&w, WindowLevel::floating);
    d.power().createAssertion(QStringLiteral("PreventUserIdleSystemSleep"), QStringLiteral("agents"));
    d.processes().relaunch(QStringLiteral("/Applications/Zephle.app/bin/zephle"));
    d.processes().requestQuit(4102);
    // Runs the delays out. The paste and the sent message were set going near the start but take
    // effect only now, which is why "landed" and "sent" close the list.
    rig.sim->advance(1);

    // The grant at the top is not in the list: it sets the scene up and is no effect of the app.
    const QStringList expected{"pasteboard", "key",   "press",     "set",      "url",  "sound",  "alert", "capture",
                               "activate",   "level", "assertion", "relaunch", "quit", "landed", "sent"};
    EXPECT_EQ(rig.effects(), expected);
    QFile file(rig.sim->recordPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList fromFile;
    double last = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The newline that ends the file leaves an empty piece after the split.
        if (line.isEmpty())
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        fromFile << o.value("effect").toString();
        // Equal times are allowed, since effects made with no advance between them can share one;
        // time must only not run backwards.
        EXPECT_GE(o.value("t").toDouble(), last);
        last = o.value("t").toDouble();
    }
    EXPECT_EQ(fromFile, expected);
    // Index 6 is the alert, the seventh entry of the expected list.
    EXPECT_EQ(rig.sim->record().at(6).value("answered").toBool(), true);
}

TEST(SimDesktop, GlobalMonitorsSeeTheUsersInputOnlyWithInputAccess)
{
    Rig rig("explicit_tree.json");
    Monitors& monitors = rig.desktop->monitors();
    QList<InputEvent> seen;
    const auto token
        = monitors.addGlobal(InputMask::keyDown | InputMask::flagsChanged, [&](const InputEvent& e) { seen << e; });
    ASSERT_TRUE(token);
    rig.sim->advance(1.0); // the scene's script types "hi" and holds ⌘
    // Two presses and one change of modifiers.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].keyCode, MacKey::h);
    EXPECT_EQ(seen[0].characters, "h");
    EXPECT_EQ(seen[1].characters, "i");
    EXPECT_EQ(seen[2].type, InputEvent::flagsChanged);
    EXPECT_EQ(seen[2].keyCode, MacKey::command);
    EXPECT_EQ(seen[2].flags, ModifierFlag::command);
    // The callback refers to the local list, which is destroyed before the rig, so the monitor is
    // removed while the list still exists.
    monitors.remove(*token);

    rig.sim->grant(Permission::input, false);
    // Without input access no token comes back, so a caller learns at once that it will see
    // nothing.
    EXPECT_FALSE(monitors.addGlobal(InputMask::keyDown, [](const InputEvent&) {}));
}

TEST(SimDesktop, ExplicitTreesRunTheirActions)
{
    Rig rig("explicit_tree.json");
    Accessibility& ax = rig.desktop->accessibility();
    // The role is left empty, so these elements are found by their label alone.
    const AxElement title = rig.sim->find(4401, {}, "title");
    const AxElement body = rig.sim->find(4401, {}, "body");
    rig.sim->click(rig.centre(title));
    rig.sim->type(QStringLiteral("Groceries"));
    // Return in the title moves the focus on to the body: no click comes between, yet "milk" lands
    // there and the title keeps its text.
    rig.desktop->keys().post(down(MacKey::returnKey));
    rig.sim->type(QStringLiteral("milk"));
    EXPECT_EQ(rig.value(title), "Groceries");
    EXPECT_EQ(rig.value(body), "milk");
    EXPECT_EQ(ax.perform(rig.sim->find(4401, {}, "clear"), "AXPress"), AxError::success);
    EXPECT_EQ(rig.value(body), "");
    // Pressing "clear" empties the body and hides the button, yet the search still finds it.
    EXPECT_TRUE(rig.sim->element(rig.sim->find(4401, {}, "clear"))->hidden);
    const AxResult extras = ax.attribute(ax.application(4401), "AXExtrasMenuBar");
    ASSERT_TRUE(extras.ok());
    const AxResult items = ax.attribute(*extras.get<AxElement>(), "AXChildren");
    EXPECT_EQ(ax.attribute(items.get<QList<AxElement>>()->first(), "AXDescription").string(), "Wi-Fi");
    // Attributes keep their types; an attribute the element lacks says so.
    EXPECT_EQ(ax.attribute(body, "AXSize").value, AxValue(AxSize{560, 280}));
    // A missing attribute is an error of its own, unlike the body's value above, which is present
    // but empty.
    EXPECT_EQ(ax.attribute(rig.sim->find(4401, {}, "clear"), "AXValue").error, AxError::attributeUnsupported);
}

TEST(SimDesktop, CapturesAreWireframesAndNeedScreenAccess)
{
    Rig rig("claude_sheet.json");
    const QString png = rig.dir.path() + "/window.png";
    // Starts at a value neither outcome gives, so -1 further down means that the callback has not
    // run.
    int exit = -1;
    const SimApp claude = *rig.sim->app(qint64(4201));
    rig.desktop->capture().window(claude.windows.first(), png, [&](int e) { exit = e; });
    EXPECT_EQ(exit, -1); // never inside the call
    // Advancing by nothing runs what is already due without moving the time.
    rig.sim->advance(0);
    EXPECT_EQ(exit, 0);
    const QImage image(png);
    // The window at the screen's scale: 1000 × 720 points at 2 pixels a point, white inside.
    EXPECT_EQ(image.size(), QSize(2000, 1440));
    // Pixel (1000, 900) is the point (500, 450) of the window, well inside its edges.
    EXPECT_EQ(image.pixelColor(1000, 900), QColor(Qt::white));

    rig.sim->grant(Permission::screen, false);
    const QString denied = rig.dir.path() + "/denied.png";
    rig.desktop->capture().rect({0, 0, 50, 50}, denied, [&](int e) { exit = e; });
    rig.sim->advance(0);
    // The variable still held 0 from the first capture, so the 1 can only come from this one.
    EXPECT_EQ(exit, 1);
    EXPECT_FALSE(QFile::exists(denied));
}

// A window given a picture shows it in captures, scaled to its frame at the screen's scale; a
// picture that is no PNG fails the scene.
TEST(SimDesktop, AWindowsPictureIsWhatCapturesShow)
{
    QTemporaryDir dir;
    QImage page(40, 20, QImage::Format_RGB32);
    page.fill(QColor(0x1f, 0x6f, 0xeb));
    // One corner pixel in another colour shows where the picture lands and which way up it is.
    page.setPixelColor(0, 0, Qt::red);
    ASSERT_TRUE(page.save(dir.path() + "/page.png"));
    QFile junk(dir.path() + "/junk.png");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    const auto scene = [](const char* picture) {
        return QJsonDocument::fromJson(QByteArray(R"({"scene": 1, "screens": [{"frame": [0, 0, 400, 300],
            "visible": [0, 0, 400, 300], "scale": 2}], "apps": [{"bundle": "b", "pid": 4002, "windows": [
            {"title": "Page", "frame": [100, 50, 40, 20], "picture": ")")
                                       + picture + R"(",
             "elements": [{"role": "AXButton", "title": "Hidden by the picture", "frame": [100, 50, 40, 20]}]}]}]})")
            .object();
    };
    QString reason;
    // The folder given here is where the scene's relative picture name is looked up.
    const auto sim = SimDesktop::fromScene(scene("page.png"), dir.path(), &reason);
    ASSERT_TRUE(sim) << qPrintable(reason);
    // The cut starts 10 points left of the window and 10 above it. At scale 2 the window's corner
    // falls on pixel (20, 20), and 60 × 40 points give 120 × 80 pixels.
    const QImage shot = sim->picture({90, 40, 60, 40});
    ASSERT_EQ(shot.size(), QSize(120, 80));
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::red)) << "the picture's corner at the window's";
    // Pixel (60, 40) is the point (120, 60), the window's middle. The button fills the same frame,
    // so seeing the picture's colour here proves that it is drawn instead of the elements.
    EXPECT_EQ(shot.pixelColor(60, 40), QColor(0x1f, 0x6f, 0xeb));
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0x6b, 0x7b, 0x8c)) << "the desktop around it";
    EXPECT_FALSE(SimDesktop::fromScene(scene("junk.png"), dir.path(), &reason));
    EXPECT_TRUE(reason.contains("window picture")) << qPrintable(reason);
    EXPECT_FALSE(SimDesktop::fromScene(scene("missing.png"), dir.path(), &reason));
}

// Apps without a pid are numbered from 4001; a number already held, by an app that named it or
// by this process itself on a machine just started, is passed over instead of failing the scene.
TEST(SimDesktop, AnAppWithoutAPidNeverTakesOneInUse)
{
    const qint64 self = QCoreApplication::applicationPid();
    // The first app names 4002, a number that counting up from 4001 would reach, so the apps after
    // it have to get past it.
    const QJsonObject scene = QJsonDocument::fromJson(QStringLiteral(R"({"scene": 1, "apps": [
        {"template": "browser", "bundle": "a", "pid": 4002},
        {"template": "browser", "bundle": "b"},
        {"template": "browser", "bundle": "c"}]})")
                                                          .toUtf8())
                                  .object();
    QTemporaryDir dir;
    QString reason;
    const auto sim = SimDesktop::fromScene(scene, dir.path(), &reason);
    ASSERT_TRUE(sim) << qPrintable(reason);
    QSet<qint64> pids;
    for (const SimApp& app : sim->apps()) {
        EXPECT_NE(app.pid, self) << qPrintable(app.bundleId);
        pids.insert(app.pid);
    }
    EXPECT_EQ(pids.size(), 3) << "every app has a number of its own";
    EXPECT_TRUE(pids.contains(4002));
    EXPECT_TRUE(pids.contains(4003)) << "the third app keeps its number";
}

TEST(SimDesktop, BadScenesSayWhy)
{
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"bad/truncated.json", "at offset"},
        {"bad/version.json", "\"scene\" must be 1"},
        {"bad/template.json", "unknown template \"slack\""},
        {"bad/answer.json", "request answer \"maybe\" is not grant, deny or grant-after <seconds>"},
        {"bad/pid.json", "pid 7 of b is not free"},
        {"bad/step.json", "unknown script step \"dance\""},
        {"missing.json", "No such file"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(Desktop::select(QStringLiteral("sim:") + scene(c.file), &error)) << c.file;
        // The message must carry the full path as well as the reason, so a reader can tell which
        // scene failed.
        EXPECT_TRUE(error.startsWith(QStringLiteral("platform: bad scene ") + scene(c.file) + ": "))
            << qPrintable(error);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
    }
    QString error;
    // Names without a scene file: "mac" is refused, "sim" alone gives a simulation, and "linux"
    // gives a desktop that is none.
    EXPECT_FALSE(Desktop::select(QStringLiteral("mac"), &error));
    EXPECT_TRUE(Desktop::select(QStringLiteral("sim"), &error)->simulation());
    EXPECT_FALSE(Desktop::select(QStringLiteral("linux"), &error)->simulation());
}

TEST(SimDesktop, ASceneThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    // A named pipe would hold the start until someone wrote to it, a device would be read for
    // ever: both are refused at once, and so is a pasteboard picture that is no file.
    QTemporaryDir dir;
    const QString pipe = dir.path() + "/scene.json";
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A folder under the picture's name: the path exists, so a mere check for existence would let
    // it through.
    QDir().mkpath(dir.path() + "/shot.png");
    const QString withFolderPicture = dir.path() + "/picture.json";
    QFile f(withFolderPicture);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"scene": 1, "pasteboard": {"png": "shot.png"}})");
    f.close();
    const struct {
        QString file;
        const char* reason;
    } cases[] = {
        {pipe, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {withFolderPicture, "pasteboard picture "},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(Desktop::select(QStringLiteral("sim:") + c.file, &error)) << qPrintable(c.file);
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(error);
        // All three messages end in the same words, so the reason column is what tells a refused
        // picture from a refused scene file.
        EXPECT_TRUE(error.endsWith(QLatin1String("not a regular file"))) << qPrintable(error);
    }
}

// A whole guide session as the user has it, through the app's guide host with its real windows
// over a simulated desktop, the stand-in engine and the scripted fake claude: the goal typed
// into the ask panel, steps shown with rings over their controls, a click on a ringed control
// crossing its step, a pasted text crossing its typing step by what the box shows, a look
// again once the steps ran out, a question answered beside the steps, the page address reached
// crossing the last step, and the close taking every window and watch away.
#include "gui/guide/guide_host.h"
#include "base/agents/engine_launcher.h"
#include "base/agents/warm_agent.h"
#include "base/enhance/enhance_models.h"
#include "base/guide/guide_driver.h"
#include "base/guide/guide_models.h"
#include "base/guide/guide_scenes.h"
#include "gui/guide/bubble_window.h"
#include "gui/guide/guide_ask_view.h"
#include "gui/guide/guide_bubble.h"
#include "gui/guide/guide_rings.h"
#include "gui/guide/guide_windows.h"
#include "gui/guide/ring_view.h"
#include "gui/guide/step_row.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/keys.h"
#include "platform/pasteboard.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace guide_host_test {

using guidetest::el;
using guidetest::frame;
using platform::AxRect;

// The desktop's one screen is Qt's own, so our windows stand where the scene's controls are.
QJsonArray reportsScreen()
{
    const QRect g = QGuiApplication::primaryScreen()->geometry();
    return {QJsonObject{{"frame", frame(g.x(), g.y(), g.width(), g.height())}, {"scale", 1}}};
}

QJsonArray reportsApps(bool front = true)
{
    QJsonObject win{
        {"title", "Reports"},
        {"frame", frame(60, 80, 600, 400)},
        {"document", "https://reports.example/home"},
        {"elements", QJsonArray{el("AXSearchField", frame(80, 100, 200, 24), {{"description", "Search reports"}}),
                                el("AXButton", frame(80, 140, 80, 30),
                                   {{"title", "Weekly"},
                                    {"onPress", QJsonArray{QJsonObject{{"do", "navigate"},
                                                                       {"text", "https://reports.example/weekly"},
                                                                       {"target", "Reports"}}}}}),
                                el("AXButton", frame(180, 140, 80, 30), {{"title", "Export"}}),
                                el("AXTextField", frame(80, 200, 200, 24), {{"description", "File name"}})}}};
    return {guidetest::app("com.example.reports", "Reports", {win},
                           {{"front", front}, {"options", QJsonObject{{"landing", 0}}}})};
}

struct HostRig {
    QTemporaryDir dir;
    guidetest::Scene scene;
    platform::Defaults defaults{QStringLiteral("test"), dir.filePath("defaults.json")};
    QStringList log;
    // The fake claude's script for the next engine launch: every look and question is one.
    QString script;
    std::optional<QString> root = support::engineRoot();
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<WarmAgent> warm;
    std::unique_ptr<GuideHost> host;

    QString home() const { return dir.path() + "/home"; }
    QString dataHome() const { return home() + "/.zephle"; }
    QString temp() const { return dir.path() + "/tmp"; }

    explicit HostRig(bool front = true) : scene(reportsApps(front), {{"screens", reportsScreen()}})
    {
        QDir().mkpath(home() + "/.local/bin");
        QDir().mkpath(dataHome() + "/agents");
        QDir().mkpath(temp());
        QFile::copy(support::fixture("/fake_claude/fake_claude"), home() + "/.local/bin/claude");
        QFile::setPermissions(home() + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~HostRig()
    {
        host.reset();
        // Readings still on the pool read this desktop: it goes after them.
        QThreadPool::globalInstance()->waitForDone(10000);
        Enhance::missing().clear();
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e;
        const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
        for (const QString& k : sys.keys())
            if (!k.startsWith("ZEPHLE_") && !k.startsWith("FAKE_") && k != "CLAUDE_CONFIG_DIR")
                e.insert(k, sys.value(k));
        e.insert("HOME", home());
        e.insert("ZEPHLE_HOME", dataHome());
        e.insert("PATH", home() + "/.local/bin:/usr/bin:/bin");
        e.insert("FAKE_CLAUDE_SCRIPT", support::fixture("/fake_claude/scripts/") + script);
        return e;
    }

    GuideHost& make()
    {
        EngineLauncher::Deps ld;
        ld.root = root;
        ld.environment = [this] { return env(); };
        ld.claudePath = [this] { return std::optional<QString>(home() + "/.local/bin/claude"); };
        ld.tempFolder = [this] { return std::optional<QString>(temp()); };
        ld.log = [this](const QString& line) { log << line; };
        launcher = std::make_unique<EngineLauncher>(ld);

        // No ready process: each look is one launch, which reads the script named then.
        WarmAgent::Deps wd;
        wd.root = [] { return std::optional<QString>(); };
        wd.environment = [this] { return env(); };
        wd.picked = [this] { return std::optional<QString>(Guide::runModel(Guide::picked(defaults))); };
        wd.tempFolder = [this] { return std::optional<QString>(temp()); };
        wd.log = [this](const QString& line) { log << line; };
        wd.coldLaunch = [this](const QStringList& args, const QStringList& temps, WarmAgent::Started started) {
            launcher->launch(args, temps, std::move(started));
        };
        wd.readRun
            = [this](const QString& agent, const QString& id) { return RunState::readIn(dataHome(), agent, id); };
        warm = std::make_unique<WarmAgent>(QStringLiteral("guide"), wd);

        GuideHost::Deps d;
        d.desktop = scene.desktop.get();
        d.defaults = &defaults;
        d.warm = warm.get();
        d.home = dataHome();
        d.picked = [this] { return Guide::picked(defaults); };
        d.log = [this](const QString& line) { log << line; };
        d.appName = QStringLiteral("Zephle");
        host = std::make_unique<GuideHost>(d);
        return *host;
    }

    // Each look launches the engine and the fake claude: on a loaded machine a step can take
    // many seconds, and the wait ends as soon as it holds.
    bool waitFor(const std::function<bool()>& done, int ms = 60000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            scene.sim->advance(0);
        }
        return true;
    }
    bool logged(const QString& text) const
    {
        return std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.contains(text); });
    }
    QString said() const { return log.join('\n'); }
    GuideState& state() const { return *host->driver().state(); }
    AxRect control(const QString& role, const QString& label) const
    {
        return scene.sim->element(scene.sim->find(scene.pid("com.example.reports"), role, label))->frame;
    }
    // Where a ring window stands, in the desktop's top-left points.
    AxRect ringFrame(const RingView* ring) const
    {
        return platform::toAx(platform::frame(ring->windowHandle()),
                              GuideWindows::primaryTop(scene.desktop->screens()));
    }
    // The step rows the bubble shows, by name.
    QStringList bubbleRows() const
    {
        QStringList out;
        GuideBubble* b = host->bubble().bubble();
        if (b)
            for (const StepRow* r : b->findChildren<StepRow*>())
                if (r->isVisibleTo(b))
                    out << r->objectName();
        return out;
    }
    // A control of one of the bubble's step rows, as it stands now.
    template <class T> T* inStep(const QString& step) const
    {
        GuideBubble* b = host->bubble().bubble();
        if (b)
            for (StepRow* row : b->findChildren<StepRow*>(step))
                if (row->isVisibleTo(b))
                    return row->findChild<T*>();
        return nullptr;
    }
    QStringList bubbleTexts(const QString& name) const
    {
        QStringList out;
        GuideBubble* b = host->bubble().bubble();
        if (b)
            for (const QLabel* l : b->findChildren<QLabel*>(name))
                if (l->isVisibleTo(b))
                    out << l->text();
        return out;
    }
};

bool encloses(const AxRect& outer, const AxRect& inner)
{
    return outer.x <= inner.x && outer.y <= inner.y && outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

TEST(GuideHostSession, AWholeSessionFromTheGoalToItsEndAsTheUserHasIt)
{
    HostRig rig(false);
    GuideHost& host = rig.make();
    // The user was in Reports and opens the guide from one of our own windows.
    rig.scene.sim->activate("com.example.reports");
    rig.scene.sim->activateSelf();
    ASSERT_TRUE(rig.waitFor([&] { return host.screen().frontApp().has_value(); }));
    host.open();
    EXPECT_EQ(rig.state().phase, GuideState::Phase::asking);
    EXPECT_EQ(rig.state().appName, "Reports");
    GuideAskView* ask = host.askPanel();
    ASSERT_TRUE(ask);
    ASSERT_TRUE(rig.waitFor([&] { return ask->isVisible(); }));
    EXPECT_EQ(ask->focusWidget(), ask->field()) << "the goal field takes the typing at once";
    EXPECT_EQ(ask->windowTitle(), "Guide me");
    EXPECT_EQ(rig.scene.desktop->ownWindows().level(ask->windowHandle()), platform::WindowLevel::floating);
    // Centred on the screen, 60 points below its top.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(ask->windowHandle()->geometry().center().x(), screen.center().x(), 1);
    EXPECT_EQ(ask->windowHandle()->geometry().top(), screen.top() + 60);

    // The goal is typed; Return starts the first look and the panel goes.
    rig.script = "guide_session_export";
    QTest::keyClicks(ask->field(), "Export the weekly report");
    EXPECT_EQ(rig.state().goal, "Export the weekly report");
    QTest::keyClick(ask->field(), Qt::Key_Return);
    EXPECT_FALSE(host.askPanel());
    EXPECT_NE(rig.state().phase, GuideState::Phase::asking);
    EXPECT_TRUE(rig.waitFor([&] { return rig.scene.sim->frontmostPid() == rig.scene.pid("com.example.reports"); }))
        << "the app it guides came forward";

    const QStringList firstSteps{"1 Click Export @3 click", "2 Type: q3-report in the File name box @4 type"};
    ASSERT_TRUE(rig.waitFor([&] {
        return guidetest::stepRows(rig.state().steps) == firstSteps && !rig.state().streaming;
    })) << qPrintable(rig.said());
    EXPECT_EQ(rig.state().phase, GuideState::Phase::showing);
    EXPECT_EQ(rig.state().after, "Then the file is named.");
    ASSERT_TRUE(host.bubble().bubble());
    EXPECT_TRUE(host.bubble().bubble()->isVisible());
    EXPECT_EQ(rig.bubbleRows(), QStringList({"guideStep1", "guideStep2"}));
    EXPECT_EQ(rig.bubbleTexts("guideSay").value(0), "Click Export");
    EXPECT_EQ(rig.bubbleTexts("guideValue"), QStringList{"q3-report"}) << "the text to type, with its copy button";

    // The bubble's clicks reach the session through the host: the copy button puts the text to
    // type on the general pasteboard, and a step's disc crosses it off and back on.
    platform::Pasteboard& general = rig.scene.desktop->pasteboards().general();
    general.clearContents();
    ASSERT_TRUE(rig.inStep<CopyIcon>("guideStep2"));
    QTest::mouseClick(rig.inStep<CopyIcon>("guideStep2"), Qt::LeftButton);
    EXPECT_EQ(general.string(), "q3-report");
    EXPECT_EQ(rig.state().copied, 2);
    for (const bool done : {true, false}) {
        ASSERT_TRUE(rig.waitFor([&] { return rig.inStep<StepDisc>("guideStep2"); }));
        QTest::mouseClick(rig.inStep<StepDisc>("guideStep2"), Qt::LeftButton);
        EXPECT_EQ(rig.state().steps.value(1).done, done);
        EXPECT_FALSE(rig.state().steps.value(0).done);
    }

    // A ring over each step's control, numbered as its step.
    const AxRect exportButton = rig.control("AXButton", "Export"), nameBox = rig.control("AXTextField", "File name");
    QList<RingView*> rings = host.rings().rings();
    ASSERT_EQ(rings.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const AxRect target = i == 0 ? exportButton : nameBox;
        EXPECT_TRUE(rings[i]->isVisible());
        EXPECT_TRUE(encloses(rig.ringFrame(rings[i]), target))
            << "ring " << i + 1 << " over its control: " << rig.ringFrame(rings[i]).x << ","
            << rig.ringFrame(rings[i]).y;
        EXPECT_NEAR(rig.ringFrame(rings[i]).midX(), target.midX(), 1) << "centred on it";
        EXPECT_NEAR(rig.ringFrame(rings[i]).midY(), target.midY(), 1);
    }
    EXPECT_TRUE(host.follow().watching());
    EXPECT_TRUE(host.follow().following());

    // The next look continues the session with its own script.
    rig.script = "guide_session_weekly";
    // A click on the ringed button, through the ring: its step is crossed and its ring goes.
    rig.scene.sim->click({exportButton.midX(), exportButton.midY()});
    ASSERT_TRUE(rig.waitFor([&] { return rig.state().steps.value(0).done; })) << qPrintable(rig.said());
    EXPECT_FALSE(rig.state().steps.value(1).done);
    EXPECT_TRUE(rig.logged("guide: step 1 done"));
    ASSERT_EQ(host.rings().rings().size(), 1);
    EXPECT_TRUE(encloses(rig.ringFrame(host.rings().rings().first()), nameBox));

    // The user clicks into the box and pastes the name: no typing key is seen, and the follow
    // tick crosses the step by the text the box now holds.
    rig.scene.sim->click({nameBox.midX(), nameBox.midY()});
    rig.scene.sim->copy(QStringLiteral("q3-report"));
    rig.scene.sim->key(platform::MacKey::v, platform::ModifierFlag::command);
    ASSERT_TRUE(rig.waitFor([&] { return rig.logged("guide: crossed off by what's on screen: [2]"); }))
        << qPrintable(rig.said());

    // Every step is done and the reply was not the last: the guide looks again, in the same
    // claude session, and shows the next steps.
    ASSERT_TRUE(rig.waitFor([&] {
        return guidetest::stepRows(rig.state().steps) == QStringList{"3 Go to reports.example/weekly click"}
               && !rig.state().streaming;
    })) << qPrintable(rig.said());
    EXPECT_EQ(rig.state().phase, GuideState::Phase::showing);
    EXPECT_TRUE(rig.state().last);
    EXPECT_TRUE(host.rings().isEmpty()) << "a step without a control has no ring";
    EXPECT_EQ(rig.bubbleTexts("guideNoRing").size(), 1);

    // A question about the step, typed into the bubble's question box.
    rig.script = "guide_session_answer";
    GuideBubble* bubble = host.bubble().bubble();
    ASSERT_TRUE(bubble);
    QToolButton* askButton = nullptr;
    for (QToolButton* b : bubble->findChildren<QToolButton*>("guideAsk"))
        if (b->isVisibleTo(bubble))
            askButton = b;
    ASSERT_TRUE(askButton);
    QTest::mouseClick(askButton, Qt::LeftButton);
    ASSERT_TRUE(rig.state().moreOpen);
    ASSERT_TRUE(rig.waitFor([&] { return bubble->questionField()->isVisible(); }));
    QTest::keyClicks(bubble->questionField(), "Where is the weekly page?");
    QTest::keyClick(bubble->questionField(), Qt::Key_Return);
    EXPECT_TRUE(rig.state().answering);
    ASSERT_TRUE(rig.waitFor([&] { return !rig.state().answering; })) << qPrintable(rig.said());
    EXPECT_EQ(rig.state().answer, "Shall I ring it next time?");
    EXPECT_EQ(guidetest::stepRows(rig.state().steps),
              QStringList{"3 Go to reports.example/weekly click (The Weekly button takes you there.)"});
    EXPECT_TRUE(rig.logged("guide: question answered, 2 change(s)"));

    // The user reaches the page another way than the step said: the address crosses it, and
    // the goal is reached.
    rig.scene.sim->click({rig.control("AXButton", "Weekly").midX(), rig.control("AXButton", "Weekly").midY()});
    ASSERT_TRUE(rig.waitFor([&] { return rig.state().phase == GuideState::Phase::done; })) << qPrintable(rig.said());
    EXPECT_TRUE(rig.logged("guide: crossed off by what's on screen: [3]"));
    EXPECT_EQ(rig.state().say, "The weekly report is open.");
    EXPECT_FALSE(host.follow().watching());

    // Close: the bubble, its rings and every watch go.
    QPushButton* close = nullptr;
    for (QPushButton* b : host.bubble().bubble()->findChildren<QPushButton*>())
        if (b->isVisibleTo(host.bubble().bubble()) && b->text() == "Close")
            close = b;
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(host.bubble().bubble());
    EXPECT_TRUE(host.rings().isEmpty());
    EXPECT_FALSE(host.follow().watching());
    EXPECT_FALSE(host.follow().following());
    EXPECT_FALSE(host.askPanel());
}

TEST(GuideHostSession, OpeningAgainWhileStepsShowStartsOverWithANewAskPanel)
{
    HostRig rig;
    GuideHost& host = rig.make();
    host.open();
    rig.script = "guide_session_export";
    QTest::keyClicks(host.askPanel()->field(), "Export the weekly report");
    QTest::keyClick(host.askPanel()->field(), Qt::Key_Return);
    ASSERT_TRUE(rig.waitFor([&] { return rig.state().steps.size() == 2 && !rig.state().streaming; }))
        << qPrintable(rig.said());
    ASSERT_EQ(host.rings().rings().size(), 2);
    GuideState* old = &rig.state();

    host.open();
    EXPECT_NE(&rig.state(), old) << "a new session's state";
    EXPECT_EQ(rig.state().phase, GuideState::Phase::asking);
    EXPECT_TRUE(rig.state().goal.isEmpty());
    ASSERT_TRUE(host.askPanel());
    EXPECT_TRUE(host.askPanel()->field()->toPlainText().isEmpty());
    EXPECT_FALSE(host.bubble().bubble());
    EXPECT_TRUE(host.rings().isEmpty());
    EXPECT_FALSE(host.follow().watching());
    EXPECT_FALSE(host.follow().following());
    // Escape in the goal field closes the guide.
    QTest::keyClick(host.askPanel()->field(), Qt::Key_Escape);
    EXPECT_FALSE(host.askPanel());
}

// Where the desktop cannot tell which app is in front, the card asks which: a button for each
// other app, drawn on the card; the person's press is the app the guide is about, and nothing of
// ours is taken for it.
TEST(GuideHostSession, WithNoAppInFrontTheCardAsksWhichApp)
{
    HostRig rig(false);
    GuideHost& host = rig.make();
    ASSERT_FALSE(host.screen().frontApp().has_value());
    host.open();
    GuideAskView* ask = host.askPanel();
    ASSERT_TRUE(ask);
    ASSERT_TRUE(rig.waitFor([&] { return ask->isVisible(); }));
    QPushButton* pick = nullptr;
    for (QPushButton* b : ask->findChildren<QPushButton*>("guidePickApp"))
        if (b->text() == "Reports")
            pick = b;
    ASSERT_TRUE(pick) << "no button for Reports on the card";
    EXPECT_TRUE(ask->findChild<QWidget*>("guideAskChoices")->isVisible());
    // The button is drawn: its face is not the card's ground alone.
    const QImage shot = ask->grab().toImage();
    const QRect face(pick->mapTo(ask, QPoint(0, 0)) * shot.devicePixelRatio(), pick->size() * shot.devicePixelRatio());
    const QRgb ground = shot.pixel(face.left() - 2 < 0 ? 0 : face.left() - 2, face.center().y());
    int differ = 0;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x)
            differ += shot.pixel(x, y) != ground;
    EXPECT_GT(differ, face.width() * face.height() / 20);

    QTest::mouseClick(pick, Qt::LeftButton);
    EXPECT_EQ(rig.state().appName, "Reports");
    ASSERT_TRUE(host.screen().frontApp().has_value());
    EXPECT_EQ(host.screen().frontApp()->pid, rig.scene.pid("com.example.reports"));
    EXPECT_FALSE(ask->findChild<QWidget*>("guideAskChoices")->isVisible());
    EXPECT_EQ(ask->field()->placeholderText(), "What do you want to do in Reports?");
    QTest::keyClick(ask->field(), Qt::Key_Escape);
    EXPECT_FALSE(host.askPanel());
}

} // namespace guide_host_test

// The assistant's set-up window used as a person would, by keyboard, over the real bridge
// against the tests' Bot API on 127.0.0.1 and the real engine with the scripted agent: a wrong
// token says so, a good one connects the bot and names it for the persona, the owner's hi with
// the code connects them, the first goal is drafted, started as a mission the engine runs and
// announced on Telegram. Each step is pictured light and dark, at ratios 1 and 2, and read from
// the pixels. "Later" closes the window and reopening shows where it stopped.
#include "gui/telegram/marlo_setup_view.h"

#include "base/agents/agent_store.h"
#include "base/look/appearance.h"
#include "base/shell/marlo.h"
#include "base/shell/marlo_avatar.h"
#include "base/telegram/inbox_bench.h"
#include "base/telegram/marlo_setup_model.h"
#include "gui/conversation/engine_window_rig.h"
#include "gui/shell/marlo_window.h"
#include "gui/shell/spinner.h"
#include "gui/shell/symbols.h"
#include "gui/telegram/chip.h"
#include "gui/telegram/drag_avatar.h"
#include "gui/telegram/look_button.h"
#include "gui/telegram/marlo_setup_window.h"
#include "gui/telegram/setup_step_row.h"
#include "platform/pasteboard.h"
#include "support/picture_ground.h"
#include "support/shots.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

QVariant setupStored(const platform::Defaults& d, const QString& key) { return d.object(key).value_or(QVariant()); }

constexpr auto setupToken = "42424:AAHfake_token-for-the-tests-0123456789";
constexpr auto setupBotAnswer = R"({"ok":true,"result":{"id":4242,"is_bot":true,"username":"pim_home_bot"}})";

// The set-up over the real bridge, its incoming side and reports, and the real engine and store
// with the scripted agent.
struct SetupWindowRig {
    support::InboxBench bench{R"({})"};
    windowtest::EngineWindowRig agents{"text Nothing moved today.\nresult\n"};
    platform::MemoryPasteboard clipboard;
    int missionsOn = 0;
    std::unique_ptr<MarloSetupModel> model;
    QList<QUrl> opened;
    std::function<void()> disconnectAnswer; // what the confirmation does

    SetupWindowRig()
    {
        // The drafts run in the rig's environment too, with its scripted agent.
        AgentEngine::Deps a;
        a.tempFolder = [this] { return std::optional<QString>(agents.temp); };
        a.environment = [this] { return agents.environment(); };
        agents.engine = std::make_unique<AgentEngine>(*agents.store, a);
        MarloSetupModel::Deps m;
        m.defaults = &bench.defaults;
        m.pasteboard = &clipboard;
        m.scheduler = &bench.scheduler;
        m.now = [this] { return bench.clock.nowSeconds(); };
        m.avatarFile = bench.dir.filePath("home/marlo/avatar.png");
        m.telegram = bench.telegram.get();
        m.pairingCode = [this] { return bench.inbox->pairingCode().value; };
        m.draftMission = [this](const QString& goal, std::function<void(std::optional<QJsonObject>)> done) {
            agents.engine->draftMission(goal, std::move(done));
        };
        m.saveAndPull = [this](const Mission& mission) { return MarloSetupModel::saveAndPull(*agents.store, mission); };
        m.switchMissionsOn = [this] { ++missionsOn; };
        m.share = [this](const QString& text) { bench.reports->share(text); };
        model = std::make_unique<MarloSetupModel>(m);
        // The bridge reads the persona's name from the settings at each use, as the process's does.
        QObject::connect(&bench.defaults, &platform::Defaults::changed, [this](const QString& key) {
            if (key == QLatin1String("marlo.name"))
                bench.persona = Marlo::name(bench.defaults);
        });
    }
    // What the scripted agent answers from now on.
    void script(const QByteArray& text) { agenttest::write(agents.script, text); }
    AgentStore& store() { return *agents.store; }
    QString log() const { return agents.logs.join(u'\n'); }
    gui::MarloSetupView::Env viewEnv()
    {
        gui::MarloSetupView::Env e;
        e.appName = [] { return QStringLiteral("Zephle"); };
        e.persona = [this] { return Marlo::name(bench.defaults); };
        e.open = [this](const QUrl& url) { opened << url; };
        e.confirmDisconnect = [this] {
            if (disconnectAnswer)
                disconnectAnswer();
        };
        e.configured = [this] { return TelegramFile::configured(bench.filePath()); };
        e.avatarFile = bench.dir.filePath("home/marlo/avatar.png");
        return e;
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    bool wait(const std::function<bool()>& done, int ms = 30'000) { return QTest::qWaitFor(done, ms); }
};

QImage setupShotOf(QWidget& w)
{
    QCoreApplication::processEvents();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A widget's rectangle in the picture's pixels.
QRect setupPixels(const QWidget* w, const QWidget* top, qreal dpr)
{
    const QRect r(w->mapTo(top, QPoint(0, 0)), w->size());
    return QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize());
}

bool setupGreenish(QRgb c) { return qGreen(c) > qRed(c) + 50 && qGreen(c) > qBlue(c) + 30; }

// How many pixels of a part differ in lightness from its ground by more than a quarter of the
// scale: the ink of its text.
int setupInk(const QImage& img, const QRect& part)
{
    const QRect r = part.intersected(img.rect());
    if (r.isEmpty())
        return 0;
    const int ground = qGray(testpictures::ground(img, r));
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += std::abs(qGray(img.pixel(x, y)) - ground) > 64 ? 1 : 0;
    return n;
}

int setupCloseTo(const QImage& img, const QRect& part, QColor colour, int by)
{
    const QRect r = part.intersected(img.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += testpictures::standsOut(img.pixel(x, y), colour.rgb(), by) ? 0 : 1;
    return n;
}

// Pictures the window in both schemes and checks what every step's state draws.
void setupPicture(gui::MarloSetupView& view, const QString& name)
{
    const QString folder = testshots::folder(QDir::tempPath() + "/zephle-marlo-setup-shots");
    const QString suffix = testshots::ratio() > 1 ? "@2x" : "";
    for (Appearance::Mode mode : {Appearance::Mode::dark, Appearance::Mode::light}) {
        Appearance::shared().setMode(mode);
        QTest::qWait(20);
        const bool dark = mode == Appearance::Mode::dark;
        const QString label = name + (dark ? "-dark" : "-light") + suffix;
        const QImage img = setupShotOf(view);
        const qreal dpr = view.devicePixelRatioF();
        EXPECT_DOUBLE_EQ(dpr, testshots::ratio()) << label.toStdString();
        EXPECT_TRUE(img.save(folder + "/marlo-setup-" + label + ".png"));
        const QRgb ground = testpictures::ground(img, img.rect());
        if (dark)
            EXPECT_LT(qGray(ground), 110) << label.toStdString();
        else
            EXPECT_GT(qGray(ground), 150) << label.toStdString();

        // Each step's marker: green once done, a faint accent disc with its number otherwise.
        for (int n = 1; n <= 4; ++n) {
            StepMarker* marker = view.step(n)->marker();
            const QRect m = setupPixels(marker, &view, dpr);
            const QRgb top = img.pixel(m.center().x(), m.top() + qRound(3 * dpr));
            if (marker->done())
                EXPECT_TRUE(setupGreenish(top)) << label.toStdString() << " step " << n << " " << std::hex << top;
            else {
                EXPECT_FALSE(setupGreenish(top)) << label.toStdString() << " step " << n;
                EXPECT_TRUE(testpictures::standsOut(top, ground, 12)) << label.toStdString() << " step " << n;
                const QColor accent = view.palette().color(QPalette::Highlight);
                EXPECT_GT(setupCloseTo(img, m, accent, 90), 4 * dpr * dpr) << label.toStdString() << " step " << n;
            }
        }
        // Every text shown stands out from what it is drawn on.
        int texts = 0;
        for (QLabel* l : view.findChildren<QLabel*>()) {
            if (!l->isVisibleTo(&view) || l->text().trimmed().isEmpty() || !l->pixmap().isNull())
                continue;
            ++texts;
            EXPECT_GT(setupInk(img, setupPixels(l, &view, dpr)), 6 * dpr * dpr)
                << label.toStdString() << " \"" << l->text().left(40).toStdString() << "\"";
        }
        EXPECT_GT(texts, 8) << label.toStdString();
        // The chips shown are drawn in the accent colour.
        for (Chip* c : view.findChildren<Chip*>()) {
            if (!c->isVisibleTo(&view))
                continue;
            const QColor accent = view.palette().color(QPalette::Highlight);
            EXPECT_GT(setupCloseTo(img, setupPixels(c, &view, dpr), accent, 90), 3 * dpr * dpr)
                << label.toStdString() << " chip " << c->text().toStdString();
        }
        // The whole window stands inside its width; nothing is cut at the bottom.
        EXPECT_EQ(view.width(), gui::MarloSetupView::contentWidth);
        const QRect finish = setupPixels(view.finishButton(), &view, dpr);
        EXPECT_LE(finish.bottom(), img.height()) << label.toStdString();
    }
}

// A key to whatever holds the keyboard in the window.
void setupKey(QWidget* w, Qt::Key k)
{
    QWidget* focus = w->window()->focusWidget();
    QTest::keyClick(focus ? focus : w, k);
}

} // namespace

TEST(MarloSetupView, TheWholeSetUpByKeyboardAgainstTelegramAndTheEngine)
{
    testshots::rerunAt(2);
    SetupWindowRig r;
    r.script("text {\"title\": \"Claude Code releases\", \"brief\": \"Watch for new releases of Claude Code.\", "
             "\"kind\": \"watch\", \"until\": \"a new version is out\", \"agents\": [{\"name\": \"news\", "
             "\"reddit\": [\"ClaudeAI\"], \"hn\": \"claude code\", \"web\": []}]}\nresult\n");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* view = new gui::MarloSetupView(*r.model, r.viewEnv(), &window);
    layout->addWidget(view);
    Appearance::shared().setMode(Appearance::Mode::light);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    r.settle();
    EXPECT_TRUE(r.model->watching()) << "the clipboard is watched while the window is on screen";
    EXPECT_EQ(view->finishButton()->text(), "Later");
    EXPECT_FALSE(view->openBotButton()->isEnabled());
    EXPECT_EQ(view->openBotButton()->text(), "Open your bot");
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(view->step(n)->marker()->done()) << n;
    for (const MarloSetupContent::Note& note : view->content().notes)
        EXPECT_TRUE(Symbols::known(note.symbol)) << note.symbol.toStdString();
    setupPicture(*view, "1-open");

    // Step 1 by keyboard: the name, then Tab to the third look and Space.
    view->nameField()->setFocus();
    view->nameField()->selectAll();
    QTest::keyClicks(view->nameField(), "Pim");
    r.settle();
    EXPECT_EQ(setupStored(r.bench.defaults, "marlo.name"), QVariant("Pim"));
    EXPECT_EQ(view->title()->text(), "Set up Pim on your phone");
    EXPECT_EQ(view->instructionChips().at(2)->text(), "Pim");
    for (int i = 0; i < 3; ++i)
        setupKey(view, Qt::Key_Tab);
    ASSERT_EQ(window.focusWidget(), view->lookButton(2));
    setupKey(view, Qt::Key_Space);
    r.settle();
    EXPECT_EQ(setupStored(r.bench.defaults, "marlo.look"), QVariant(qint64(2)));
    EXPECT_TRUE(view->lookButton(2)->isChecked());
    EXPECT_FALSE(view->lookButton(0)->isChecked());

    // Step 2: a wrong token says so, under the field.
    view->tokenField()->setFocus();
    QTest::keyClicks(view->tokenField(), "1234:short");
    EXPECT_TRUE(view->useButton()->isEnabled());
    setupKey(view, Qt::Key_Return);
    r.settle();
    EXPECT_TRUE(view->problemLabel()->isVisibleTo(view));
    EXPECT_EQ(view->problemLabel()->text(), MarloSetupModel::badToken);
    EXPECT_TRUE(window.isVisible()) << "Return in the token field checks the token, it does not close";
    EXPECT_TRUE(r.bench.service.callsOf("getMe").isEmpty());
    setupPicture(*view, "2-wrong-token");

    // A good one, typed over it: checked with Telegram, the bot named for the persona.
    r.bench.service.script("getMe", setupBotAnswer);
    view->tokenField()->selectAll();
    QTest::keyClicks(view->tokenField(), setupToken);
    EXPECT_EQ(view->tokenField()->echoMode(), QLineEdit::Password) << "the token is not shown";
    setupKey(view, Qt::Key_Return);
    r.settle();
    EXPECT_TRUE(r.model->checking());
    EXPECT_TRUE(view->checkSpinner()->isVisibleTo(view));
    EXPECT_FALSE(view->useButton()->isVisibleTo(view));
    ASSERT_TRUE(r.wait([&] { return r.model->bot().has_value(); }));
    r.settle();
    ASSERT_TRUE(r.bench.waitForCalls("setMyName", 1));
    EXPECT_EQ(r.bench.service.callsOf("setMyName")[0].params(), (QJsonObject{{"name", "Pim"}}));
    EXPECT_TRUE(view->step(1)->marker()->done());
    EXPECT_TRUE(view->step(2)->marker()->done());
    EXPECT_FALSE(view->step(3)->marker()->done());
    EXPECT_EQ(view->connectedLabel()->text(), "Connected: @pim_home_bot");
    EXPECT_FALSE(view->tokenField()->isVisibleTo(view));
    EXPECT_FALSE(view->problemLabel()->isVisibleTo(view));
    // The avatar of the chosen look is there to drag into BotFather's chat.
    std::unique_ptr<QMimeData> drag(view->avatar()->dragData());
    ASSERT_EQ(drag->urls().size(), 1);
    EXPECT_EQ(QImage(drag->urls()[0].toLocalFile()).pixelColor(3, 3), Marlo::looks()[2].color);
    // Step 3 shows the code to send, and the bot's link carries it.
    const QString code = view->codeChip()->text();
    ASSERT_EQ(code.size(), TelegramPairing::length);
    EXPECT_TRUE(view->codeChip()->isVisibleTo(view));
    EXPECT_EQ(view->openBotButton()->text(), "Open @pim_home_bot");
    EXPECT_TRUE(view->waitingLabel()->isVisibleTo(view));
    EXPECT_EQ(view->finishButton()->text(), "Later");
    view->openBotButton()->setFocus();
    setupKey(view, Qt::Key_Space);
    ASSERT_EQ(r.opened.size(), 1);
    EXPECT_EQ(r.opened.last(), QUrl("https://t.me/pim_home_bot?start=" + code));
    setupPicture(*view, "3-connected");

    // The owner's hi arrives with the code: paired, greeted, and the window moves on.
    ASSERT_TRUE(r.bench.waitForHeldPoll());
    r.bench.deliver(support::InboxBench::privateMessage(77, {{"message_id", 3}, {"text", "/start " + code}},
                                                        {{"username", "ada"}, {"first_name", "Ada"}}));
    r.settle();
    ASSERT_TRUE(r.wait([&] { return view->finishButton()->text() == "Done"; }));
    EXPECT_TRUE(view->step(3)->marker()->done());
    EXPECT_EQ(view->helloLabel()->text(), "Pim said hello to you (@ada), and answers only you.");
    EXPECT_FALSE(view->codeChip()->isVisibleTo(view));
    ASSERT_TRUE(r.bench.waitForCalls("sendMessage", 1));
    EXPECT_TRUE(r.bench.service.callsOf("sendMessage")
                    .last()
                    .params()
                    .value("text")
                    .toString()
                    .startsWith("Hi, I'm Pim, your own Claude"));
    setupPicture(*view, "4-hello");

    // Step 4: the goal, drafted by the engine.
    view->goalField()->setFocus();
    QTest::keyClicks(view->goalField(), "new Claude Code releases");
    setupKey(view, Qt::Key_Return);
    r.settle();
    EXPECT_TRUE(r.model->drafting());
    EXPECT_TRUE(view->goalSpinner()->isVisibleTo(view));
    EXPECT_FALSE(view->nextButton()->isVisibleTo(view));
    ASSERT_TRUE(r.wait([&] { return !r.model->drafting(); })) << qPrintable(r.log());
    r.settle();
    ASSERT_TRUE(r.model->draft()) << qPrintable(r.model->goalProblem().value_or("no problem"));
    EXPECT_EQ(view->draftTitle()->text(), "Claude Code releases");
    EXPECT_EQ(view->draftBrief()->text(), "Watch for new releases of Claude Code.");
    EXPECT_EQ(view->draftLine()->text(), "Watch · Every 4 hours");
    EXPECT_FALSE(view->goalField()->isVisibleTo(view));
    EXPECT_TRUE(view->startButton()->isEnabled());
    setupPicture(*view, "5-draft");

    // "Change" brings the goal back as typed; Next drafts again; Start starts it.
    view->changeButton()->setFocus();
    setupKey(view, Qt::Key_Space);
    r.settle();
    EXPECT_EQ(view->goalField()->text(), "new Claude Code releases");
    view->nextButton()->setFocus();
    setupKey(view, Qt::Key_Space);
    ASSERT_TRUE(r.wait([&] { return r.model->draft().has_value(); })) << qPrintable(r.log());
    r.settle();
    view->startButton()->setFocus();
    setupKey(view, Qt::Key_Space);
    r.settle();
    EXPECT_EQ(r.model->started(), "Claude Code releases");
    EXPECT_EQ(r.missionsOn, 1);
    EXPECT_TRUE(view->step(4)->marker()->done());
    EXPECT_EQ(view->startedLabel()->text(),
              "Started: Claude Code releases. It looks now, and tells you on Telegram when it sees the change.");
    EXPECT_FALSE(view->draftTitle()->isVisibleTo(view)) << "only the started line shows";

    // The engine runs the mission: its folder is written and its first run starts.
    std::optional<QString> folder;
    ASSERT_TRUE(r.wait([&] {
        r.store().refresh();
        for (const Agent& a : r.store().agents())
            if (a.mission && a.mission->title == "Claude Code releases")
                folder = a.name;
        return folder && !r.store().runs().value(*folder).isEmpty();
    })) << qPrintable(r.log());
    const Agent agent = *r.store().agentNamed(*folder);
    EXPECT_EQ(agent.mission->kind, "watch");
    EXPECT_EQ(agent.mission->watch->until, "a new version is out");
    EXPECT_EQ(agent.mission->sources.reddit, QStringList{"ClaudeAI"});
    // The owner is told on Telegram.
    ASSERT_TRUE(r.bench.waitForCalls("sendMessage", 2));
    EXPECT_EQ(r.bench.service.callsOf("sendMessage").last().params().value("text").toString(),
              "Your first goal is set: Claude Code releases, every 4 hours. I'll send what I find here.");
    EXPECT_EQ(r.bench.service.callsOf("sendMessage").last().params().value("chat_id").toInteger(), 77);
    setupPicture(*view, "6-started");

    // Done closes the window by Return from anywhere but the two fields that take it.
    view->nameField()->setFocus();
    setupKey(view, Qt::Key_Return);
    r.settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(r.model->watching());
    Appearance::shared().setMode(Appearance::Mode::light);
}

TEST(MarloSetupView, LaterClosesAndTheWindowReopensWhereItStopped)
{
    SetupWindowRig r;
    MarloWindow::useContent([&r](QWidget* parent) -> QWidget* {
        return MarloSetupWindow::content(new gui::MarloSetupView(*r.model, r.viewEnv()), parent);
    });
    MarloWindow::show();
    QWidget* window = MarloWindow::window();
    ASSERT_TRUE(window);
    auto* view = window->findChild<gui::MarloSetupView*>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The window takes the set-up's size, or stands inside a screen too short for it.
    r.settle();
    EXPECT_EQ(view->width(), gui::MarloSetupView::contentWidth);
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_LE(window->height(), screen.height());
    if (view->height() < screen.height() - 100)
        EXPECT_EQ(window->size(), view->size());
    else
        EXPECT_LT(window->height(), view->height()) << "the steps scroll";
    // It was placed at that size: in the middle of the screen, so none of it is below its edge.
    const QPoint off = window->frameGeometry().center() - screen.center();
    EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
    EXPECT_TRUE(r.model->watching());

    // A token copied now is caught by the watch and connects the bot.
    r.bench.service.script("getMe", setupBotAnswer);
    r.clipboard.setString(QStringLiteral("%1\n").arg(setupToken));
    r.bench.scheduler.advance(MarloSetupModel::watchMs);
    ASSERT_TRUE(r.wait([&] { return r.model->bot().has_value(); }));
    r.settle();
    EXPECT_TRUE(view->connectedLabel()->isVisibleTo(view));
    EXPECT_EQ(r.clipboard.string(), std::nullopt);

    // Later: the window goes, the watch stops, nothing of the set-up changes.
    EXPECT_EQ(view->finishButton()->text(), "Later");
    view->finishButton()->click();
    r.settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(r.model->watching());
    EXPECT_EQ(r.model->bot(), "pim_home_bot");

    // Reopened: the same window at the same place in the set-up, watching again.
    MarloWindow::show();
    r.settle();
    EXPECT_EQ(MarloWindow::window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(r.model->watching());
    EXPECT_TRUE(view->connectedLabel()->isVisibleTo(view));
    EXPECT_TRUE(view->step(2)->marker()->done());
    EXPECT_TRUE(view->codeChip()->isVisibleTo(view));

    // A cancelled disconnection leaves the bot; a confirmed one brings the instructions back.
    view->disconnectButton()->click();
    r.settle();
    EXPECT_TRUE(view->connectedLabel()->isVisibleTo(view));
    r.disconnectAnswer = [&r] { r.bench.telegram->disconnect(); };
    view->disconnectButton()->click();
    r.settle();
    EXPECT_EQ(r.model->bot(), std::nullopt);
    EXPECT_FALSE(view->connectedLabel()->isVisibleTo(view));
    EXPECT_TRUE(view->tokenField()->isVisibleTo(view));
    EXPECT_FALSE(view->step(2)->marker()->done());
    EXPECT_FALSE(QFile::exists(r.bench.filePath())) << "the token's file is gone";

    delete MarloWindow::window();
    MarloWindow::useContent({});
}

TEST(MarloSetupView, AStartWaitsForTheOwnerAndAFailedDraftSaysWhy)
{
    SetupWindowRig r;
    r.script("text I would rather not.\nresult\n");
    gui::MarloSetupView view(*r.model, r.viewEnv());
    view.show();
    r.settle();
    EXPECT_FALSE(view.nextButton()->isEnabled()) << "nothing typed";
    view.goalField()->setFocus();
    QTest::keyClicks(view.goalField(), "   ");
    EXPECT_TRUE(view.nextButton()->isEnabled()) << "blanks are text to the button";
    view.nextButton()->click();
    EXPECT_FALSE(r.model->drafting()) << "but not a goal to the model";
    view.goalField()->clear();
    QTest::keyClicks(view.goalField(), "something");
    view.nextButton()->click();
    ASSERT_TRUE(r.wait([&] { return !r.model->drafting(); })) << qPrintable(r.log());
    r.settle();
    EXPECT_TRUE(view.goalProblemLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.goalProblemLabel()->text(), MarloSetupModel::noGoal);
    EXPECT_EQ(view.goalField()->text(), "something") << "kept to say it another way";

    r.script("text {\"title\": \"Flat\", \"kind\": \"task\"}\nresult\n");
    view.nextButton()->click();
    ASSERT_TRUE(r.wait([&] { return r.model->draft().has_value(); })) << qPrintable(r.log());
    r.settle();
    EXPECT_EQ(view.draftLine()->text(), "Task · once, now");
    // A rename made elsewhere reaches the notes that name the persona at once.
    Marlo::rename("Zed", r.bench.defaults, 0, {}, r.bench.scheduler);
    EXPECT_TRUE(view.notes().at(0)->text().startsWith("Zed needs this computer on."))
        << view.notes().at(0)->text().toStdString();
    EXPECT_TRUE(view.notes().at(2)->text().contains("Calls with Zed, then send /talk"));
    EXPECT_FALSE(view.startButton()->isEnabled()) << "no owner yet";
    EXPECT_TRUE(view.changeButton()->isEnabled());
}

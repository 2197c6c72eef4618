// The report card over a copy of the basic data home: the collapsed header, opening it (which
// writes nothing; the window marks what it shows seen), the report body, rating through the store (the run's rating file),
// the details popover, quick replies, forwarding with and without the services installed,
// the team batch section, working and failed runs, redraws that keep what the user opened,
// and screenshots of a closed and an open card (ZEPHLE_LOOK_SHOTS keeps them).
#include "gui/agent_window/report_view.h"
#include "app/wiring/process_wiring.h"
#include "app/wiring/required_seams.h"
#include "base/agent_window/hub_state.h"
#include "base/agent_window/report_forwarding.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_test_support.h"
#include "base/guard/prerequisites.h"
#include "base/look/palette.h"
#include "base/paste/chat_app_words.h"
#include "base/paste/paste_outlets.h"
#include "base/paste/paste_settings.h"
#include "base/paste/paster.h"
#include "base/shell/features.h"
#include "base/shell/zephle.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_settings.h"
#include "gui/conversation/step_list.h"
#include "gui/look/fuel_bar.h"
#include "gui/look/markdown_view.h"
#include "gui/shell/popover.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "support/fake_bot_api.h"
#include "support/paint_count.h"
#include "support/paste_rig.h"
#include "support/shots.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using agenttest::Files;

namespace {

const QString news = QStringLiteral("mission-news");
const QString newsRun = QStringLiteral("20260101-073000");

// The shared outlets are process-wide: each test starts and ends with none installed.
struct OutletsGuard {
    OutletsGuard() { ReportOutlets::shared() = {}; }
    ~OutletsGuard() { ReportOutlets::shared() = {}; }
};

struct CardRig {
    OutletsGuard outlets;
    agenttest::Rig rig;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> agentEngine;
    QTemporaryDir settings;
    platform::Defaults defaults{QStringLiteral("com.example.report"), settings.path() + "/d.json"};
    HubState state{HubState::Deps{&defaults}};
    PageContext context{*store_(), *engine_(), state, [] { return QStringLiteral("Pim"); },
                        [] { return QDateTime(QDate(2026, 1, 1), QTime(9, 30)); }};
    QList<bool> opened;
    QStringList replies;
    QStringList revealed;
    std::unique_ptr<ReportView> card;

    AgentEngine* engine_()
    {
        agentEngine = std::make_unique<AgentEngine>(*store);
        return agentEngine.get();
    }
    AgentStore* store_()
    {
        agenttest::copyTree(agenttest::fixtureHome("basic"), rig.dir.path() + "/home");
        store = rig.make();
        return store.get();
    }
    ~CardRig() { platform::Desktop::current().standardDefaults().remove(Fuel::unitKey); }

    Run run(const QString& agent, const QString& id) const
    {
        for (const Run& r : store->runs().value(agent))
            if (r.id == id)
                return r;
        ADD_FAILURE() << "no run " << id.toStdString();
        return {};
    }
    ReportView::Fields fields(const Run& r, QList<::Run> members = {}, QString author = QStringLiteral("Agent"))
    {
        ReportView::Fields f;
        f.run = r;
        f.open = false;
        f.members = std::move(members);
        f.author = std::move(author);
        f.mission = QStringLiteral("Daily AI News");
        f.canReply = true;
        return f;
    }
    ReportView& show(ReportView::Fields f)
    {
        const ::Run r = f.run;
        card = std::make_unique<ReportView>(std::move(f), context);
        QObject::connect(card.get(), &ReportView::openToggled, [this](bool open) { opened.append(open); });
        QObject::connect(card.get(), &ReportView::rated,
                         [this, r](const QString& verdict) { store->rate(r, verdict); });
        QObject::connect(card.get(), &ReportView::replied, [this](const QString& text) { replies.append(text); });
        card->setRevealer([this](const QString& dir) { revealed.append(dir); });
        card->resize(620, card->sizeHint().height());
        card->show();
        QCoreApplication::processEvents();
        return *card;
    }
    template <class T> T* find(const QString& name) const { return card->findChild<T*>(name); }
    bool visible(const QString& name) const
    {
        QWidget* w = card->findChild<QWidget*>(name);
        return w && w->isVisibleTo(card.get());
    }
    QString text(const QString& name) const
    {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QStringLiteral("(missing)");
    }
    // A click on the title: the header answers clicks anywhere but on "to you".
    void clickHeader()
    {
        QTest::mouseClick(find<QLabel>("reportTitle"), Qt::LeftButton, {}, QPoint(4, 4));
        QCoreApplication::processEvents();
    }
    QStringList forwardItems() const
    {
        QStringList out;
        auto* menu = find<QMenu>("forwardMenu");
        if (!menu)
            return out;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            out.append(a->text() + (a->isEnabled() ? "" : " (disabled)"));
        return out;
    }
    QAction* forwardItem(const QString& text) const
    {
        for (QAction* a : find<QMenu>("forwardMenu")->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    QString folder() const { return testshots::folder(settings.path()); }
    QString shot(const QString& name)
    {
        const QString path = folder() + u'/' + name + QStringLiteral(".png");
        card->resize(620, card->sizeHint().height());
        QCoreApplication::processEvents();
        const QImage img = card->grab().toImage();
        EXPECT_FALSE(img.isNull());
        EXPECT_TRUE(img.save(path)) << path.toStdString();
        return path;
    }
};

TEST(ReportView, CollapsedHeaderShowsSubjectKindSenderTimeAndSnippet)
{
    CardRig c;
    c.show(c.fields(c.run(news, newsRun)));
    EXPECT_EQ(c.text("reportTitle"), "Today");
    EXPECT_EQ(c.text("reportKind"), "Pull");
    EXPECT_EQ(c.text("reportAuthor"), "Agent");
    EXPECT_EQ(c.text("reportMission"), "Daily AI News");
    EXPECT_TRUE(c.text("reportTime").endsWith(" (2 hours ago)")) << c.text("reportTime").toStdString();
    EXPECT_EQ(c.text("reportSnippet"), "A new model");
    EXPECT_TRUE(c.visible("reportSnippet"));
    EXPECT_FALSE(c.visible("reportOpen"));
    EXPECT_FALSE(c.card->detailsShown());
    const QString path = c.shot("report_card_closed");
    EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST(ReportView, OpeningShowsTheBodyAndWritesNothing)
{
    CardRig c;
    const ::Run r = c.run(news, newsRun);
    ASSERT_FALSE(r.seen);
    c.show(c.fields(r));
    c.clickHeader();
    EXPECT_EQ(c.opened, (QList<bool>{true}));
    EXPECT_TRUE(c.card->isOpen());
    EXPECT_TRUE(c.visible("reportOpen"));
    EXPECT_FALSE(c.visible("reportSnippet"));
    auto* body = c.find<MarkdownView>("reportBody");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->text(), "\n- A new model\n"); // the subject line is in the header
    EXPECT_FALSE(QFileInfo::exists(r.dir + "/seen"));

    // Closing hides the section again.
    c.clickHeader();
    EXPECT_EQ(c.opened, (QList<bool>{true, false}));
    EXPECT_FALSE(c.visible("reportOpen"));
    EXPECT_TRUE(c.visible("reportSnippet"));
}

// The run list hands every card its report again on each refresh; a card whose drawing did not
// change (the report only marked read) paints nothing, and one whose author's colour changed
// repaints its stripe.
TEST(ReportView, ARefreshThatChangesNothingDrawnPaintsNothing)
{
    CardRig c;
    ReportView::Fields f = c.fields(c.run(news, newsRun));
    f.open = true;
    ReportView& card = c.show(f);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    support::PaintCount paints;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    card.installEventFilter(&paints);

    ReportView::Fields read = c.fields(c.run(news, newsRun));
    read.open = true;
    read.run.seen = true;
    card.update(read);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(paints.n, 0) << "the card was painted again for a refresh that changed nothing drawn";

    ReportView::Fields recoloured = read;
    recoloured.authorColor = QColor(Qt::magenta);
    card.update(recoloured);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints.n > 0; }, 5000));
    const QImage drawn = card.grab().toImage();
    EXPECT_EQ(drawn.pixelColor(2, drawn.height() / 2), QColor(Qt::magenta)) << "the stripe in the new colour";
}

TEST(ReportView, RatingWritesTheRunsRatingFileAndFillsItsThumb)
{
    CardRig c;
    ReportView::Fields f = c.fields(c.run(news, newsRun));
    f.open = true;
    ReportView& card = c.show(f);
    auto* up = c.find<QToolButton>("useful");
    auto* down = c.find<QToolButton>("not");
    ASSERT_TRUE(up && down);
    EXPECT_EQ(up->property("symbol").toString(), "hand.thumbsup");
    EXPECT_EQ(c.text("runFuel"), "fuel 120 tokens");

    struct Step {
        QToolButton* button;
        QByteArray file;
        QString up, down;
    };
    const Step steps[] = {
        {up, "useful\n", "hand.thumbsup.fill", "hand.thumbsdown"},
        {up, "useful\n", "hand.thumbsup.fill", "hand.thumbsdown"}, // pressed again: written again, no toggle
        {down, "not\n", "hand.thumbsup", "hand.thumbsdown.fill"},
    };
    for (const Step& s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton);
        QFile file(c.run(news, newsRun).dir + "/rating");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), s.file);
        // The run list hands the card the store's re-read run; the thumbs follow the file.
        ReportView::Fields again = c.fields(c.run(news, newsRun));
        again.open = true;
        card.update(again);
        EXPECT_EQ(up->property("symbol").toString(), s.up);
        EXPECT_EQ(down->property("symbol").toString(), s.down);
    }
    EXPECT_TRUE(c.rig.logs.contains("rated " + newsRun + ": not"));
}

TEST(ReportView, DetailsPopoverListsTheRunAndRevealsItsFolder)
{
    CardRig c;
    platform::Desktop::current().standardDefaults().set(Fuel::unitKey, QStringLiteral("api"));
    const ::Run r = c.run(news, newsRun);
    c.show(c.fields(r, {}, QStringLiteral("Lead")));
    QTest::mouseClick(c.find<QToolButton>("toYou"), Qt::LeftButton);
    EXPECT_TRUE(c.card->detailsShown());
    EXPECT_FALSE(c.card->isOpen()); // independent of the card's open state
    EXPECT_TRUE(c.opened.isEmpty());
    Popover* pop = c.card->detailsPopover();
    ASSERT_TRUE(pop->isVisible());
    auto value = [pop](const char* name) {
        auto* l = pop->findChild<QLabel*>(QStringLiteral("details_") + name);
        return l ? l->text() : QStringLiteral("(missing)");
    };
    EXPECT_EQ(value("from"), "Lead");
    EXPECT_EQ(value("to"), "you");
    EXPECT_EQ(value("subject"), "Today");
    EXPECT_EQ(value("fuel"), "$0.50 at API prices");
    EXPECT_EQ(value("model"), "(missing)"); // the run names no model
    auto* runButton = pop->findChild<QPushButton*>("detailsRun");
    ASSERT_NE(runButton, nullptr);
    EXPECT_EQ(runButton->text(), newsRun);
    QTest::mouseClick(runButton, Qt::LeftButton);
    EXPECT_EQ(c.revealed, QStringList{r.dir});

    const QString path = c.folder() + "/report_card_details.png";
    EXPECT_TRUE(pop->grab().toImage().save(path));

    // Dismissed by the user: the state follows.
    pop->hide();
    EXPECT_FALSE(c.card->detailsShown());
}

// A subject of two lines in the details popover gets two lines' height, at both pixel ratios:
// the picture shows two whole lines of words in the subject's place, and a third is cut off.
TEST(ReportView, TheDetailsShowATwoLineSubjectWhole)
{
    testshots::rerunAt(2);
    CardRig c;
    const QString subject = QStringLiteral(
        "The overnight numbers came in higher than expected across every region we follow this quarter, "
        "with the north leading and the coast behind");
    ASSERT_LE(subject.size(), 140);
    c.rig.run(
        news, "20260101-080000",
        {{"status", "done"}, {"kind", "report"}, {"input.md", "Pull"}, {"result.md", (subject + "\nmore\n").toUtf8()}});
    c.store->refresh();
    c.show(c.fields(c.run(news, "20260101-080000")));
    QTest::mouseClick(c.find<QToolButton>("toYou"), Qt::LeftButton);
    Popover* pop = c.card->detailsPopover();
    ASSERT_TRUE(pop && pop->isVisible());
    auto* grid = pop->findChild<QWidget*>("detailsGrid");
    auto* value = pop->findChild<QLabel*>("details_subject");
    ASSERT_TRUE(grid && value);
    QCoreApplication::processEvents();
    EXPECT_GE(grid->width(), 320);
    const int line = value->fontMetrics().lineSpacing();
    // The text wraps onto more than one line at the width it has, and two lines' height is given.
    EXPECT_GT(value->fontMetrics().horizontalAdvance(subject), value->width());
    EXPECT_GE(value->height(), 2 * line) << "one line's height for two";
    EXPECT_LE(value->height(), 2 * line + 4) << "at most two lines";
    EXPECT_TRUE(QRect(QPoint(0, 0), grid->size()).contains(QRect(value->mapTo(grid, QPoint(0, 0)), value->size())));
    // Two lines as the label shows them, the second cut with an ellipsis where the text goes on.
    const QStringList shown = value->text().split('\n');
    ASSERT_EQ(shown.size(), 2) << value->text().toStdString();
    EXPECT_TRUE(subject.startsWith(shown[0])) << shown[0].toStdString();
    EXPECT_LE(value->fontMetrics().horizontalAdvance(shown[1]), value->contentsRect().width());
    // What is drawn: ink in the upper and in the lower line of the subject's place.
    const qreal dpr = value->devicePixelRatioF();
    EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
    const QImage img = value->grab().toImage();
    const auto inkIn = [&](int top, int bottom) {
        const QImage band = img.copy(0, int(top * dpr), img.width(), int((bottom - top) * dpr));
        return testshots::inkBox(band, img.pixel(img.width() - 1, img.height() - 1));
    };
    const QRect first = inkIn(0, line), second = inkIn(line, 2 * line);
    EXPECT_GT(first.width(), img.width() / 2) << "the first line drawn";
    EXPECT_GT(second.width(), img.width() / 4) << "the second line drawn";
    // Neither line is cut through: each line's letters stand within its own line's height, with
    // a blank row above the first, where a line cut by the top edge would leave ink.
    EXPECT_GE(first.height(), int(line * dpr / 2));
    EXPECT_GE(second.height(), int(line * dpr / 2));
    EXPECT_GT(first.top(), 0) << "the first line cut through at the top";
    EXPECT_LE(inkIn(0, value->height()).bottom(), int(2 * line * dpr)) << "no third line";
    EXPECT_TRUE(
        pop->grab().toImage().save(c.folder() + "/report_card_two_line_subject" + (dpr > 1 ? "@2x" : "") + ".png"));
}

// One word of 1500 characters in a tool result wraps inside the opened card's Log: the card
// keeps its width and what it draws stays inside it, at both pixel ratios.
TEST(ReportView, ALongWordInAToolResultWrapsInsideTheCard)
{
    testshots::rerunAt(2);
    CardRig c;
    const QString word = QString(1500, u'q');
    const QByteArray events
        = R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"t","name":"Bash","input":{"command":"cat token"}}]}})"
          "\n"
          R"({"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t","content":")"
          + word.toUtf8() + R"(","is_error":false}]}})" + "\n";
    c.rig.run(news, "20260101-080000",
              {{"status", "done"},
               {"kind", "report"},
               {"input.md", "Pull"},
               {"result.md", "Token\nread\n"},
               {"events.jsonl", events}});
    c.store->refresh();
    ReportView::Fields f = c.fields(c.run(news, "20260101-080000"));
    f.open = true;
    ReportView& card = c.show(std::move(f));
    auto* log = card.findChild<RunLog*>();
    ASSERT_TRUE(log);
    log->toggle()->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(log->entries(), 1);
    QLabel* result = log->result(0);
    EXPECT_LE(card.minimumSizeHint().width(), 620) << "the card does not need to grow";
    card.resize(620, card.heightForWidth(620) > 0 ? card.heightForWidth(620) : card.sizeHint().height());
    QCoreApplication::processEvents();
    const QRect inCard(result->mapTo(&card, QPoint(0, 0)), result->size());
    EXPECT_LE(inCard.right(), card.width()) << "the result lies inside the card";
    EXPECT_GT(result->height(), 3 * result->fontMetrics().lineSpacing()) << "wrapped onto lines";
    EXPECT_EQ(QString(result->text()).remove(QChar(0x200B)), word);
    // Drawn: ink across the result's width, none beyond the card's right edge.
    const qreal dpr = card.devicePixelRatioF();
    EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
    const QImage img = result->grab().toImage();
    const QRect ink = testshots::inkBox(img, img.pixel(img.width() - 1, img.height() - 1));
    EXPECT_GT(ink.width(), img.width() / 2);
    EXPECT_GT(ink.height(), int(3 * result->fontMetrics().lineSpacing() * dpr));
}

TEST(ReportView, FuelTextsFollowTheUnitSetting)
{
    CardRig c;
    ReportView::Fields f = c.fields(c.run(news, newsRun));
    f.open = true;
    c.show(f);
    QTest::mouseClick(c.find<QToolButton>("toYou"), Qt::LeftButton);
    auto detailsFuel = [&c] {
        auto* l = c.card->detailsPopover()->content()->findChild<QLabel*>("details_fuel");
        return l ? l->text() : QStringLiteral("(missing)");
    };
    struct Case {
        QString unit; // empty: unset
        QString footer, details;
    };
    const Case cases[] = {
        {"api", "fuel $0.50 at API prices", "$0.50 at API prices"},
        {"tokens", "fuel 120 tokens", "120 tokens"},
        {"", "fuel 120 tokens", "120 tokens"},
    };
    auto& defaults = platform::Desktop::current().standardDefaults();
    for (const Case& k : cases) {
        if (k.unit.isEmpty())
            defaults.remove(Fuel::unitKey);
        else
            defaults.set(Fuel::unitKey, k.unit);
        QCoreApplication::processEvents();
        EXPECT_EQ(c.text("runFuel"), k.footer) << k.unit.toStdString();
        EXPECT_EQ(detailsFuel(), k.details) << k.unit.toStdString();
    }
}

TEST(ReportView, RepliesAndForwardingGoWhereTheyShould)
{
    CardRig c;
    ReportView::Fields f = c.fields(c.run(news, newsRun));
    f.open = true;
    c.show(f);
    const QString report = QStringLiteral("# Today\n\n- A new model\n");

    const auto quick = c.card->findChildren<QPushButton*>("quickReply");
    ASSERT_EQ(quick.size(), 3);
    for (QPushButton* b : quick)
        QTest::mouseClick(b, Qt::LeftButton);
    QTest::mouseClick(c.find<QToolButton>("reply"), Qt::LeftButton);
    EXPECT_EQ(c.replies, (QStringList{"Go deeper on the top item", "Only what changed", "Turn this into tasks", ""}));

    // Without the chat-app bridge and the Telegram bridge only Copy is offered, and speech
    // gives no read-aloud button.
    EXPECT_EQ(c.forwardItems(), QStringList{"Copy"});
    EXPECT_EQ(c.find<QToolButton>("speak"), nullptr);
    c.forwardItem("Copy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), report);

    QStringList pasted, shared;
    QList<std::pair<QString, QString>> spoken;
    bool telegramOn = false;
    std::optional<QString> speaking;
    ReportOutlets::shared().paste.pasteIntoClaude = [&](const QString& t) { pasted.append(t); };
    ReportOutlets::shared().telegram.enabled = [&] { return telegramOn; };
    ReportOutlets::shared().telegram.share = [&](const QString& t) { shared.append(t); };
    ReportOutlets::shared().speech.speak = [&](const QString& id, const QString& t) {
        spoken.append({id, t});
        speaking = id;
    };
    ReportOutlets::shared().speech.stop = [&] { speaking.reset(); };
    ReportOutlets::shared().speech.speaking = [&] { return speaking; };
    QList<std::function<void()>> watchers;
    ReportOutlets::shared().speech.watch
        = [&](QObject*, std::function<void()> changed) { watchers.append(std::move(changed)); };
    c.card->update(f); // the installed services change what the card offers

    EXPECT_EQ(c.forwardItems(), (QStringList{"Paste into Claude", "Send to my phone (Telegram) (disabled)", "Copy"}));
    c.forwardItem("Paste into Claude")->trigger();
    EXPECT_EQ(pasted, QStringList{report});
    c.forwardItem("Send to my phone (Telegram)")->trigger();
    EXPECT_TRUE(shared.isEmpty()); // switched off
    telegramOn = true;
    EXPECT_EQ(c.forwardItems(), (QStringList{"Paste into Claude", "Send to my phone (Telegram)", "Copy"}));
    c.forwardItem("Send to my phone (Telegram)")->trigger();
    EXPECT_EQ(shared, QStringList{"Today\n\n" + report});

    auto* speak = c.find<QToolButton>("speak");
    ASSERT_NE(speak, nullptr);
    QTest::mouseClick(speak, Qt::LeftButton);
    EXPECT_EQ(spoken, (QList<std::pair<QString, QString>>{{newsRun, report}}));
    EXPECT_EQ(speak->text(), "Stop");
    QTest::mouseClick(speak, Qt::LeftButton);
    EXPECT_FALSE(speaking);
    EXPECT_EQ(speak->text(), "Read aloud");

    // The voice reaches the end of the report by itself: the card offers Read aloud again.
    QTest::mouseClick(speak, Qt::LeftButton);
    ASSERT_EQ(speak->text(), "Stop");
    ASSERT_FALSE(watchers.isEmpty());
    speaking.reset();
    for (const auto& w : std::as_const(watchers))
        w();
    EXPECT_EQ(speak->text(), "Read aloud");
}

TEST(ReportView, OpenSectionByStatusAndByWhoWroteTheRun)
{
    CardRig c;
    struct Case {
        const char* name;
        Files files;
        QString status;
        std::optional<QString> kind;
        bool body, replies, rating, fuel;
        QString notice; // the working or failed line, empty for none
    };
    const Case cases[] = {
        {"finished lone report",
         {{"result.md", "# R\nbody\n"}, {"meta.json", R"({"total_cost_usd": 0.1})"}},
         "done",
         "pull",
         true,
         true,
         true,
         true,
         {}},
        {"missing result: only steps and log", {}, "done", "pull", false, false, false, false, {}},
        {"empty result still a report", {{"result.md", ""}}, "done", "pull", true, true, true, false, {}},
        {"heartbeat", {{"result.md", "ok\n"}, {"heartbeat", ""}}, "done", "pull", true, false, false, false, {}},
        {"member's own card",
         {{"result.md", "ok\n"}, {"satellite", "scout"}},
         "done",
         "report",
         true,
         false,
         false,
         false,
         {}},
        {"working report",
         {},
         "working",
         "report",
         false,
         false,
         false,
         false,
         QStringLiteral("Writing the report\u2026 \u00b7 89:55")},
        {"working check",
         {},
         "working",
         "check",
         false,
         false,
         false,
         false,
         QStringLiteral("Checking\u2026 \u00b7 89:54")},
        {"working without kind",
         {},
         "working",
         std::nullopt,
         false,
         false,
         false,
         false,
         QStringLiteral("Pulling\u2026 \u00b7 89:53")},
        {"died", {{"stderr.txt", "boom\n"}}, "died", "pull", false, false, false, false, "This run failed"},
    };
    int n = 0;
    for (const Case& k : cases) {
        Files files = k.files;
        files.insert("status", k.status.toUtf8());
        files.insert("input.md", "Pull");
        if (k.kind)
            files.insert("kind", k.kind->toUtf8());
        const QString id = QStringLiteral("20260101-08%1").arg(n++, 4, 10, QChar(u'0'));
        c.rig.run(news, id, files);
        c.store->refresh();
        ReportView::Fields f = c.fields(c.run(news, id));
        f.open = true;
        c.show(f);
        EXPECT_EQ(c.find<MarkdownView>("reportBody") != nullptr, k.body) << k.name;
        EXPECT_EQ(c.find<QWidget>("reportReplies") != nullptr, k.replies) << k.name;
        EXPECT_EQ(c.find<QToolButton>("useful") != nullptr, k.rating) << k.name;
        EXPECT_EQ(c.find<QLabel>("runFuel") != nullptr, k.fuel) << k.name;
        EXPECT_EQ(c.find<QWidget>("reportFooter") != nullptr, k.body) << k.name;
        const QString notice = c.find<QLabel>("reportProgress") ? c.text("reportProgress")
                               : c.find<QLabel>("reportFailed") ? c.text("reportFailed")
                                                                : QString();
        EXPECT_EQ(notice, k.notice) << k.name;
    }
    // The failed run's error tail is shown under its notice.
    EXPECT_EQ(c.text("reportError"), "boom");
}

TEST(ReportView, ACollapsedRunWithoutAReportSaysWhatItDoesOrWhyItFailed)
{
    CardRig c;
    QDateTime now(QDate(2026, 1, 1), QTime(9, 0, 5));
    c.context.now = [&now] { return now; };
    c.rig.run(news, "20260101-090000", {{"status", "working"}, {"kind", "pull"}, {"input.md", "Pull"}});
    c.rig.run(
        news, "20260101-080000",
        {{"status", "died"}, {"kind", "pull"}, {"input.md", "Pull"}, {"stderr.txt", "warming up\nrate limited\n"}});
    c.store->refresh();

    // Working: the label and the time since the start, which moves on by itself.
    ReportView& working = c.show(c.fields(c.run(news, "20260101-090000")));
    EXPECT_TRUE(c.visible("reportSnippet"));
    EXPECT_EQ(c.text("reportSnippet"), QStringLiteral("Pulling\u2026 \u00b7 0:05"));
    now = now.addSecs(60);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return c.text("reportSnippet") == QStringLiteral("Pulling\u2026 \u00b7 1:05"); }, 5000))
        << c.text("reportSnippet").toStdString();
    (void)working;

    // Failed: the failure and its cause, in red, where a report's snippet would be.
    c.show(c.fields(c.run(news, "20260101-080000")));
    EXPECT_TRUE(c.visible("reportSnippet"));
    EXPECT_EQ(c.text("reportSnippet"), "This run failed: rate limited");
    const QColor shown = c.find<QLabel>("reportSnippet")->palette().color(QPalette::WindowText);
    EXPECT_EQ(shown, Palette::red().in(c.card->palette()));
    // Opened, the line gives way to the full failed part.
    c.clickHeader();
    EXPECT_FALSE(c.visible("reportSnippet"));
    EXPECT_EQ(c.text("reportFailed"), "This run failed");
}

// A mission's run that failed for want of claude says how to install it, collapsed and opened,
// as the chat's turn does, not only the engine's "claude not found".
TEST(ReportView, ARunThatFailedForWantOfClaudeGivesTheInstallLine)
{
    CardRig c;
    c.rig.run(news, "20260101-080000",
              {{"status", "died"},
               {"kind", "pull"},
               {"input.md", "Pull"},
               {"stderr.txt", "zephle: claude not found\n"},
               {"error_kind", "claude_missing\n"}});
    c.store->refresh();
    c.show(c.fields(c.run(news, "20260101-080000")));
    // Collapsed, the line is cut to the card's width.
    EXPECT_TRUE(c.text("reportSnippet").startsWith("This run failed: Claude Code, the claude agent, is not installed."))
        << c.text("reportSnippet").toStdString();
    c.clickHeader();
    EXPECT_EQ(c.text("reportFailed"), "This run failed");
    EXPECT_EQ(c.text("reportError"), Setup::claudeMissingHelp());
    EXPECT_TRUE(c.text("reportError").contains(Setup::claudeInstallCommand()));
}

TEST(ReportView, TeamBatchSectionSharesFuelAndKeepsWhatWasOpened)
{
    CardRig c;
    c.rig.run(news, "20260101-100000",
              {{"input.md", "Write"},
               {"status", "done"},
               {"kind", "report"},
               {"batch", "b1"},
               {"result.md", "# Team report\nline two\n"},
               {"meta.json", R"({"total_cost_usd": 0.5, "usage": {"output_tokens": 2000}})"}});
    c.rig.run(news, "20260101-095900",
              {{"input.md", "Pull"},
               {"status", "done"},
               {"kind", "pull"},
               {"batch", "b1"},
               {"satellite", "scout"},
               {"result.md", "# Scout found\n"},
               {"meta.json", R"({"total_cost_usd": 0.25, "usage": {"output_tokens": 1000}})"}});
    c.rig.run(news, "20260101-095800",
              {{"input.md", "Pull"}, {"status", "working"}, {"kind", "pull"}, {"batch", "b1"}});
    c.store->refresh();
    const ::Run lead = c.run(news, "20260101-100000");
    const QList<::Run> members{c.run(news, "20260101-095900"), c.run(news, "20260101-095800")};
    ReportView::Fields f = c.fields(lead, members, QStringLiteral("Lead"));
    f.open = true;
    f.memberColor = [](const QString& name) { return name == "scout" ? QColor(Qt::darkGreen) : QColor(Qt::gray); };
    c.show(f);

    EXPECT_EQ(c.text("batchTitle"), "From 2 agents: scout");
    auto* bar = c.find<FuelBar>("batchFuel");
    ASSERT_NE(bar, nullptr);
    QStringList ids;
    for (const auto& e : bar->layout().legend)
        ids.append(QString::number(e.part) + ":" + e.amount);
    EXPECT_EQ(ids, (QStringList{"0:2.0k", "1:1.0k", "2:0"}));
    QStringList names;
    for (QLabel* l : c.card->findChildren<QLabel*>("memberName"))
        names.append(l->text());
    EXPECT_EQ(names, (QStringList{"scout", "agent"}));
    EXPECT_EQ(c.text("memberFuel"), "fuel 1.0k tokens"); // only the member with a cost
    EXPECT_EQ(c.text("memberStatus"), "working");        // no report yet: its status word
    EXPECT_FALSE(c.visible("memberReport"));             // entries start collapsed
    EXPECT_FALSE(c.visible("memberName"));

    auto* group = c.find<QToolButton>("batchToggle");
    ASSERT_NE(group, nullptr);
    QTest::mouseClick(group, Qt::LeftButton);
    EXPECT_TRUE(c.visible("memberName"));
    QWidget* status = c.find<QWidget>("reportStatus");

    // A redraw with nothing new and a rating keep the section, so the group stays open.
    c.card->update(f);
    QTest::mouseClick(c.find<QToolButton>("useful"), Qt::LeftButton);
    f.run = c.run(news, "20260101-100000");
    c.card->update(f);
    EXPECT_EQ(c.find<QWidget>("reportStatus"), status);
    EXPECT_TRUE(c.visible("memberName"));

    const QString path = c.shot("report_card_open");
    EXPECT_GT(QFileInfo(path).size(), 0);
}

} // namespace

// Forward as the application wires it where the chat app is not the Claude app: the item names
// the app the user set, or says there is none; then the report waits on the clipboard and the
// notice says which setting names the chat app.
TEST(ReportView, ForwardNamesTheChatAppTheUserSetOrSaysNoneIsSet)
{
    CardRig c;
    PasteRig desk(R"({"pasteboard": {"string": "earlier clipboard"}, "permissions": {"accessibility": true},
        "apps": [{"template": "browser", "bundle": "org.xfce.mousepad", "name": "Mousepad", "pid": 4103},
                 {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
                  "front": true}]})");
    Paster paster(desk.deps, nullptr);
    PasteOutlets::install(ReportOutlets::shared(), [&paster]() -> Paster& { return paster; });
    ReportView::Fields f = c.fields(c.run(news, newsRun));
    f.open = true;
    c.show(f);
    c.card->update(f);
    EXPECT_FALSE(c.forwardItems().contains("Paste into Claude"));
    ASSERT_TRUE(c.forwardItems().contains("Paste into the chat app")) << c.forwardItems().join(", ").toStdString();
    c.forwardItem("Paste into the chat app")->trigger();
    desk.advance(3);
    ASSERT_EQ(desk.notices.size(), 1);
    EXPECT_TRUE(desk.notices[0].startsWith(ChatAppWords::noneSet())) << desk.notices[0].toStdString();
    EXPECT_EQ(desk.clipboard(), QStringLiteral("# Today\n\n- A new model\n"));

    desk.defaults->set(paste_settings::claudeApps.key, QStringList{"org.xfce.mousepad"});
    EXPECT_TRUE(c.forwardItems().contains("Paste into Mousepad")) << c.forwardItems().join(", ").toStdString();
    ReportOutlets::shared() = {};
}

TEST(ReportView, ForwardPasteIntoClaudeLandsInTheSimulatedClaudeBox)
{
    // The card's Forward over the paste route on a simulated desktop, a Claude app behind
    // Safari: the report reaches Claude's message box and the user's clipboard comes back. The
    // route here is the rig's, where the app's wiring hands the card the process's route.
    CardRig c;
    PasteRig desk(R"({"pasteboard": {"string": "earlier clipboard"},
        "apps": [{"template": "claude", "pid": 4101, "options": {"activation": 0.2, "landing": 0.05}},
                 {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102,
                  "front": true}]})");
    Paster paster(desk.deps, nullptr);
    PasteOutlets::install(ReportOutlets::shared(), [&paster]() -> Paster& { return paster; });
    ReportView::Fields f = c.fields(c.run(news, newsRun));
    f.open = true;
    c.show(f);
    c.card->update(f);
    ASSERT_TRUE(c.forwardItems().contains("Paste into Claude"));
    c.forwardItem("Paste into Claude")->trigger();
    desk.advance(3);
    const QString report = QStringLiteral("# Today\n\n- A new model\n");
    EXPECT_EQ(desk.boxText(4101), report);
    const QList<QJsonObject> landed = desk.effects(QStringLiteral("landed"));
    ASSERT_EQ(landed.size(), 1);
    EXPECT_EQ(landed[0].value(QStringLiteral("text")).toString(), report);
    EXPECT_EQ(desk.clipboard(), "earlier clipboard");
}

TEST(ReportView, TheProcessWiringLeavesNoRequiredSlotEmpty)
{
    // The app's wiring as the process entry installs it: an outlet it leaves empty (a card's
    // Telegram control that never shows) is named here, as the entry names it when it refuses
    // to start.
    OutletsGuard outlets;
    ASSERT_FALSE(wiring::emptySeams().isEmpty()); // the guard emptied the outlets
    wiring::installProcessWiring();
    EXPECT_EQ(wiring::emptySeams(), QStringList{});
}

TEST(ReportView, ForwardSendToMyPhoneReachesTheOwnersChatThroughTheAppsBridge)
{
    // The card's "Send to my phone (Telegram)" over the process's own bridge as the app wires it,
    // pointed at the tests' Bot API: disabled while the bridge is off, then the report's subject
    // and text in the owner's chat.
    CardRig c;
    wiring::installProcessWiring(); // the rig starts with empty outlets
    support::FakeBotApi api;
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    QTemporaryDir dir;
    const QString authority = dir.path() + "/authority.pem";
    QFile pem(authority);
    ASSERT_TRUE(pem.open(QIODevice::WriteOnly));
    pem.write(api.authority().toPem());
    pem.close();
    telegram_settings::apiBase.set(defaults, api.base());
    telegram_settings::apiAuthority.set(defaults, authority);
    telegram_settings::enabledSetting.set(defaults, false);
    telegram_settings::keepAwake.set(defaults, false);
    Features::shared().setSwitch(Feature::telegram, true);
    QDir().mkpath(Zephle::home());
    QFile t(Zephle::home() + "/telegram.json");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write(R"({"token":"4242:SECRET-card-token","owner":5,"chat":5})");
    t.close();
    QFile::setPermissions(t.fileName(), QFile::ReadOwner | QFile::WriteOwner);

    ReportView::Fields f = c.fields(c.run(news, newsRun));
    f.open = true;
    c.show(f);
    EXPECT_TRUE(c.forwardItems().contains("Send to my phone (Telegram) (disabled)"))
        << c.forwardItems().join(", ").toStdString();
    Telegram::shared().setEnabled(true);
    ASSERT_TRUE(c.forwardItems().contains("Send to my phone (Telegram)")) << c.forwardItems().join(", ").toStdString();
    c.forwardItem("Send to my phone (Telegram)")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !api.callsOf("sendMessage").isEmpty(); }, 30'000));
    const QJsonObject sent = api.callsOf("sendMessage").first().params();
    EXPECT_EQ(sent.value("chat_id").toInteger(), 5);
    // The subject, then the report as Telegram's plain text.
    EXPECT_EQ(sent.value("text").toString(), QString::fromUtf8("Today\n\nToday\n\n\u2022 A new model\n"));
    Telegram::shared().setEnabled(false);
}

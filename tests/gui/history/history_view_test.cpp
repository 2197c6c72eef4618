// The history window over a `~/.claude/projects` of three sessions and the real engine: the
// window, the sidebar's search, filters, grouping, pins and folders (with a drop), the find in
// a session, the turn detail with Copy and Pin, the picture grid, and what the rows and the
// thumbnails draw at pixel ratios 1 and 2.
#include "gui/history/history_view.h"
#include "base/foundation/clock.h"
#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/history/session_lines.h"
#include "base/history/thumb_cache.h"
#include "gui/history/find_bar.h"
#include "gui/history/history_window.h"
#include "gui/history/picture_grid.h"
#include "gui/history/sessions_sidebar.h"
#include "gui/history/sessions_toggle.h"
#include "gui/history/sidebar_delegate.h"
#include "gui/history/sidebar_list_model.h"
#include "gui/history/sidebar_list_view.h"
#include "gui/history/thumb.h"
#include "gui/history/turn_detail_view.h"
#include "gui/history/turn_list_column.h"
#include "gui/history/turn_list_model.h"
#include "platform/defaults.h"
#include "support/files.h"
#include "support/qt_printers.h"
#include "support/shots.h"
#include "support/test_paths.h"

#include "claude_projects.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

using namespace historytest;

namespace {

const QString shop = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString garden = QStringLiteral("22222222-2222-4222-8222-222222222222");
const QString notes = QStringLiteral("33333333-3333-4333-8333-333333333333");

struct HistoryRig {
    QTemporaryDir dir;
    ClaudeProjects projects{dir.filePath("claude")};
    platform::Defaults defaults{QStringLiteral("test"), dir.filePath("defaults.json")};
    QStringList log;
    std::optional<QString> answer;
    QStringList asked;
    QString copied;
    QStringList pasted;
    std::unique_ptr<HistoryModel> model;
    std::unique_ptr<HistoryView> view;

    // Noon today, so the sessions an hour and five hours old stay today at any hour of a run.
    foundation::ManualClock clock{QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch()};

    HistoryRig()
    {
        const QDateTime now = clock.now().toUTC();
        projects.session(shop, "/home/ann/shop", now.addSecs(-3600),
                         {{"The login page breaks on Safari", "A needle in the CSS.", QColor(220, 30, 30), 2},
                          {"Look at the cookie banner", "Nothing there.", std::nullopt, 0},
                          {"Is the NEEDLE still there?", "Gone.", std::nullopt, 1},
                          {
                              "Write a test",
                              "Done.",
                              std::nullopt,
                              0,
                          },
                          {"Ship it", "Shipped, the needle is out.", QColor(220, 30, 30), 0}},
                         "Fix the login page");
        projects.session(garden, "/home/ann/garden", now.addSecs(-5 * 3600),
                         {{"Plan the beds", "Beds planned.", QColor(30, 60, 220), 0},
                          {"Water schedule", "Every two days.", std::nullopt, 0}});
        projects.session(notes, "/home/ann/notes", now.addDays(-3), {{"Sort my notes", "Sorted.", std::nullopt, 0}});
    }

    HistoryModel::Deps deps()
    {
        HistoryModel::Deps d;
        d.engine = [] { return std::optional<QString>(support::engineRoot("/bin/zephle")); };
        const QString config = projects.config();
        const QString home = dir.filePath("home");
        d.environment = [config, home] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("CLAUDE_CONFIG_DIR", config);
            env.insert("ZEPHLE_HOME", home);
            return env;
        };
        d.dataFile = [home](const QString& name) { return home + "/" + name; };
        d.defaults = &defaults;
        d.clock = &clock;
        d.log = [this](const QString& line) { log << line; };
        return d;
    }

    void open()
    {
        model = std::make_unique<HistoryModel>(deps());
        HistoryView::Env env;
        env.ask = [this](const QString& message, const QString& name, const QString& button) {
            asked << message + "|" + name + "|" + button;
            return answer;
        };
        env.detail.copy = [this](const QString& text) { copied = text; };
        env.detail.paste = [this](const QString& text) { pasted << text; };
        view = std::make_unique<HistoryView>(*model, env);
        view->resize(HistoryView::defaultSize);
        view->show();
        model->load();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->loading() && model->turns().size() == 5; }, 30000))
            << log.join('\n').toStdString();
        settle();
    }
    QByteArray read(const QString& rel) const
    {
        QFile f(dir.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Runs the redraw the view queued for this turn of the event loop.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    SessionsSidebar& sidebar() const { return *view->sidebar(); }
    QList<SessionLine> rows() const { return sidebar().rows().rows(); }
    int rowOf(const QString& id) const { return sidebar().rows().indexOf(id); }
    int rowWhere(const std::function<bool(const SessionLine&)>& test) const
    {
        const QList<SessionLine> r = rows();
        for (int i = 0; i < r.size(); ++i)
            if (test(r[i]))
                return i;
        return -1;
    }
    QStringList headings() const
    {
        QStringList out;
        for (const SessionLine& r : rows())
            if (r.kind == SessionLine::Kind::section)
                out << r.text;
        return out;
    }
    // A drag that ends on line `row`, as the list's drop hands it to its item model.
    void drop(int row, const QString& text)
    {
        QMimeData data;
        data.setText(text);
        EXPECT_TRUE(sidebar().rows().canDropMimeData(&data, Qt::CopyAction, -1, -1, sidebar().rows().index(row)));
        sidebar().rows().dropMimeData(&data, Qt::CopyAction, -1, -1, sidebar().rows().index(row));
        settle();
    }
};

QAction* action(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == text)
            return a;
        if (a->menu())
            if (QAction* inner = action(a->menu(), text))
                return inner;
    }
    return nullptr;
}

QStringList titles(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? (a->text().isEmpty() ? QStringLiteral("-") : a->text())
                                 : a->text() + (a->isEnabled() ? "" : " (off)"));
    return out;
}

} // namespace

TEST(HistoryWindow, OneWindowAtItsSizeAndNoSmaller)
{
    HistoryWindow::toggle();
    QWidget* w = HistoryWindow::window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Claude History");
    // Its size and minimum, within what the screen leaves for it and its frame.
    const QSize room
        = QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(w->windowHandle()->frameMargins());
    EXPECT_EQ(w->size(), QSize(1080, 680).boundedTo(room));
    EXPECT_EQ(w->minimumSize(), QSize(900, 500).boundedTo(room));
    w->resize(400, 300);
    EXPECT_GE(w->width(), std::min(900, room.width()));
    EXPECT_GE(w->height(), std::min(500, room.height()));
    auto* view = w->findChild<HistoryView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->splitter()->count(), 3);
    w->close();
    // Kept when closed: the next opening shows the same window and model.
    HistoryWindow::toggle();
    EXPECT_EQ(HistoryWindow::window(), w);
    EXPECT_EQ(w->findChild<HistoryView*>(), view);
    w->close();
}

TEST(HistoryView, SidebarSearchFiltersAndGroups)
{
    HistoryRig rig;
    rig.open();
    EXPECT_TRUE(rig.view->sidebar()->isVisible());
    EXPECT_TRUE(rig.view->middle()->isVisible());
    EXPECT_TRUE(rig.view->detail()->isVisible());
    ASSERT_TRUE(rig.model->selected());
    EXPECT_EQ(rig.model->selected()->id, shop); // the newest
    EXPECT_EQ(rig.model->selected()->shownName(), "Fix the login page");
    EXPECT_EQ(rig.model->sidebarTag(), shop);
    EXPECT_EQ(rig.sidebar().list()->currentIndex().row(), rig.rowOf(shop));
    EXPECT_EQ(rig.headings(), (QStringList{"Today", "Previous 7 days"}));

    // Typing in the search narrows the list at every keystroke.
    QTest::keyClicks(rig.sidebar().searchField(), "beds");
    rig.settle();
    EXPECT_EQ(rig.model->filters().search, "beds");
    EXPECT_GE(rig.rowOf(garden), 0);
    EXPECT_EQ(rig.rowOf(shop), -1);
    EXPECT_EQ(rig.rowOf(notes), -1);
    rig.sidebar().searchField()->clear();
    rig.settle();
    EXPECT_GE(rig.rowOf(notes), 0);

    // The filter menu: its items, a status that fills the button, a grouping by project folder
    // that leaves it plain, and "Clear filters" that keeps the search.
    std::unique_ptr<QMenu> menu(rig.sidebar().filterMenu());
    EXPECT_EQ(titles(menu.get()), (QStringList{"Status", "Active", "Archived", "All", "-", "Group by", "Sort by",
                                               "Not in the Claude app", "-", "Clear filters"}));
    action(menu.get(), "Folder")->trigger();
    rig.settle();
    EXPECT_EQ(rig.model->filters().groupBy, "project");
    EXPECT_EQ(rig.headings(), (QStringList{"shop", "garden", "notes"})); // newest first
    EXPECT_FALSE(rig.sidebar().filterButton()->property("filled").toBool());
    menu.reset(rig.sidebar().filterMenu());
    action(menu.get(), "All")->trigger();
    rig.settle();
    EXPECT_TRUE(rig.sidebar().filterButton()->property("filled").toBool());
    rig.model->setSearch("login");
    menu.reset(rig.sidebar().filterMenu());
    action(menu.get(), "Clear filters")->trigger();
    rig.settle();
    EXPECT_EQ(rig.model->filters().status, "active");
    EXPECT_EQ(rig.model->filters().groupBy, "app");
    EXPECT_EQ(rig.sidebar().searchField()->text(), "login");
    EXPECT_FALSE(rig.sidebar().filterButton()->property("filled").toBool());
    rig.model->setSearch({});
    rig.settle();

    // Selecting another row loads that session's turns.
    rig.sidebar().list()->setCurrentIndex(rig.sidebar().rows().index(rig.rowOf(garden)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.model->turns().size() == 2; }, 20000));
    EXPECT_EQ(rig.model->selected()->id, garden);
    EXPECT_EQ(rig.view->middle()->title()->text(), "Plan the beds");

    // The sessions toggle hides and shows the column; its help follows.
    EXPECT_EQ(rig.view->toggle()->toolTip(), "Hide the sessions (Ctrl+Super+S)");
    rig.view->toggle()->click();
    rig.settle();
    EXPECT_FALSE(rig.view->sidebar()->isVisible());
    EXPECT_EQ(rig.view->toggle()->toolTip(), "Show the sessions (Ctrl+Super+S)");
    rig.view->toggle()->click();
    rig.settle();
    EXPECT_TRUE(rig.view->sidebar()->isVisible());
}

// A switch repaints the two lines whose selection moved and the lines whose "… ago" reads
// otherwise by now, with the new words; a line that would draw the same is left as it is.
TEST(HistoryView, ASwitchRepaintsOnlyTheLinesThatWouldDrawOtherwise)
{
    HistoryRig rig;
    rig.open();
    SidebarDelegate& lines = rig.sidebar().delegate();
    const auto drawnNow = [&](const QString& id) {
        const int row = rig.rowOf(id);
        const SessionLine* line = rig.sidebar().rows().row(row);
        return line && lines.drawn(row).times > 0 && lines.drawn(row).varying == lines.varying(*line);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return drawnNow(shop) && drawnNow(garden) && drawnNow(notes); }, 10000));
    const auto detail
        = [&](const QString& id) { return lines.drawn(rig.rowOf(id)).varying.section(QLatin1Char('\n'), 0, 0); };
    const auto session = [&](const QString& id) { return *rig.sidebar().rows().row(rig.rowOf(id))->session; };
    EXPECT_EQ(detail(shop), HistoryRowText::sessionDetail(session(shop), rig.clock.now()));
    EXPECT_TRUE(detail(notes).endsWith("3 days ago")) << detail(notes).toStdString();
    const QString notesBefore = detail(notes);
    QString shopBefore = detail(shop), gardenBefore = detail(garden);

    for (int round = 0; round < 2; ++round) {
        // An hour on, the two sessions of today read otherwise, the one of three days ago does not.
        rig.clock.advance(3600 * 1000);
        const int notesTimes = lines.drawn(rig.rowOf(notes)).times;
        const QString to = round == 0 ? garden : shop;
        rig.model->selectSidebar(to);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return rig.model->selected() && rig.model->selected()->id == to && !rig.model->loading()
                       && rig.model->turns().size() == (to == garden ? 2 : 5) && drawnNow(shop) && drawnNow(garden);
            },
            20000))
            << rig.log.join('\n').toStdString();
        EXPECT_EQ(rig.view->middle()->title()->text(), to == garden ? "Plan the beds" : "Fix the login page");
        EXPECT_EQ(rig.sidebar().list()->currentIndex().row(), rig.rowOf(to));
        for (const QString& id : {shop, garden})
            EXPECT_EQ(detail(id), HistoryRowText::sessionDetail(session(id), rig.clock.now()));
        EXPECT_NE(detail(shop), shopBefore);
        EXPECT_NE(detail(garden), gardenBefore);
        shopBefore = detail(shop);
        gardenBefore = detail(garden);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(detail(notes), notesBefore);
        EXPECT_EQ(lines.drawn(rig.rowOf(notes)).times, notesTimes) << "a line that reads the same is not drawn again";
    }
}

TEST(HistoryView, ASessionOfTwoTranscriptsAForkAndASideTaskAsTheEngineTellsThem)
{
    HistoryRig rig;
    const QDateTime now = rig.clock.now().toUTC();
    // The notes session resumed into a new file, the garden's beginning copied into a fork, and
    // a task the shop's session handed to another.
    const QString notesOn = QStringLiteral("44444444-4444-4444-8444-444444444444");
    const QString gardenFork = QStringLiteral("55555555-5555-4555-8555-555555555555");
    const QString task = QStringLiteral("agent-a0b1c2d3");
    const QString resumed
        = rig.projects.session(notesOn, "/home/ann/notes", now.addSecs(-2 * 3600), {{"Tag them", "Tagged."}}, {},
                               {.parent = ClaudeProjects::lastRecord(notes, 1)});
    rig.projects.session(gardenFork, "/home/ann/garden", now.addSecs(-5 * 3600 + 30),
                         {{"Plan the beds", "Beds planned."}, {"Raised beds instead", "Raised."}}, {}, {.ids = garden});
    rig.projects.session(task, "/home/ann/shop", now.addSecs(-3 * 3600),
                         {{"Find every use of the login form", "Three files use it."}}, {},
                         {.sideTask = true, .folder = shop + "/subagents"});
    rig.open();
    const auto session = [&](const QString& id) -> HistorySession {
        const int row = rig.rowOf(id);
        return row >= 0 && rig.rows()[row].session ? *rig.rows()[row].session : HistorySession();
    };
    const QString status = rig.model->filters().status;

    // One row for the two files of the notes, under the newer one.
    EXPECT_EQ(rig.rowOf(notes), -1);
    // The age after the counts follows the calendar, which the hour of the run moves.
    const QString notesLine = HistoryRowText::sessionDetail(session(notesOn), now);
    EXPECT_TRUE(notesLine.startsWith("notes · 2 prompts · ")) << notesLine.toStdString();
    EXPECT_EQ(HistoryRowText::sessionPills(session(gardenFork), status), QStringList{"fork"});
    EXPECT_EQ(HistoryRowText::sessionPills(session(garden), status), QStringList());
    const QString taskLine = HistoryRowText::sessionDetail(session(task), now);
    EXPECT_TRUE(taskLine.startsWith("shop · started by Claude · ")) << taskLine.toStdString();

    // The notes' turns come from both files, newest first.
    rig.sidebar().list()->setCurrentIndex(rig.sidebar().rows().index(rig.rowOf(notesOn)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.model->turns().size() == 2; }, 20000)) << rig.model->turns().size();
    EXPECT_EQ(rig.model->selected()->path, resumed);
    EXPECT_EQ(rig.model->turns()[0].prompt, QString("Tag them"));
    EXPECT_EQ(rig.model->turns()[1].prompt, QString("Sort my notes"));
    // The side task's prompt was Claude's.
    rig.sidebar().list()->setCurrentIndex(rig.sidebar().rows().index(rig.rowOf(task)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.model->turns().size() == 1; }, 20000)) << rig.model->turns().size();
    EXPECT_EQ(HistoryRowText::turnPrompt(rig.model->turns()[0]),
              QString("Started by Claude: Find every use of the login form"));
}

TEST(HistoryView, TranscriptsOfEachClaudeCodeVersionShowTheirOwnTitlesAndNoHelperFiles)
{
    HistoryRig rig;
    // The transcripts of 1.0.x, 2.0.x and 2.1.x beside the rig's own (see the fixture's README).
    support::copyTree(support::fixture("/transcripts/versions"), rig.projects.config() + "/projects");
    rig.open();
    const struct {
        const char* id;
        const char* name;
    } shown[] = {
        {"1a000000-0000-4000-8000-00000000000a", "Coupon field at checkout"},
        {"1b000000-0000-4000-8000-00000000000b", "Why is the cart slow?"},
        {"2c000000-0000-4000-8000-00000000000c", "Launch post draft"},
        {"2d000000-0000-4000-8000-00000000000d", "RSS feed repair"},
        {"3a000000-0000-4000-8000-00000000000a", "Raised beds layout"},
        {"3b000000-0000-4000-8000-00000000000b", "Spring seed order"},
        {"agent-3a4b5c6d", "Find every place the RSS feed is built and list the files."},
    };
    for (const auto& s : shown) {
        const int row = rig.rowOf(s.id);
        ASSERT_GE(row, 0) << s.id;
        EXPECT_EQ(rig.sidebar().rows().index(row).data(Qt::DisplayRole).toString(), s.name) << s.id;
    }
    for (const char* helper :
         {"agent-5e6f7a8b", "agent-9c0d1e2f", "agent-acompact-7f8e9d", "2f000000-0000-4000-8000-00000000000f"})
        EXPECT_EQ(rig.rowOf(helper), -1) << helper;
    int copies = 0;
    for (const SessionLine& line : rig.rows())
        copies += line.session && line.session->id == "3b000000-0000-4000-8000-00000000000b";
    EXPECT_EQ(copies, 1);

    // The background task's notice is no turn of its own.
    const auto pick = [&](const char* id, qsizetype turns) {
        rig.sidebar().list()->setCurrentIndex(rig.sidebar().rows().index(rig.rowOf(id)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.model->turns().size() == turns; }, 20000))
            << rig.model->turns().size();
        rig.settle();
    };
    pick("3a000000-0000-4000-8000-00000000000a", 2);
    for (const HistoryTurn& t : rig.model->turns())
        EXPECT_FALSE(t.prompt.contains("task-notification")) << t.prompt.toStdString();
    EXPECT_EQ(rig.model->turns().last().tools, 2);

    // An answer 2.0.74 recorded as 3 tokens: the count stays, and a line says it is short.
    pick("2d000000-0000-4000-8000-00000000000d", 1);
    TurnDetailView* detail = rig.view->detail();
    EXPECT_EQ(detail->findChild<QLabel*>("countLine")->text(), "1 tool calls · 33 tokens out · 9k in");
    QLabel* note = detail->findChild<QLabel*>("shortOut");
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), "Recorded as 3 tokens out for 7899 characters of answer: Claude Code wrote down far "
                            "fewer than it produced.");
    // Drawn, in its warning colour.
    const QImage ink = note->grab().toImage();
    int warm = 0;
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x) {
            const QColor c(ink.pixel(x, y));
            warm += c.red() > c.blue() + 60 && c.green() > c.blue();
        }
    EXPECT_GT(warm, 20);
    EXPECT_TRUE(
        rig.view->grab().save(testshots::folder(QDir::tempPath() + "/zephle-history-shots") + "/history-versions.png"));
    pick("2c000000-0000-4000-8000-00000000000c", 1);
    EXPECT_FALSE(rig.view->detail()->findChild<QLabel*>("shortOut"));
}

TEST(HistoryView, ACustomTitleWithLineBreaksShowsOnItsRowsOneLine)
{
    HistoryRig rig;
    // The engine cuts a prompt's title to its first line but keeps a custom title whole.
    const QString plans = QStringLiteral("66666666-6666-4666-8666-666666666666");
    rig.projects.session(plans, "/home/ann/plans", rig.clock.now().toUTC().addDays(-2),
                         {{"Draft the plan", "Drafted."}}, "Plan the\nlaunch\tweek");
    rig.open();
    const int row = rig.rowOf(plans);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(rig.rows()[row].session);
    ASSERT_EQ(rig.rows()[row].session->shownName(), "Plan the\nlaunch\tweek");
    const QModelIndex index = rig.sidebar().rows().index(row);
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), "Plan the launch week");
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString(), "Plan the launch week");
}

TEST(HistoryView, PinsFoldersAndDrops)
{
    HistoryRig rig;
    rig.open();
    // A session row's menu, with no folders yet.
    std::unique_ptr<QMenu> menu(rig.sidebar().contextMenu(rig.rowOf(garden)));
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu.get()), (QStringList{"Pin session", "Move to Folder", "-", "Open in Claude"}));
    EXPECT_EQ(titles(action(menu.get(), "Move to Folder")->menu()), (QStringList{"New Folder…"}));
    action(menu.get(), "Pin session")->trigger();
    rig.settle();
    EXPECT_EQ(rig.headings().value(0), "Pinned");
    const int pinnedRow = rig.rowOf(garden);
    ASSERT_GE(pinnedRow, 0);
    EXPECT_TRUE(rig.rows()[pinnedRow].pinned);
    EXPECT_TRUE(rig.read("home/history/pins.json").contains(garden.toUtf8()));

    // The new-folder button asks for a name; a blank answer makes nothing.
    rig.answer.reset();
    rig.sidebar().newFolderButton()->click();
    EXPECT_EQ(rig.asked.value(0), "New Folder|New Folder|Create");
    EXPECT_TRUE(rig.model->folders().isEmpty());
    rig.answer = "Work";
    rig.sidebar().newFolderButton()->click();
    rig.settle();
    ASSERT_EQ(rig.model->folders().size(), 1);
    const int placeholder = rig.rowWhere([](const SessionLine& r) { return r.kind == SessionLine::Kind::placeholder; });
    ASSERT_GE(placeholder, 0);
    EXPECT_EQ(rig.rows()[placeholder].text, "Drag sessions here");
    EXPECT_FALSE(rig.sidebar().rows().flags(rig.sidebar().rows().index(placeholder)) & Qt::ItemIsSelectable);

    // A dragged session dropped on the placeholder is filed there; a dropped text that names no
    // session files nothing.
    rig.drop(placeholder, notes);
    EXPECT_EQ(rig.model->inFolder().value(notes), rig.model->folders()[0].id);
    const int filed = rig.rowOf(notes);
    ASSERT_GE(filed, 0);
    EXPECT_TRUE(rig.rows()[filed].folder);
    const int header = rig.rowWhere([](const SessionLine& r) { return r.kind == SessionLine::Kind::folder; });
    rig.drop(header, "$(touch /tmp/owned)");
    EXPECT_EQ(rig.model->inFolder().size(), 1);
    EXPECT_FALSE(rig.read("home/history/folders.json").contains("owned"));

    // The filed session's menu names its folder, disabled, and offers to take it out; dropped on
    // a group heading it leaves the folder too.
    menu.reset(rig.sidebar().contextMenu(rig.rowOf(notes)));
    EXPECT_EQ(titles(action(menu.get(), "Move to Folder")->menu()), (QStringList{"Work (off)", "-", "New Folder…"}));
    ASSERT_TRUE(action(menu.get(), "Remove from Folder"));
    const int today = rig.rowWhere([](const SessionLine& r) { return r.groupHeading; });
    rig.drop(today, notes);
    EXPECT_TRUE(rig.model->inFolder().isEmpty());

    // The folder header: lit while a drag hovers over it, folded by a click, and its menu.
    auto* list = static_cast<SidebarListView*>(rig.sidebar().list());
    list->doItemsLayout();
    const QPoint at = list->visualRect(rig.sidebar().rows().index(header)).center();
    list->hover(header);
    EXPECT_EQ(rig.model->dropTarget(), rig.model->folders()[0].id);
    list->hover(-1);
    EXPECT_FALSE(rig.model->dropTarget());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    rig.settle();
    EXPECT_TRUE(rig.model->collapsed().contains(rig.model->folders()[0].id));
    menu.reset(rig.sidebar().contextMenu(header));
    EXPECT_EQ(titles(menu.get()), (QStringList{"Rename Folder", "Delete Folder", "-", "New Folder"}));
    rig.answer = "  Jobs ";
    action(menu.get(), "Rename Folder")->trigger();
    EXPECT_EQ(rig.model->folders()[0].name, "  Jobs "); // the prompt is the one that trims
    action(menu.get(), "Delete Folder")->trigger();
    EXPECT_TRUE(rig.model->folders().isEmpty());
}

TEST(HistoryView, FindInASessionAndTheDetail)
{
    HistoryRig rig;
    rig.open();
    FindBar* bar = rig.view->middle()->findBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->counter()->isVisible());
    EXPECT_FALSE(bar->next()->isVisible());
    QTest::keyClicks(bar->field(), "needle");
    rig.settle();
    EXPECT_EQ(bar->counter()->text(), "1 of 3");
    EXPECT_TRUE(bar->counter()->isVisible());
    // Newest first: the last turn's answer holds the word, then the third turn's prompt in
    // capitals, then the first turn's answer.
    EXPECT_EQ(rig.model->turn()->prompt, "Ship it");
    const QModelIndexList picked = rig.view->middle()->turnList()->selectionModel()->selectedIndexes();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(rig.view->middle()->turnRows().row(picked[0].row())->turn->prompt, "Ship it");
    bar->next()->click();
    rig.settle();
    EXPECT_EQ(bar->counter()->text(), "2 of 3");
    EXPECT_EQ(rig.model->turn()->prompt, "Is the NEEDLE still there?");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    rig.settle();
    EXPECT_EQ(bar->counter()->text(), "3 of 3");
    bar->next()->click();
    rig.settle();
    EXPECT_EQ(bar->counter()->text(), "1 of 3");
    bar->previous()->click();
    rig.settle();
    EXPECT_EQ(bar->counter()->text(), "3 of 3");
    EXPECT_EQ(rig.model->turn()->prompt, "The login page breaks on Safari");

    // The detail of that turn: who, the pictures, the counts, Copy puts the prompt on the
    // clipboard, Pin turns into Pinned.
    TurnDetailView* detail = rig.view->detail();
    EXPECT_EQ(detail->findChild<QLabel*>("author")->text(), "You");
    EXPECT_EQ(detail->findChild<QLabel*>("countLine")->text(), "2 tool calls · 2k tokens out · 2k in");
    EXPECT_EQ(detail->findChildren<Thumb*>().size(), 1);
    detail->copyButton()->click();
    EXPECT_EQ(rig.copied, "The login page breaks on Safari");
    detail->pinButton()->click();
    rig.settle();
    EXPECT_EQ(detail->pinButton()->text(), "Pinned");
    // The pinned turn now stands twice in the list; the find keeps its row in the list of all.
    EXPECT_GE(rig.view->middle()->turnRows().indexOf("pin:" + rig.model->turn()->id()), 0);

    // A word no turn holds: "None", both steps off, the turn stays.
    bar->field()->setText("zebra");
    rig.settle();
    EXPECT_EQ(bar->counter()->text(), "None");
    EXPECT_FALSE(bar->next()->isEnabled());
    EXPECT_FALSE(bar->previous()->isEnabled());
    EXPECT_EQ(rig.model->turn()->prompt, "The login page breaks on Safari");
    bar->clear()->click();
    rig.settle();
    EXPECT_EQ(bar->field()->text(), "");
    EXPECT_FALSE(bar->counter()->isVisible());
    EXPECT_EQ(rig.model->findIndex(), -1);

    // The pinned answers: the sidebar row, the list, the detail with Paste into Claude.
    const int answers = rig.rowWhere([](const SessionLine& r) { return r.kind == SessionLine::Kind::pinnedAnswers; });
    ASSERT_GE(answers, 0);
    EXPECT_EQ(rig.rows()[answers].text, "1 from all sessions");
    rig.sidebar().list()->setCurrentIndex(rig.sidebar().rows().index(answers));
    rig.settle();
    EXPECT_EQ(rig.view->middle()->shows(), TurnListColumn::Shows::pinnedAnswers);
    EXPECT_EQ(rig.view->middle()->pinnedList()->count(), 1);
    ASSERT_TRUE(detail->pasteButton());
    detail->pasteButton()->click();
    EXPECT_EQ(rig.pasted, (QStringList{"A needle in the CSS."}));
    detail->unpinButton()->click();
    rig.settle();
    EXPECT_EQ(detail->emptyText(), "Pin a prompt from any session (right-click it, or the pin button).");
}

TEST(HistoryView, PictureGridAndOpeningOnlyPictures)
{
    HistoryRig rig;
    rig.open();
    TurnListColumn* middle = rig.view->middle();
    EXPECT_EQ(middle->imagesTab()->text(), "Images · 2");
    EXPECT_EQ(middle->turnsTab()->text(), "Turns · 5");
    middle->imagesTab()->click();
    rig.settle();
    EXPECT_EQ(middle->shows(), TurnListColumn::Shows::pictures);
    PictureGrid* grid = middle->grid();
    ASSERT_EQ(grid->paths().size(), 2);
    for (const QString& path : grid->paths())
        EXPECT_TRUE(path.startsWith(rig.dir.filePath("home/cache/session-images/"))) << path.toStdString();
    grid->pick(1);
    EXPECT_EQ(rig.model->pickedImage(), grid->paths()[1]);
    rig.settle();
    EXPECT_EQ(rig.model->turn()->prompt, "The login page breaks on Safari");
    EXPECT_EQ(rig.model->tab(), 1);

    // A double click opens a picture, and never a file that is not one, whatever its name.
    QStringList opened;
    grid->setOpen([&](const QString& path) {
        opened << path;
        return true;
    });
    EXPECT_TRUE(grid->openCell(0));
    const QString script = rig.dir.filePath("home/cache/session-images/" + shop + "/1.png");
    QFile::remove(script);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\ntouch /tmp/owned\n");
    f.close();
    const int scriptCell = int(grid->paths().indexOf(script));
    ASSERT_GE(scriptCell, 0);
    EXPECT_FALSE(grid->openCell(scriptCell));
    EXPECT_EQ(opened, (QStringList{grid->paths()[0]}));
    Thumb thumb(script, 160);
    thumb.setOpen([&](const QString& path) {
        opened << path;
        return true;
    });
    EXPECT_FALSE(thumb.openFile());
    EXPECT_EQ(opened.size(), 1);
    // A left press tells whoever listens; another button does not.
    int taps = 0;
    QObject::connect(&thumb, &Thumb::tapped, [&taps] { ++taps; });
    QTest::mousePress(&thumb, Qt::RightButton);
    QTest::mousePress(&thumb, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(HistoryView, AThumbnailTheCacheLetGoIsAskedForAgainWhenShown)
{
    HistoryRig rig;
    rig.open();
    rig.view->middle()->imagesTab()->click();
    rig.settle();
    PictureGrid* grid = rig.view->middle()->grid();
    ASSERT_EQ(grid->paths().size(), 2);
    const int px = Thumb::pixels(PictureGrid::cell);
    // A cache with room for the grid's two pictures, and copies of them to crowd them out.
    qint64 room = 0;
    QStringList copies;
    for (const QString& path : grid->paths()) {
        const std::optional<QImage> image = ThumbCache::decode(path, px);
        ASSERT_TRUE(image);
        room += image->sizeInBytes() + 1024;
        copies << rig.dir.filePath(QStringLiteral("copy-%1.png").arg(copies.size()));
        ASSERT_TRUE(QFile::copy(path, copies.last()));
    }
    ThumbCache cache(room);
    grid->setCache(cache);
    grid->viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.decodes() == 2; }, 10000));
    // The grid has drawn both pictures; then the copies crowd them out of the cache.
    rig.settle();
    QObject context;
    int crowded = 0;
    for (const QString& copy : copies)
        cache.request(copy, px, &context, [&](const std::optional<QImage>&) { ++crowded; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return crowded == 2; }, 10000));
    ASSERT_EQ(cache.decodes(), 4);
    for (const QString& path : grid->paths())
        ASSERT_FALSE(cache.cached(path, px)) << path.toStdString();

    grid->viewport()->repaint();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.decodes() == 6; }, 10000)) << cache.decodes();
    rig.settle();
    for (const QString& path : grid->paths())
        EXPECT_TRUE(cache.cached(path, px)) << path.toStdString();
}

TEST(HistoryViewPixels, RowsAndThumbnailsAtBothRatios)
{
    testshots::rerunAt(2);
    HistoryRig rig;
    rig.open();
    rig.model->togglePin(*rig.model->selected());
    rig.settle();
    QListView* list = rig.sidebar().list();
    const qreal dpr = list->devicePixelRatioF();
    EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
    const QImage grab = list->viewport()->grab().toImage();
    ASSERT_EQ(grab.width(), int(std::lround(list->viewport()->width() * dpr)));

    auto pixel = [&](const QPoint& p) { return QColor(grab.pixel(int(p.x() * dpr), int(p.y() * dpr))); };
    const QRect pinned = list->visualRect(rig.sidebar().rows().index(rig.rowOf(shop)));
    const QRect plain = list->visualRect(rig.sidebar().rows().index(rig.rowOf(notes)));
    ASSERT_TRUE(pinned.isValid() && plain.isValid());
    // The tile of a session the Claude app knows: indigo, with the white symbol on it.
    const QRect tile = SidebarDelegate::tileRect(plain);
    const QColor ground = pixel(tile.topLeft() + QPoint(3, tile.height() / 2));
    EXPECT_GT(ground.blue(), ground.red() + 40) << ground.name().toStdString();
    int white = 0;
    for (int y = tile.top(); y <= tile.bottom(); ++y)
        for (int x = tile.left(); x <= tile.right(); ++x)
            white += pixel({x, y}).lightness() > 230;
    EXPECT_GT(white, 4);
    // The pin mark: red ink at the right end of the pinned row only.
    auto redInk = [&](const QRect& row) {
        int red = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.right() - 24; x <= row.right(); ++x) {
                const QColor c = pixel({x, y});
                red += c.red() > 180 && c.green() < 120 && c.blue() < 120;
            }
        return red;
    };
    EXPECT_GT(redInk(pinned), 0);
    EXPECT_EQ(redInk(plain), 0);
    // The name is drawn inside the row, right of the tile.
    const QRect text(tile.right() + 8, plain.top(), plain.width() - tile.right() - 40, plain.height());
    const QImage rowPart = grab.copy(QRect(text.topLeft() * dpr, text.size() * dpr));
    EXPECT_FALSE(testshots::inkBox(rowPart, rowPart.pixel(rowPart.width() - 1, 0)).isEmpty());

    // A thumbnail in the grid: the picture's red fills the cell once decoded.
    rig.view->middle()->imagesTab()->click();
    rig.settle();
    PictureGrid* grid = rig.view->middle()->grid();
    ASSERT_EQ(grid->paths().size(), 2);
    const int px = Thumb::pixels(PictureGrid::cell);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ThumbCache::shared().cached(grid->paths()[0], px).has_value(); }, 10000));
    rig.settle();
    const QImage cells = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(0, 0));
    const QPoint mid = cell.center() * grid->devicePixelRatioF();
    const QColor inside(cells.pixel(mid));
    EXPECT_GT(inside.red(), 180) << inside.name().toStdString();
    EXPECT_LT(inside.blue(), 90) << inside.name().toStdString();

    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-history-shots");
    const QString suffix = dpr > 1 ? "@2x" : "";
    rig.view->middle()->turnsTab()->click();
    rig.settle();
    EXPECT_TRUE(rig.view->grab().save(shots + "/history-turns" + suffix + ".png"));
    rig.view->middle()->imagesTab()->click();
    rig.settle();
    EXPECT_TRUE(rig.view->grab().save(shots + "/history-images" + suffix + ".png"));
}

// The pinned answer's header at the window's opening size: "Paste into Claude" and "Unpin" lie
// whole inside the detail column, as the screen shows it, and the session's name gives way.
TEST(HistoryViewPixels, ThePinnedAnswersButtonsLieInsideTheWindowAtItsOpeningSize)
{
    testshots::rerunAt(2);
    HistoryRig rig;
    rig.open();
    ASSERT_EQ(rig.view->size(), HistoryView::defaultSize);
    if (!rig.model->turn())
        rig.model->setTurn(rig.model->turns().first());
    rig.model->togglePin(*rig.model->turn());
    rig.settle();
    const int answers = rig.rowWhere([](const SessionLine& r) { return r.kind == SessionLine::Kind::pinnedAnswers; });
    ASSERT_GE(answers, 0);
    rig.sidebar().list()->setCurrentIndex(rig.sidebar().rows().index(answers));
    rig.settle();
    TurnDetailView* detail = rig.view->detail();
    ASSERT_TRUE(detail->unpinButton() && detail->pasteButton());
    QCoreApplication::processEvents();
    auto* scroll = rig.view->findChild<QWidget*>("detailScroll");
    ASSERT_TRUE(scroll);
    const qreal dpr = rig.view->devicePixelRatioF();
    EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
    const QImage shot = rig.view->grab().toImage();
    const QRect column(scroll->mapTo(rig.view.get(), QPoint(0, 0)), scroll->size());
    for (QToolButton* b : {detail->pasteButton(), detail->unpinButton()}) {
        SCOPED_TRACE(b->text().toStdString());
        const QRect at(b->mapTo(rig.view.get(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(column.contains(at)) << "button " << at.x() << "," << at.y() << " " << at.width() << "x"
                                         << at.height() << " in the column " << column.x() << "+" << column.width();
        EXPECT_GE(b->width(), b->sizeHint().width()) << "not cut";
        // Its words are drawn there: ink inside the button's place on the window's picture.
        const QRect px(at.topLeft() * dpr, at.size() * dpr);
        ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(px));
        const QImage part = shot.copy(px);
        const QRect ink = testshots::inkBox(part, part.pixel(1, 1));
        EXPECT_GT(ink.width(), part.width() / 3) << "its label drawn";
    }
    // The session's name is cut to the room that is left, whole in its tooltip.
    auto* from = detail->findChild<QLabel*>("pinnedFrom");
    ASSERT_TRUE(from);
    EXPECT_TRUE(column.contains(QRect(from->mapTo(rig.view.get(), QPoint(0, 0)), from->size())));
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-history-shots");
    shot.save(shots + "/history-pinned" + (dpr > 1 ? "@2x" : "") + ".png");
}

TEST(HistoryView, WithNoSessionsTheEmptyColumnSaysWhatWouldBeThereAndWhereItComesFrom)
{
    HistoryRig rig;
    HistoryModel::Deps d = rig.deps();
    const QString none = rig.dir.filePath("no-sessions");
    QDir().mkpath(none);
    const QString home = rig.dir.filePath("home");
    d.environment = [none, home] {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CLAUDE_CONFIG_DIR", none);
        env.insert("ZEPHLE_HOME", home);
        return env;
    };
    HistoryModel model(d);
    HistoryView view(model, HistoryView::Env{});
    view.resize(HistoryView::defaultSize);
    view.show();
    model.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.loading(); }, 30000)) << rig.log.join('\n').toStdString();
    QCoreApplication::processEvents();
    ASSERT_TRUE(model.sessions().isEmpty());
    const QLabel* said = view.findChild<QLabel*>("pickSession");
    ASSERT_TRUE(said);
    EXPECT_TRUE(said->isVisibleTo(&view));
    EXPECT_EQ(said->text(), TurnListColumn::noSessionsText);
}

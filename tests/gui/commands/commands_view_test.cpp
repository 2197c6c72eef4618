// The Claude commands window as a person sees it: the segments, the refresh button, the search,
// the sections, the tags and key styles, the Claude-closed note, a failing engine said as such,
// and Paste putting exactly the command and one blank into Claude's message box.
#include "gui/commands/commands_view.h"
#include "base/commands/commands_model.h"
#include "base/paste/chat_app_words.h"
#include "base/paste/other_app.h"
#include "base/paste/paste_settings.h"
#include "base/paste/paster.h"
#include "gui/commands/commands_window.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/look.h"
#include "support/paste_rig.h"
#include "support/shots.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// Runs the commands view against a simulated desktop and a shell script standing in for the
// engine, and reads the result back as a user would see it. The JSON below goes from a file
// through that script into CommandsModel, and the view turns it into labels and buttons that the
// tests find by object name. A test changes the model or clicks, calls settle() so that pending
// events run, then compares the visible texts. The view tests build a ViewRig of their own, while
// the window test works on the window and model that CommandsWindow keeps.
const QByteArray document = R"json({"fetched": "2026-12-01", "keybindings": true,
  "commands": [
    {"name": "/compact", "usage": "/compact [instructions]", "kind": "built-in", "what": "Compact the conversation, optionally with instructions on what to keep"},
    {"name": "/review-pr", "usage": "/review-pr <n>", "kind": "your command", "what": "Review the open pull request"},
    {"name": "/notes", "usage": "/notes", "kind": "skill, synced", "what": "Write up a meeting"},
    {"name": "/deploy", "usage": "/deploy", "kind": "project shop command", "what": "Ship the shop to staging"}],
  "actions": [
    {"group": "Global", "action": "app:interrupt", "keys": "Ctrl+C", "what": "Stop the current answer"},
    {"group": "Chat", "action": "chat:stash", "keys": "Ctrl+S, Ctrl+E", "what": "Put the message aside", "custom": true},
    {"group": "Chat", "action": "chat:externalEditor", "keys": "(unbound)", "what": "Edit in an external editor", "custom": true},
    {"group": "Global", "action": "app:exit", "keys": "Ctrl+D", "what": "Leave Claude Code"}],
  "quick": [{"keys": "!", "what": "Run a shell command"}, {"keys": "@", "what": "Mention a file"}]})json";

// The Claude app (with `menus` in place of its own when given) beside a browser in front.
QByteArray scene(bool claude, const QByteArray& menus = {})
{
    // Both forms end in a comma because the app goes in front of the browser in the array. With no
    // Claude app the placeholder becomes an empty string, and the array is still valid JSON.
    const QString app = menus.isEmpty()
                            ? R"({"template": "claude", "pid": 4101, "options": {"landing": 0.05, "activation": 0.3}},)"
                            : R"({"template": "claude", "pid": 4101, "menus": )" + QString::fromUtf8(menus) + "},";
    // The browser is the app in front, so a paste or a Run has to bring Claude forward from behind
    // it.
    return QStringLiteral(R"({"permissions": {"accessibility": true}, "apps": [%1
        {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102, "front": true,
         "options": {"activation": 0}}]})")
        .arg(claude ? app : QString())
        .toUtf8();
}

// The order of the members matters: the window tracker and the paster are built from the desktop
// rig above them, and the view, declared after the model it shows, is destroyed before it. Lambdas
// hold this object's address, so the rig has to stay where it was built.
struct ViewRig {
    PasteRig rig;
    QTemporaryDir dir;
    QString engine; // a stand-in engine that prints `document`, or fails when asked to
    OtherApp other{rig.desktop->workspace(), rig.desktop->windowList()};
    Paster paster{rig.deps, &other};
    std::unique_ptr<CommandsModel> model;
    std::unique_ptr<CommandsView> view;

    // Document and script are on disk before the model exists, so the first load finds a working
    // engine. Nothing is loaded here; a test calls open() for that, which leaves room to change
    // settings first.
    explicit ViewRig(bool claude = true, const QByteArray& menus = {}) : rig(scene(claude, menus))
    {
        QFile doc(dir.filePath("doc.json"));
        EXPECT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write(document);
        doc.close();
        engine = dir.filePath("engine.sh");
        QFile f(engine);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The script looks for the file "fail" on each run, so a test can break the engine after a
        // good load. When its second argument is refresh it sleeps 0.3 s, long enough for a test
        // to see the button in its busy state. Otherwise it prints the document whatever it was
        // asked.
        f.write("#!/bin/sh\n[ -e '" + dir.filePath("fail").toUtf8()
                + "' ] && exit 1\n[ \"$2\" = refresh ] && sleep 0.3\n"
                  "exec cat '"
                + doc.fileName().toUtf8() + "'\n");
        f.close();
        // A newly written file has no execute bit, and without it the script could not be started
        // as a program.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        other.start();
        CommandsModel::Deps d;
        d.bridge = rig.deps;
        d.engine = [this] { return std::optional(engine); };
        model = std::make_unique<CommandsModel>(d);
        view = std::make_unique<CommandsView>(*model);
        // The view just reports which command was clicked; the paste itself is done by the rig's
        // paster on the simulated desktop.
        QObject::connect(view.get(), &CommandsView::pasteClicked,
                         [this](const QString& t) { paster.pasteIntoClaude(t); });
        view->resize(720, 640);
        view->show();
    }
    // As on opening: the document, then the menus.
    void open()
    {
        // The engine's answer arrives later, so the wait ends once the model holds commands. This
        // needs a working engine: a test that wants a failure calls open() first and failEngine()
        // after it.
        model->loadDoc();
        model->readMenus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->code().isEmpty(); }, 10000));
        settle();
    }
    // Handles the events already pending and does not wait for the engine. What depends on the
    // engine's answer needs qWaitFor first.
    void settle() { QCoreApplication::processEvents(); }
    // Opening for writing creates the empty file, and the temporary QFile closes it again at once.
    // The script's next run then exits with 1, as do the later ones, since nothing removes the
    // file.
    void failEngine() { QFile(dir.filePath("fail")).open(QIODevice::WriteOnly); }

    QPushButton* refresh() const { return view->findChild<QPushButton*>("refresh"); }
    QTabBar* segments() const { return view->findChild<QTabBar*>("segments"); }
    // The visible labels of that name on the page shown, top to bottom.
    QList<QLabel*> shown(const QString& name) const
    {
        // findChildren also returns labels on pages not shown, so they are filtered by whether
        // they would be visible within the view.
        QList<QLabel*> out;
        for (QLabel* l : view->findChildren<QLabel*>(name))
            if (l->isVisibleTo(view.get()))
                out << l;
        // findChildren follows the object tree, not the screen. Sorting by the height within the
        // view lets the tests compare whole lists in reading order.
        std::sort(out.begin(), out.end(), [&](QLabel* a, QLabel* b) {
            return a->mapTo(view.get(), QPoint()).y() < b->mapTo(view.get(), QPoint()).y();
        });
        return out;
    }
    QStringList texts(const QString& name) const
    {
        QStringList out;
        for (QLabel* l : shown(name))
            out << l->text();
        return out;
    }
    // Gives null when no visible label has exactly this text. colour() reads through the pointer
    // unchecked, so callers pass texts they expect on the page.
    QLabel* shownLabel(const QString& name, const QString& text) const
    {
        for (QLabel* l : shown(name))
            if (l->text() == text)
                return l;
        return nullptr;
    }
    QColor colour(QLabel* l) const { return l->palette().color(QPalette::WindowText); }
};

} // namespace

TEST(CommandsView, SegmentsAndTheRefreshButton)
{
    ViewRig v;
    v.open();
    ASSERT_TRUE(v.segments());
    EXPECT_EQ(v.segments()->count(), 3);
    EXPECT_EQ(v.segments()->tabText(0), "Claude app");
    EXPECT_EQ(v.segments()->tabText(1), "Claude Code commands");
    EXPECT_EQ(v.segments()->tabText(2), "Claude Code keys");
    EXPECT_EQ(v.view->minimumSize(), QSize(600, 420));
    auto* search = v.view->findChild<QLineEdit*>("search");
    ASSERT_TRUE(search);
    EXPECT_EQ(search->placeholderText(), "Search");
    EXPECT_EQ(search->minimumWidth(), 120);
    EXPECT_EQ(search->maximumWidth(), 200);

    ASSERT_TRUE(v.refresh());
    // isVisibleTo asks about the button's state inside the view, so the answer does not depend on
    // the window itself being on screen.
    EXPECT_FALSE(v.refresh()->isVisibleTo(v.view.get())) << "no refresh on the Claude app page";
    for (int tab : {1, 2}) {
        v.segments()->setCurrentIndex(tab);
        v.settle();
        // Choosing a segment has to reach the model too, since the model's tab decides which page
        // is shown.
        EXPECT_EQ(v.model->tab(), tab);
        EXPECT_TRUE(v.refresh()->isVisibleTo(v.view.get())) << tab;
        EXPECT_EQ(v.refresh()->text(), "Refresh from docs");
        EXPECT_TRUE(v.refresh()->toolTip().startsWith("Download the latest command and key lists from https://"));
    }
    // The busy text is checked straight after the click, with no settle() between. The script's
    // 0.3 s sleep keeps the refresh running meanwhile.
    QTest::mouseClick(v.refresh(), Qt::LeftButton);
    EXPECT_EQ(v.refresh()->text(), "Refreshing…");
    EXPECT_FALSE(v.refresh()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.model->refreshing(); }, 10000));
    v.settle();
    EXPECT_EQ(v.refresh()->text(), "Refresh from docs");
    EXPECT_TRUE(v.refresh()->isEnabled());
}

TEST(CommandsView, TheClaudeAppPage)
{
    {
        // No Claude app here and none named: the page says so and which setting names one.
        SCOPED_TRACE("no chat app");
        // The scene holds just the browser, and no setting names a chat app.
        ViewRig v(false);
        v.open();
        EXPECT_EQ(v.texts("closed"), QStringList{ChatAppWords::noneSet()});
        EXPECT_TRUE(v.texts("closed").first().contains("chatApps.claude"));
        EXPECT_EQ(v.segments()->tabText(0), "Chat app");
        EXPECT_TRUE(v.texts("section").isEmpty());
        EXPECT_EQ(v.texts("footer"), QStringList{"Read live from the chat app's menus. Run clicks the menu item for "
                                                 "you; Quit, Delete and Log Out are left out."});
        // The window opens on a page with content instead.
        v.model->chooseOpeningTab();
        // The first page has nothing to list, while open() has already loaded the commands, so the
        // choice falls on segment 1.
        v.settle();
        EXPECT_EQ(v.segments()->currentIndex(), 1);
        EXPECT_FALSE(v.texts("name").isEmpty());
    }
    {
        // The chat app the user named, closed and then running: named everywhere on the page.
        SCOPED_TRACE("the user's chat app");
        ViewRig v(false);
        // Set before open(), which reads the menus. No app with this id is in the scene, so the
        // page has no better name for it than the id itself.
        v.rig.defaults->set(paste_settings::claudeApps.key, QStringList{"org.example.chatter"});
        v.open();
        EXPECT_EQ(v.segments()->tabText(0), "org.example.chatter");
        EXPECT_EQ(v.texts("closed"), QStringList{"Open org.example.chatter to see its menus and shortcuts here."});
        EXPECT_EQ(v.texts("footer"), QStringList{"Read live from org.example.chatter's menus. Run clicks the menu "
                                                 "item for you; Quit, Delete and Log Out are left out."});
    }
    {
        SCOPED_TRACE("an app without a menu bar");
        // "[]" is two characters and not an empty array of bytes, so scene() takes it as the
        // menus: the app runs but has none.
        ViewRig v(true, "[]");
        v.open();
        // Named as its desktop entry names it (the scene's "Claude").
        EXPECT_EQ(v.texts("closed"), QStringList{"Claude has no menu bar to read (its commands sit in a menu "
                                                 "inside its window), so there is nothing to list here."});
        v.model->chooseOpeningTab();
        v.settle();
        EXPECT_EQ(v.segments()->currentIndex(), 1);
    }
    // From here on the Claude app runs with its template's own menus.
    ViewRig v;
    v.open();
    EXPECT_TRUE(v.texts("closed").isEmpty());
    EXPECT_EQ(v.texts("section"), (QStringList{"Claude", "File", "File › Share", "Edit", "View"}));
    // Shortcuts read from the app show in this desktop's keys.
    EXPECT_TRUE(v.texts("keys").contains("Ctrl+Alt+Shift+V")) << qPrintable(v.texts("keys").join(' '));
    // The search works on the page shown, with blanks around it and in any letter case.
    v.view->findChild<QLineEdit*>("search")->setText("  share ");
    v.settle();
    // The model keeps the search as typed; blanks and letter case are ignored just for matching,
    // so the field's text is not changed under the user.
    EXPECT_EQ(v.model->search(), "  share ");
    EXPECT_EQ(v.texts("section"), QStringList{"File › Share"});
    // Run presses the item in the Claude app.
    QList<QPushButton*> runs;
    // Rows the search has hidden may still have Run buttons in the tree, so only visible ones
    // count. One match is left, Copy Link.
    for (QPushButton* b : v.view->findChildren<QPushButton*>("run"))
        if (b->isVisibleTo(v.view.get()))
            runs << b;
    ASSERT_EQ(runs.size(), 1);
    QTest::mouseClick(runs[0], Qt::LeftButton);
    // Moves the rig's clock by the same 0.3 that scene() gives the Claude app as its activation,
    // after which the item must have run.
    v.rig.advance(0.3);
    EXPECT_TRUE(v.rig.logHas("claude menu File › Share › Copy Link: ran"));
}

// A long menu title is cut where the row's room ends, so its keys and Run stay in view, and a
// title holding control characters or direction marks shows them as symbols.
TEST(CommandsView, LongAndStrangeTitlesKeepTheirRowsInView)
{
    // The sentence has 53 characters with its closing blank, so four of them make 212, far more
    // than a row in a 720 pixel wide window can show.
    const QString longTitle = QStringLiteral("Export this whole conversation with every attachment ").repeated(4);
    // The Apple menu is there to be left out: of the three items given here, two become rows.
    const QJsonArray menus{
        QJsonObject{{"title", "Apple"}, {"items", QJsonArray{"About This Mac"}}},
        QJsonObject{{"title", "File"},
                    {"items", QJsonArray{QJsonObject{{"title", longTitle}, {"char", "e"}},
                                         QJsonObject{{"title", "Evil\u202Etxt.exe\tnow"}, {"char", "x"}}}}}};
    ViewRig v(true, QJsonDocument(menus).toJson(QJsonDocument::Compact));
    v.open();
    const QList<QLabel*> titles = v.shown("title");
    ASSERT_EQ(titles.size(), 2);
    // The cast is unchecked and relies on the view making its titles as ElidedLabel. text() stays
    // the whole title, and shown() is what is drawn after cutting.
    auto* cut = static_cast<ElidedLabel*>(titles[0]);
    EXPECT_EQ(cut->text(), longTitle);
    EXPECT_TRUE(cut->shown().endsWith(u'…')) << cut->shown().toStdString();
    EXPECT_EQ(cut->toolTip(), longTitle);
    // U+202E would make the letters after it run right to left and so disguise the file's ending.
    // As ⟨RLO⟩ it is visible and has no effect on the order.
    EXPECT_EQ(titles[1]->text(), "Evil⟨RLO⟩txt.exe⟨TAB⟩now");
    // Drawn in the row's own font, not as boxes of a missing glyph.
    for (const char32_t c : titles[1]->text().toUcs4())
        EXPECT_TRUE(titles[1]->fontMetrics().inFontUcs4(c)) << std::hex << quint32(c);

    // Every row's keys and Run lie inside the window, which did not grow for them.
    EXPECT_EQ(v.view->width(), 720);
    // The rectangle is in the view's own coordinates, so each label and button is mapped to the
    // view before the comparison.
    const QRect inside = v.view->rect();
    const QList<QLabel*> keys = v.shown("keys");
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys[0]->text(), "Ctrl+E");
    for (QLabel* k : keys)
        EXPECT_TRUE(inside.contains(QRect(k->mapTo(v.view.get(), QPoint()), k->size()))) << k->text().toStdString();
    int runs = 0;
    for (QPushButton* b : v.view->findChildren<QPushButton*>("run"))
        if (b->isVisibleTo(v.view.get())) {
            ++runs;
            EXPECT_TRUE(inside.contains(QRect(b->mapTo(v.view.get(), QPoint()), b->size())));
        }
    // Without this count the loop would also pass if no Run button were visible at all.
    EXPECT_EQ(runs, 2);
    testshots::save(*v.view, v.dir.filePath("shots"), "commands-long-titles");
}

TEST(CommandsView, TheClaudeCodePages)
{
    ViewRig v;
    v.open();
    v.model->setTab(1);
    v.settle();
    EXPECT_EQ(v.texts("name"), (QStringList{"/compact", "/review-pr", "/notes", "/deploy"}));
    // Four commands give three tags, as the built-in /compact has none. The user's own command and
    // skill get "yours · " in front; the project's command keeps its kind as it stands.
    EXPECT_EQ(v.texts("tag"), (QStringList{"yours · your command", "yours · skill, synced", "project shop command"}));
    const QColor accent = v.view->palette().color(QPalette::Highlight);
    // The user's own entries stand out in the accent colour, while the project's tag stays in the
    // quieter secondary one.
    EXPECT_EQ(v.colour(v.shownLabel("tag", "yours · your command")), accent);
    EXPECT_EQ(v.colour(v.shownLabel("tag", "project shop command")), Look::secondary(v.view->palette()));
    ASSERT_EQ(v.shown("footer").size(), 1);
    EXPECT_EQ(v.shown("footer")[0]->text(), v.model->docNote());
    EXPECT_TRUE(v.texts("problem").isEmpty());

    v.model->setTab(2);
    v.settle();
    EXPECT_EQ(v.texts("section"), (QStringList{"Typed at the start of a message", "Global", "Chat"}));
    // Quick keys come first, then the groups in the order they first appear. app:exit is last in
    // the document but belongs to Global, so its Ctrl+D follows Ctrl+C, ahead of the Chat keys.
    EXPECT_EQ(v.texts("keys"), (QStringList{"!", "@", "Ctrl+C", "Ctrl+D", "Ctrl+S, Ctrl+E", "(unbound)"}));
    EXPECT_EQ(v.colour(v.shownLabel("keys", "(unbound)")), Look::tertiary(v.view->palette()));
    EXPECT_NE(v.colour(v.shownLabel("keys", "Ctrl+C")), Look::tertiary(v.view->palette()));
    EXPECT_EQ(v.shown("custom").size(), 2);
    // A search that no quick key passes drops their section; a group keeps its passing actions.
    v.model->setSearch("stash");
    v.settle();
    EXPECT_EQ(v.texts("section"), QStringList{"Chat"});
    // The match comes from the action's name, chat:stash; its description, "Put the message
    // aside", does not hold the word.
    EXPECT_EQ(v.texts("keys"), QStringList{"Ctrl+S, Ctrl+E"});
}

TEST(CommandsView, AFailingEngineIsSaidNotHidden)
{
    ViewRig v;
    // This first load has to succeed, because the test is about what remains of it when the next
    // one fails.
    v.open();
    v.model->setTab(1);
    v.failEngine();
    v.model->loadDoc();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.model->problem().isEmpty(); }, 10000));
    v.settle();
    EXPECT_EQ(v.texts("problem"), QStringList{"Couldn't read Claude Code's lists just now (helper commands failed). "
                                              "These are the lists of an earlier load."});
    EXPECT_EQ(v.texts("name").size(), 4) << "the earlier lists stay";
    EXPECT_TRUE(v.rig.logHas("helper commands failed"));
    v.model->setTab(2);
    v.settle();
    // The problem belongs to the document behind both Claude Code pages, so the keys page reports
    // it too.
    EXPECT_EQ(v.texts("problem").size(), 1);
}

TEST(CommandsView, PasteGivesTheCommandAndOneBlank)
{
    ViewRig v;
    v.open();
    v.model->setTab(1);
    v.settle();
    QPushButton* paste = nullptr;
    // Each command has its own Paste button under the same object name, so the tooltip tells which
    // one is for /review-pr.
    for (QPushButton* b : v.view->findChildren<QPushButton*>("paste"))
        if (b->isVisibleTo(v.view.get()) && b->toolTip().contains("/review-pr"))
            paste = b;
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->toolTip(), "Put /review-pr in Claude's message box. You press Enter");
    QTest::mouseClick(paste, Qt::LeftButton);
    // Lets the simulated time pass in which Claude comes to the front and the text lands in its
    // box.
    v.rig.advance(3);
    // The usage reads "/review-pr <n>", but just the name is pasted. The blank after it lets the
    // user type the argument straight away.
    EXPECT_EQ(v.rig.boxText(4101), "/review-pr ");
    EXPECT_EQ(v.rig.count("sent"), 0) << "nothing is sent";
    EXPECT_TRUE(v.view->isVisible());
}

TEST(CommandsView, Screenshots)
{
    testshots::rerunAt(2);
    ViewRig v;
    v.open();
    const QString folder = v.dir.path();
    const QString ratio = QString::number(testshots::ratio());
    for (int tab : {0, 1, 2}) {
        v.model->setTab(tab);
        v.settle();
        const QString path = testshots::save(*v.view, folder, QStringLiteral("commands-%1-at-%2").arg(tab).arg(ratio));
        // An image that could not be read has size 0 by 0, so the size check below also catches a
        // picture that was not saved.
        const QImage shot(path);
        // The picture is in device pixels: at ratio 2 the 720 by 640 view gives 1440 by 1280.
        EXPECT_EQ(shot.size(), QSize(720, 640) * testshots::ratio());
    }
}

// Uses the application's own window and model through static calls, with no rig. Closing must hide
// the window and not delete it, as the test keeps the pointer across the close and expects the
// same window, page and search afterwards.
TEST(CommandsWindow, OneWindowKeptAcrossOpenings)
{
    CommandsWindow::toggle();
    QWidget* w = CommandsWindow::window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Claude Commands");
    EXPECT_EQ(w->size(), QSize(720, 640));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    // Both sides are under the minimum of 600 by 420, so the window has to stop there.
    w->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(w->width(), 600);
    EXPECT_GE(w->height(), 420);
    CommandsWindow::model().setTab(2);
    CommandsWindow::model().setSearch("word");
    w->close();
    // On a closed window toggle() shows it again; no second one is made.
    CommandsWindow::toggle();
    EXPECT_EQ(CommandsWindow::window(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(CommandsWindow::model().tab(), 2);
    EXPECT_EQ(w->findChild<QLineEdit*>("search")->text(), "word");
    w->close();
}

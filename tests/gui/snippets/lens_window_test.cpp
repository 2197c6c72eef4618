// The snippet window as a person uses it: the three columns over a scratch library, what the
// editor pane shows in each state, editing, renaming, copying a built-in snippet, clashes and
// the counter button, checked in the widgets and in the pixels they draw.
#include "gui/snippets/lens_window.h"
#include "base/foundation/clock.h"
#include "base/look/palette.h"
#include "base/snippets/lens_editor.h"
#include "gui/snippets/lens_editor_pane.h"
#include "gui/snippets/lens_list_view.h"
#include "gui/snippets/lens_sets_view.h"
#include "gui/snippets/lens_window_view.h"
#include "platform/defaults.h"
#include "support/picture_ground.h"
#include "support/shots.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// A scratch library on disk. `dir` has to stay the first member: the paths and `defaults` below
// are built from dir.path() as the members are initialised in order, and `dir` is destroyed last,
// so the folder is removed after the rest is gone.
struct Library {
    QTemporaryDir dir;
    QString builtIn = dir.path() + "/bundle/lenses";
    QString root = dir.path() + "/home/lenses";
    platform::Defaults defaults{"test", dir.path() + "/defaults.json"};
    foundation::ManualClock clock;

    // Makes the parent folders first, so a test can write straight into a set such as
    // /home/lenses/Fun. The bytes reach the disk when `f` closes on return. A failed open ends
    // this function, not the test that called it.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A file that can't be opened reads as empty bytes, just like an empty file, so a test that
    // expects something to be absent from the result also passes when the file is gone.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The store is handed pointers to `defaults` and `clock`, so this Library must outlive it.
    // Each call makes another store over the same folders.
    LensStore store()
    {
        LensStore::Env env;
        env.userRoot = root;
        env.defaults = &defaults;
        env.clock = &clock;
        env.log = [](const QString&) {};
        return LensStore(builtIn, env);
    }
};

// One test's window with its editor and library. The members go in reverse order: the view before
// the editor it refers to, and the editor before the library whose clock and defaults its store
// points to. Keep `lib` first and `view` after `ed`.
struct Window {
    Library lib;
    std::unique_ptr<LensEditor> ed;
    std::unique_ptr<LensWindowView> view;
    QStringList asked;
    bool replace = false;
    // Read once, in open(), so a test has to set it before that call. `replace` differs: it is
    // read each time the question is asked.
    bool triggersTyped = true;

    // Files that a test wants in the table from the start are written before this call. Afterwards
    // a file written straight to disk needs the editor to be told, as the unreadable-file test
    // does with bumpVersion().
    void open()
    {
        LensEditor::Deps deps;
        deps.log = [](const QString&) {};
        deps.clock = &lib.clock;
        ed = std::make_unique<LensEditor>(lib.store(), deps);
        LensEditorPane::Env env;
        // Stands in for the question put to the person: it notes the question in `asked` and
        // answers with the present value of `replace`, so a test can turn a no into a yes between
        // two clicks.
        env.replace = [this](const QString& q) {
            asked << q;
            return replace;
        };
        env.triggersTyped = triggersTyped;
        view = std::make_unique<LensWindowView>(*ed, env);
        view->resize(LensWindow::width, LensWindow::height);
        view->show();
        view->activateWindow();
        // The tests send keys to focused fields, and focus takes hold only in an active window. A
        // failure here is recorded but the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    LensEditorPane& pane() const { return *view->pane(); }
    QTreeWidget& table() const { return *view->list()->table(); }
    // Column 1 holds the snippet's name; the names come in the order the table shows them.
    QStringList tableNames() const
    {
        QStringList out;
        for (int i = 0; i < table().topLevelItemCount(); ++i)
            out << table().topLevelItem(i)->text(1);
        return out;
    }
    // Goes through the table's current item, as a click or arrow key would, and lets pending
    // events run so the form has followed before the test looks at it. The name must match
    // exactly, case included. A missing row fails the test but does not stop it.
    void chooseRow(const QString& name)
    {
        for (int i = 0; i < table().topLevelItemCount(); ++i)
            if (table().topLevelItem(i)->text(1) == name) {
                table().setCurrentItem(table().topLevelItem(i));
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
    void chooseSet(const QString& set)
    {
        QListWidget* list = view->sets()->list();
        // The rows draw themselves through item widgets, so the set is found by its widget's
        // object name, "set:Built-in" for instance, not by the item's text.
        for (int i = 0; i < list->count(); ++i)
            if (list->itemWidget(list->item(i))->objectName() == "set:" + set) {
                list->setCurrentRow(i);
                QCoreApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no set " << set.toStdString();
    }
    // Sends key presses one character at a time, so the form reacts after each letter as it does
    // for a person. A plain text edit keeps its cursor at the start when code fills it, hence the
    // move to the end: " and more" has to land after "old text".
    static void type(QWidget* field, const QString& text)
    {
        field->setFocus();
        // Typing goes on at the end of what the field holds.
        if (auto* edit = qobject_cast<QPlainTextEdit*>(field))
            edit->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, text);
        QCoreApplication::processEvents();
    }
    // Clears with Backspace over a selection instead of setText(), because keys raise the field's
    // textEdited signal and setText() does not. The field is empty for a moment in between.
    static void clearAndType(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        type(field, text);
    }
    // The picture has the screen's pixel ratio, so its pixels match widget coordinates only at
    // ratio 1; tests that run at another ratio multiply their rectangles by it. RGB32 gives opaque
    // pixels to compare.
    QImage picture(QWidget* w) const { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QString shots() const { return lib.dir.path() + "/shots"; }
};

// Pixels of a region that stand out from its most common colour.
int ink(const QImage& image, const QRect& area)
{
    const QRgb ground = testpictures::ground(image, area);
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (testpictures::standsOut(image.pixel(x, y), ground, 60))
                ++n;
    return n;
}

// Counts clearly red pixels: (200, 60, 50) counts, while white fails on green and blue, and a dark
// (140, 0, 0) fails on red.
int reddish(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (c.red() > 150 && c.green() < 120 && c.blue() < 120)
                ++n;
        }
    return n;
}

// The place of `w` in the coordinates of `ancestor`, which must be one of its parents, since
// mapTo() walks up the parent chain.
QRect within(const QWidget* w, const QWidget* ancestor) { return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size()); }

// Opening twice with two different libraries shows that there is one window and one editor: the
// second call brings the same widget back and leaves the first library's store in place.
TEST(LensWindow, TheWindowOpensOnceOverTheFirstStore)
{
    Library first, second;
    LensWindow::open(first.store());
    QWidget* w = LensWindow::window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Snippets");
    // Its size, within what the screen leaves for it and its frame.
    const QSize room
        = QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(w->windowHandle()->frameMargins());
    // boundedTo() takes the smaller of each dimension by itself. With room for 800 by 560 the size
    // becomes 800 by 560 and the minimum 800 by 480.
    EXPECT_EQ(w->size(), QSize(980, 600).boundedTo(room));
    EXPECT_EQ(w->minimumSize(), QSize(860, 480).boundedTo(room));
    w->close();
    EXPECT_FALSE(w->isVisible());
    LensWindow::open(second.store());
    EXPECT_EQ(LensWindow::window(), w) << "closing only hides it";
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(LensWindow::editor()->store().userRoot(), first.root) << "the later store is not used";
    w->close();
}

TEST(LensWindow, ThePlaceholderStandsAloneInTheMiddle)
{
    Window win;
    win.open();
    LensEditorPane& pane = win.pane();
    ASSERT_EQ(pane.pages()->currentIndex(), 0);
    EXPECT_EQ(pane.placeholder()->text(), "Pick a snippet, or + to make one.");
    const QImage img = win.picture(&pane);
    const QRect line = within(pane.placeholder(), &pane);
    // The label's own rectangle is near the middle; the pixel counts below then show that its
    // words are what is drawn there.
    EXPECT_NEAR(line.center().y(), pane.height() / 2, 30) << "in the middle of the pane";
    // The line's words are drawn, and nothing else is.
    const QRect words = pane.placeholder()->fontMetrics().boundingRect(pane.placeholder()->text());
    EXPECT_GT(ink(img, line), 20);
    EXPECT_EQ(ink(img, QRect(0, 0, pane.width(), line.top() - 1)), 0);
    EXPECT_EQ(ink(img, QRect(0, line.bottom() + 1, pane.width(), pane.height() - line.bottom() - 1)), 0);
    // The sentence measured in the label's font is narrower than the label, so it fits on one line
    // without being cut.
    EXPECT_LT(words.width(), line.width());
    testshots::save(*win.view, win.shots(), "snippets-empty");
}

// On Wayland a typed ;name reaches no expander: the form's last line says to pick the snippet
// from the menu instead of telling the person to type it.
TEST(LensWindow, OnWaylandTheLastLineSaysToPickTheSnippetFromTheMenu)
{
    Window win;
    // Before open(), which copies the flag into the pane's environment.
    win.triggersTyped = false;
    win.open();
    QTest::mouseClick(win.view->list()->newButton(), Qt::LeftButton);
    LensEditorPane& pane = win.pane();
    Window::type(pane.nameField(), "Daily");
    EXPECT_EQ(pane.lastLine()->text(), "Pick it from the Snippets menu to paste this text into Claude. Typing ;Daily "
                                       "does nothing here: this desktop gives no app the keys typed in another.");
    // Nor does the abbreviation's own hint tell them to type it in Claude.
    EXPECT_EQ(pane.note()->text(), LensEditorPane::helpLineUntyped);
    // The comparison above would still pass if the constant itself were reworded to promise
    // typing, so its opening words are checked too.
    EXPECT_FALSE(pane.note()->text().startsWith("What you type in Claude"));
}

// Follows a snippet from the empty form to the saved file. With no name yet the hints speak of
// ;name; once "Daily" is typed they use it as typed; after saving, the file, the row and the name
// field all have it in lower case.
TEST(LensWindow, ANewSnippetFromThePlusButton)
{
    Window win;
    win.open();
    QTest::mouseClick(win.view->list()->newButton(), Qt::LeftButton);
    LensEditorPane& pane = win.pane();
    EXPECT_EQ(pane.pages()->currentIndex(), 1);
    EXPECT_EQ(pane.abbrevField()->placeholderText(), ";name");
    EXPECT_EQ(pane.lastLine()->text(),
              "Type ;name in Claude's message box and it becomes this text. You still press Enter.");
    EXPECT_FALSE(pane.deleteButton()->isVisible());
    EXPECT_FALSE(pane.useButton()->isVisible());
    EXPECT_FALSE(pane.saveButton()->isEnabled());

    Window::type(pane.nameField(), "Daily");
    // A name is enough for Save; the body is still empty here.
    EXPECT_TRUE(pane.saveButton()->isEnabled());
    EXPECT_EQ(pane.lastLine()->text(),
              "Type ;Daily in Claude's message box and it becomes this text. You still press Enter.");
    Window::type(pane.bodyField(), "What did you do today?");
    // The shortcut belongs to the button, and Qt does not fire the shortcut of a disabled button,
    // so the enabled state checked in this test covers Ctrl+S as well as the click.
    EXPECT_EQ(pane.saveButton()->shortcut(), QKeySequence(QKeySequence::Save));
    QTest::mouseClick(pane.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo::exists(win.lib.root + "/daily.md"));
    EXPECT_EQ(win.tableNames(), QStringList{"daily"});
    ASSERT_EQ(win.table().selectedItems().size(), 1);
    EXPECT_EQ(win.table().selectedItems().first()->text(1), "daily") << "the table follows the saved snippet";
    EXPECT_EQ(pane.nameField()->text(), "daily");
    EXPECT_FALSE(pane.saveButton()->isEnabled()) << "Save, and so Ctrl+S, has nothing to save now";
    testshots::save(*win.view, win.shots(), "snippets-saved");
}

// The file's heading is the name, the line after > the summary and the rest the body. The body is
// shown without its last newline and written back with one: "old text" plus " and more" ends the
// new file as "old text and more\n".
TEST(LensWindow, EditingAndRenamingAUserSnippet)
{
    Window win;
    Library::write(win.lib.root + "/old.md", "# old\n\n> An old one\n\nold text\n");
    win.open();
    win.chooseRow("old");
    LensEditorPane& pane = win.pane();
    EXPECT_EQ(pane.summaryField()->text(), "An old one");
    EXPECT_EQ(pane.bodyField()->toPlainText(), "old text");
    EXPECT_TRUE(pane.deleteButton()->isVisible());
    EXPECT_FALSE(pane.builtInLine()->isVisible());
    // Filling the fields changes their text too; if that counted as an edit, picking a snippet
    // would already offer to save it.
    EXPECT_FALSE(pane.saveButton()->isEnabled()) << "loading a snippet is no edit";

    Window::clearAndType(pane.nameField(), "fresh");
    Window::type(pane.bodyField(), " and more");
    QTest::mouseClick(pane.saveButton(), Qt::LeftButton);
    // A new name moves the snippet: were the old file left behind, the table would list both.
    EXPECT_FALSE(QFileInfo::exists(win.lib.root + "/old.md"));
    EXPECT_TRUE(Library::read(win.lib.root + "/fresh.md").endsWith("old text and more\n"));
    EXPECT_EQ(win.tableNames(), QStringList{"fresh"});
}

// A snippet whose file could not be read whole is shown as such: its row says why, the form is
// empty and cannot be typed into, Save stays off, and the line in red names the file.
TEST(LensWindow, AFileNotReadWholeIsShownAsUnreadable)
{
    Window win;
    // The bytes ff and fe cannot occur in UTF-8, so the heading and summary are good and the body
    // is not. Keep the space after \xfe: a letter such as b directly behind it would be read as
    // one more hex digit of the escape.
    Library::write(win.lib.root + "/big.md", "# big\n\n> A summary\n\n\xff\xfe body\n");
    win.open();
    ASSERT_EQ(win.tableNames(), QStringList{"big"});
    EXPECT_EQ(win.table().topLevelItem(0)->text(2), "can't be read: not UTF-8 text");
    win.chooseRow("big");
    LensEditorPane& pane = win.pane();
    ASSERT_TRUE(pane.unreadableLine()->isVisible());
    EXPECT_EQ(pane.unreadableLine()->text(), win.lib.root
                                                 + "/big.md can't be read whole (not UTF-8 text), so it is "
                                                   "not shown here and is never saved over.");
    // The line's text alone doesn't show its colour, so the red is counted in the picture.
    EXPECT_GT(reddish(win.picture(&pane), within(pane.unreadableLine(), &pane)), 10);
    EXPECT_EQ(pane.bodyField()->toPlainText(), "");
    EXPECT_TRUE(pane.bodyField()->isReadOnly());
    EXPECT_TRUE(pane.summaryField()->isReadOnly());
    // Real key presses, to show that the read-only flag does stop typing.
    Window::type(pane.bodyField(), "typed");
    EXPECT_EQ(pane.bodyField()->toPlainText(), "");
    EXPECT_FALSE(pane.saveButton()->isEnabled());
    EXPECT_FALSE(pane.useButton()->isVisible()) << "nothing to paste";
    EXPECT_TRUE(pane.deleteButton()->isVisible()) << "it can still go";
    testshots::save(*win.view, win.shots(), "snippets-unreadable");

    // Saving anyway refuses and says so; the file is as it was.
    win.ed->save();
    // The save above went straight to the editor, since clicking a disabled button does nothing.
    // This way the refusal is shown to rest on the editor itself and not just on the button being
    // off.
    EXPECT_TRUE(pane.problemLine()->isVisible());
    EXPECT_EQ(pane.problemLine()->text(),
              "“big” was not saved: " + win.lib.root
                  + "/big.md could not be read whole (not UTF-8 text), so it is left as it is.");
    // Compared byte for byte, bad bytes included, so a rewrite that replaced them with substitute
    // characters would show.
    EXPECT_EQ(Library::read(win.lib.root + "/big.md"), "# big\n\n> A summary\n\n\xff\xfe body\n");

    // Another snippet chosen is an ordinary form again.
    Library::write(win.lib.root + "/fine.md", "# fine\n\ntext\n");
    // The file was put on disk behind the editor's back. Without this call chooseRow() could not
    // count on finding a row for it.
    win.ed->bumpVersion();
    win.chooseRow("fine");
    EXPECT_FALSE(pane.unreadableLine()->isVisible());
    EXPECT_FALSE(pane.bodyField()->isReadOnly());
}

// The same Save is clicked twice, first with the answer no and then with yes. The no must leave
// both sides alone: the file keeps its text, and the form keeps the new words, ready to be saved
// again.
TEST(LensWindow, SavingOntoAnotherSnippetAsksFirst)
{
    Window win;
    Library::write(win.lib.root + "/taken.md", "# taken\n\nkeep me\n");
    win.open();
    QTest::mouseClick(win.view->list()->newButton(), Qt::LeftButton);
    Window::type(win.pane().nameField(), "taken");
    Window::type(win.pane().bodyField(), "new words");
    QTest::mouseClick(win.pane().saveButton(), Qt::LeftButton);
    ASSERT_EQ(win.asked.size(), 1);
    EXPECT_TRUE(Library::read(win.lib.root + "/taken.md").endsWith("keep me\n")) << "the answer was no";
    EXPECT_TRUE(win.pane().saveButton()->isEnabled()) << "the form is still unsaved";
    // Takes effect without reopening, as the callback reads the member when it is asked.
    win.replace = true;
    QTest::mouseClick(win.pane().saveButton(), Qt::LeftButton);
    EXPECT_TRUE(Library::read(win.lib.root + "/taken.md").endsWith("new words\n"));
}

// Saving an edited built-in snippet writes a copy into the person's own library and leaves the
// bundle's file as it was. The window then follows the copy: title, sets column and buttons switch
// to those of a user snippet.
TEST(LensWindow, CopyingABuiltInSnippet)
{
    Window win;
    Library::write(win.lib.builtIn + "/formal.md", "# formal\n\n> Be formal\n\nDear Sir\n");
    QDir().mkpath(win.lib.root + "/Built-in"); // a folder of that name shows the bundle's set
    win.open();
    win.chooseSet("Built-in");
    EXPECT_EQ(win.view->list()->title()->text(), "Built-in");
    win.chooseRow("formal");
    LensEditorPane& pane = win.pane();
    EXPECT_TRUE(pane.builtInLine()->isVisible());
    EXPECT_FALSE(pane.deleteButton()->isVisible());
    EXPECT_TRUE(pane.useButton()->isVisible());
    testshots::save(*win.view, win.shots(), "snippets-built-in");

    Window::type(pane.bodyField(), ", kindly");
    QTest::mouseClick(pane.saveButton(), Qt::LeftButton);
    // The bundle's file is compared whole, the copy by its ending, which is the old body with the
    // typed words added.
    EXPECT_EQ(Library::read(win.lib.builtIn + "/formal.md"), "# formal\n\n> Be formal\n\nDear Sir\n");
    EXPECT_TRUE(Library::read(win.lib.root + "/formal.md").endsWith("Dear Sir, kindly\n"));
    EXPECT_EQ(win.view->list()->title()->text(), "My snippets");
    EXPECT_EQ(win.view->sets()->list()->currentRow(), 0) << "the sets column follows to My snippets";
    EXPECT_FALSE(pane.builtInLine()->isVisible());
    EXPECT_TRUE(pane.deleteButton()->isVisible());
}

// The rows a pixel column of `image` crosses that stand out from `ground`, first and last:
// where a field's frame begins and ends.
std::pair<int, int> edges(const QImage& image, int x, int from, int to, QRgb ground)
{
    // Stays -1 for both when no row stands out, so callers must check before comparing. What lies
    // between the first and last row doesn't matter: with rows 14 and 36 standing out the answer
    // is {14, 36}. The rows are clamped to the image, but `x` is not and must lie inside it.
    int first = -1, last = -1;
    for (int y = std::max(0, from); y <= std::min(image.height() - 1, to); ++y)
        if (testpictures::standsOut(image.pixel(x, y), ground, 45)) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

// The first row of the form as drawn: the abbreviation's and the name's fields stand side by side
// at one height, and the "Use" menu shows its whole word with its arrow apart from it.
TEST(LensWindow, TheFirstRowsFieldsLineUpAndTheUseMenuShowsItsWord)
{
    testshots::rerunAt(2);
    Window win;
    Library::write(win.lib.root + "/daily.md", "# daily\n\n> Every day\n\nWhat did you do today?\n");
    win.open();
    win.chooseRow("daily");
    LensEditorPane& pane = win.pane();
    ASSERT_TRUE(pane.useButton()->isVisible());
    const QImage img = win.picture(&pane);
    // The rectangles below are in widget units; multiplying by this turns them into pixels of
    // `img`.
    const qreal dpr = img.devicePixelRatio();
    EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
    img.save(win.shots() + QStringLiteral("/snippets-first-row@%1x.png").arg(dpr));

    const QRect abbrev = within(pane.abbrevField(), &pane), name = within(pane.nameField(), &pane);
    EXPECT_EQ(abbrev.top(), name.top());
    EXPECT_EQ(abbrev.height(), name.height());
    // In the pixels: the frames begin and end on the same rows. The ground is the form's own, left
    // of the fields.
    const QRgb ground = img.pixel(qRound(4 * dpr), qRound((abbrev.top() - 2) * dpr));
    // Six units of room above and below the field, so a frame that sits a little off is still
    // caught whole. At ratio 2 a field whose top is 20 is searched from row 28.
    const int from = qRound((abbrev.top() - 6) * dpr), to = qRound((abbrev.bottom() + 6) * dpr);
    // One column just inside the left end of the abbreviation's field and one just inside the
    // right end of the name's: close to the outer ends they cross the top and bottom of each
    // frame.
    const auto left = edges(img, qRound((abbrev.left() + 3) * dpr), from, to, ground);
    const auto right = edges(img, qRound((name.right() - 3) * dpr), from, to, ground);
    // Two columns that both found nothing would give -1 twice and agree, so each must have found a
    // frame first.
    ASSERT_GE(left.first, 0);
    ASSERT_GE(right.first, 0);
    // One pixel of play for rounding; at ratio 2 that is half a widget unit.
    EXPECT_NEAR(left.first, right.first, 1) << "tops " << left.first << " and " << right.first;
    EXPECT_NEAR(left.second, right.second, 1) << "bottoms " << left.second << " and " << right.second;

    // The menu's word, drawn alone in its font, is as wide as the first ink in the button; right
    // of it, ground before the arrow.
    QWidget* use = pane.useButton();
    EXPECT_EQ(use->property("text").toString(), "Use");
    const QImage button = use->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Leaves out the button's own frame, which would otherwise count as ink at both ends.
    const int inset = qRound(4 * dpr);
    const QRect inside = button.rect().adjusted(inset, inset, -inset, -inset);
    const QRgb face = testpictures::ground(button, inside);
    // An empty picture of the button's size, colour and pixel ratio, so the word drawn on it comes
    // out at the same scale as in the button. The ratio is set before painting, which lets the
    // painter work in widget units.
    QImage word(button.size(), QImage::Format_RGB32);
    word.setDevicePixelRatio(dpr);
    word.fill(face);
    {
        QPainter p(&word);
        p.setFont(use->font());
        p.setPen(use->palette().color(QPalette::ButtonText));
        p.drawText(QPointF(10, use->height() / 2.0), QStringLiteral("Use"));
    }
    // Lists the columns with at least one strong pixel, left to right. The break keeps a column
    // from being listed twice, so first() and last() give the extent of the ink.
    const auto inkColumns = [](const QImage& image, const QRect& area, QRgb on) {
        QList<int> columns;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                if (testpictures::standsOut(image.pixel(x, y), on, 150)) {
                    columns << x;
                    break;
                }
        return columns;
    };
    const QList<int> alone = inkColumns(word, word.rect(), face);
    ASSERT_FALSE(alone.isEmpty());
    const int wide = alone.last() - alone.first() + 1;
    const QList<int> drawn = inkColumns(button, inside, face);
    ASSERT_FALSE(drawn.isEmpty());
    // With a start of 20, a word 40 wide and a gap of 4 pixels at ratio 2, ink in columns 61 to 64
    // counts as between and from 65 on as beyond. Column 60, right after the word, is left
    // uncounted, which allows a pixel of rounding.
    const int start = drawn.first(), gap = qRound(2 * dpr);
    int between = 0, beyond = 0;
    for (int x : drawn) {
        between += x > start + wide && x <= start + wide + gap;
        beyond += x > start + wide + gap;
    }
    EXPECT_EQ(between, 0) << "the arrow touches the word " << wide << " wide from " << start;
    EXPECT_GT(beyond, 0) << "the arrow is drawn right of the word";
    button.save(win.shots() + QStringLiteral("/snippets-use@%1x.png").arg(dpr));
}

// Shows the note turning red and back. ";Review" clashes with the snippet named review although
// the case differs and that file sets no abbreviation of its own. One more letter makes
// ";Reviewx", which is no clash, though it begins with the other name.
TEST(LensWindow, AClashIsSaidInRed)
{
    Window win;
    Library::write(win.lib.root + "/review.md", "# review\n\nbody\n");
    win.open();
    QTest::mouseClick(win.view->list()->newButton(), Qt::LeftButton);
    LensEditorPane& pane = win.pane();
    const QRect note = within(pane.note(), &pane);
    EXPECT_EQ(pane.note()->text(), LensEditorPane::helpLine);
    EXPECT_EQ(reddish(win.picture(&pane), note), 0);

    Window::type(pane.abbrevField(), ";Review");
    EXPECT_EQ(pane.note()->text(), "Also used by review: the longer or first one wins");
    // The note's rectangle is measured again, since a different text may change the layout.
    EXPECT_GT(reddish(win.picture(&pane), within(pane.note(), &pane)), 10);
    testshots::save(*win.view, win.shots(), "snippets-clash");

    Window::type(pane.abbrevField(), "x");
    EXPECT_EQ(pane.note()->text(), LensEditorPane::helpLine);
    EXPECT_EQ(reddish(win.picture(&pane), within(pane.note(), &pane)), 0);
}

// How far the twelfth most different pixel of `area` stands out from its most common one, as a
// ratio of relative luminances.
double contrast(const QImage& image, const QRect& area)
{
    // Relative luminance of an sRGB colour: each channel is made linear, then weighted. Black
    // gives 0 and white 1, so the ratio between them below is 1.05 / 0.05 = 21, the highest there
    // is.
    const auto lum = [](QRgb c) {
        const auto ch = [](int v) {
            const double x = v / 255.0;
            return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * ch(qRed(c)) + 0.7152 * ch(qGreen(c)) + 0.0722 * ch(qBlue(c));
    };
    const double ground = lum(testpictures::ground(image, area));
    std::vector<double> ratios;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const double l = lum(image.pixel(x, y));
            // The lighter of the two goes on top, so light words on dark and dark words on light
            // both give a ratio of 1 or more.
            ratios.push_back((std::max(l, ground) + 0.05) / (std::min(l, ground) + 0.05));
        }
    // Largest first, so index 11 is the twelfth: a handful of stray pixels can't pass for readable
    // words. An area of 5 pixels gives its smallest ratio, and an empty one 1.0, no contrast at
    // all.
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    return ratios.empty() ? 1.0 : ratios[std::min<size_t>(11, ratios.size() - 1)];
}

// In the dark the red words (Delete, a clash) are the scheme's own red and stand out from what
// they are drawn on (2:1 at least, as every text of the windows), as they do in the light.
TEST(LensWindow, TheRedWordsStandOutInBothSchemes)
{
    testshots::rerunAt(2);
    // The palette belongs to the whole application, so it is kept here and put back after the loop
    // for the tests that follow.
    const QPalette saved = QGuiApplication::palette();
    for (Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        SCOPED_TRACE(scheme == Palette::Scheme::dark ? "dark" : "light");
        // Set before the window is made, so that its widgets are built and filled in this scheme.
        QGuiApplication::setPalette(Palette::qpalette(scheme));
        Window win;
        Library::write(win.lib.root + "/review.md", "# review\n\nbody\n");
        Library::write(win.lib.root + "/other.md", "# other\n\nbody\n");
        win.open();
        win.chooseRow("review");
        LensEditorPane& pane = win.pane();
        ASSERT_TRUE(pane.deleteButton()->isVisible());
        // Giving review the other snippet's abbreviation makes the clash while a user snippet is
        // loaded, so Delete and the red note are both in one picture.
        Window::clearAndType(pane.abbrevField(), ";other");
        ASSERT_EQ(pane.note()->text(), "Also used by other: the longer or first one wins");
        const QImage img = win.picture(&pane);
        const qreal dpr = img.devicePixelRatio();
        EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
        // Scales a widget's place to pixels: at ratio 2 a button at (10, 20) of 60 by 30 becomes
        // (20, 40) of 120 by 60.
        const auto part = [&](QWidget* w) {
            const QRect r = within(w, &pane);
            return QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize());
        };
        const int inset = qRound(4 * dpr);
        const QRect face = part(pane.deleteButton()).adjusted(inset, inset, -inset, -inset);
        EXPECT_GE(contrast(img, face), 2.0) << "Delete";
        // Contrast alone would accept plain white or black words, so the colour is counted as
        // well.
        EXPECT_GT(reddish(img, face), 5) << "Delete is red";
        EXPECT_GE(contrast(img, part(pane.note())), 2.0) << "the clash note";
        img.save(win.shots()
                 + QStringLiteral("/snippets-red-%1@%2x.png")
                       .arg(scheme == Palette::Scheme::dark ? "dark" : "light")
                       .arg(dpr));
    }
    QGuiApplication::setPalette(saved);
}

TEST(LensWindow, TheCounterButtonRestartsTheCount)
{
    Window win;
    Library::write(win.lib.root + "/shot.md", "# shot\n\nimg{n}\n");
    // The time is taken from the library's clock, which nothing here moves on, so the count's age
    // is 299 seconds however long the test takes. The fixed format with three decimals keeps the
    // seconds whole; the default of six significant digits would round a large value.
    Library::write(win.lib.root + "/counters.json", QStringLiteral(R"({"shot": {"n": 4, "at": %1}})")
                                                        .arg(QString::number(win.lib.clock.nowSeconds() - 299, 'f', 3))
                                                        .toUtf8());
    win.open();
    win.chooseRow("shot");
    LensEditorPane& pane = win.pane();
    ASSERT_TRUE(pane.counterButton()->isVisible());
    EXPECT_EQ(pane.counterButton()->text(), "Restart at 1 (now 4)");
    EXPECT_GT(ink(win.picture(&pane), within(pane.counterButton(), &pane)), 20);
    testshots::save(*win.view, win.shots(), "snippets-counter");
    QTest::mouseClick(pane.counterButton(), Qt::LeftButton);
    EXPECT_FALSE(pane.counterButton()->isVisible());
    // A restart takes the snippet's entry out of the file instead of writing a 1 into it.
    EXPECT_FALSE(Library::read(win.lib.root + "/counters.json").contains("shot"));
}

// A folder under the root is a set, and files directly in the root are "My snippets". The test
// turns one set off and makes another, checking the store, the disk and the list column after the
// change.
TEST(LensWindow, TheSetsColumn)
{
    Window win;
    Library::write(win.lib.root + "/a.md", "# a\n\nx\n");
    Library::write(win.lib.root + "/Fun/cat.md", "# cat\n\nx\n");
    win.open();
    QListWidget* list = win.view->sets()->list();
    ASSERT_EQ(list->count(), 2);
    QWidget* mine = list->itemWidget(list->item(0));
    EXPECT_EQ(mine->findChildren<QLabel*>().value(1)->text(), "My snippets");
    // Counts a.md alone; cat.md belongs to Fun.
    EXPECT_EQ(mine->findChild<QLabel*>("count")->text(), "1");
    EXPECT_EQ(win.view->list()->title()->text(), "My snippets");

    auto* fun = list->findChild<QCheckBox*>("on:Fun");
    ASSERT_TRUE(fun);
    QTest::mouseClick(fun, Qt::LeftButton);
    EXPECT_EQ(win.ed->store().offSets(), (QSet<QString>{"Fun"}));
    // The box is looked up anew instead of through `fun`, which stays right even if the change
    // made the column build its rows again.
    EXPECT_FALSE(list->findChild<QCheckBox*>("on:Fun")->isChecked());

    // The spaces around the name are dropped: the folder and the title are plain "Work".
    Window::type(win.view->sets()->newSetField(), "  Work ");
    QTest::mouseClick(win.view->sets()->makeButton(), Qt::LeftButton);
    EXPECT_TRUE(QFileInfo(win.lib.root + "/Work").isDir());
    EXPECT_EQ(win.view->list()->title()->text(), "Work");
    EXPECT_TRUE(win.view->list()->emptyLine()->isVisible());
    EXPECT_EQ(win.view->list()->emptyLine()->text(), "Empty set. + to add a snippet.");
    EXPECT_TRUE(win.view->sets()->newSetField()->text().isEmpty());
    // My snippets, Fun and Work: a set that is off keeps its row.
    EXPECT_EQ(list->count(), 3);
}

TEST(LensWindow, TheColumnsKeepTheirWidths)
{
    Window win;
    win.open();
    // The window's minimum size, where the columns have the least room to share.
    win.view->resize(860, 480);
    QCoreApplication::processEvents();
    EXPECT_GE(win.view->sets()->width(), 200);
    EXPECT_LE(win.view->sets()->width(), 260);
    EXPECT_GE(win.view->list()->width(), 260);
    EXPECT_LE(win.view->list()->width(), 420);
    // Not implied by the limits above: sets at 260 and the list at 420 would leave the pane no
    // more than 180 of the 860.
    EXPECT_GT(win.pane().width(), 300);
}

} // namespace

// On a screen narrower than the window's minimum the minimum is lowered to fit, and the
// content is laid out in the window's width, its own columns' minimums being all it needs:
// the whole editor pane is inside the window.
TEST(LensWindow, TheContentIsLaidOutInTheWindowsWidth)
{
    Library lib;
    LensWindow::open(lib.store());
    QWidget* w = LensWindow::window();
    ASSERT_TRUE(w);
    // The frame's margins, needed for the room below, depend on the window being on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QCoreApplication::processEvents();
    auto* view = w->findChild<LensWindowView*>();
    ASSERT_TRUE(view);
    const QSize room
        = QGuiApplication::primaryScreen()->availableGeometry().size().shrunkBy(w->windowHandle()->frameMargins());
    // Stops the test on a wide screen, where the minimum would not be lowered and the checks below
    // would say nothing about a narrow one.
    ASSERT_LT(room.width(), 860) << "the test screen is narrower than the window's minimum";
    EXPECT_EQ(w->minimumWidth(), room.width());
    EXPECT_EQ(view->geometry(), w->rect());
    // If the columns needed more than this, the layout could not fit them in, and the pane at the
    // right would run past the window's edge.
    EXPECT_LE(view->minimumSizeHint().width(), room.width()) << "what the columns need fits";
    const QRect pane(view->pane()->mapTo(w, QPoint(0, 0)), view->pane()->size());
    EXPECT_TRUE(w->rect().contains(pane)) << "the editor pane is inside the window";
    w->close();
}

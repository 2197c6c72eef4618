// Every window the app opens, opened the way the app opens them over a fresh home, and every
// text a person reads in them walked: labels, buttons, fields' hints, tooltips, titles, list
// rows and every menu (the menu bar's, the tray's, the context menus held as actions). None may
// speak of the Mac's places and keys.
#include "base/settings/settings_nav.h"
#include "base/shell/app_name.h"
#include "base/shell/menu_model.h"
#include "gui/settings/settings_view.h"
#include "gui/settings/settings_window.h"
#include "gui/shell/menu_view.h"
#include "support/app_windows.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What the Mac calls its keys and places, which no text on this desktop may say.
const QStringList macWords{QStringLiteral("⌘"),        QStringLiteral("⌥"),         QStringLiteral("⌃"),
                           QStringLiteral("⇧"),        QStringLiteral("Finder"),    QStringLiteral("System Settings"),
                           QStringLiteral("this Mac"), QStringLiteral("iPhone"),    QStringLiteral("macOS"),
                           QStringLiteral("Keychain"), QStringLiteral("App Store"), QStringLiteral("MacBook")};

struct ShownText {
    QString where;
    QString text;
};

// Every text of a window a person can read, and where it is.
class TextWalk {
public:
    void widget(QWidget* w)
    {
        // What is hidden is not read; a window is walked whenever it is open.
        if (!w || seenWidgets_.contains(w) || (!w->isWindow() && !w->isVisibleTo(w->window())))
            return;
        seenWidgets_.insert(w);
        // A pane or a menu rebuilt while the walk goes on may take a freed widget's address: it
        // is a new widget, to be read.
        QObject::connect(w, &QObject::destroyed, &alive_, [this, w] { seenWidgets_.remove(w); });
        const QString at = path(w);
        add(at + QStringLiteral(" tooltip"), w->toolTip());
        add(at + QStringLiteral(" status tip"), w->statusTip());
        add(at + QStringLiteral(" what's this"), w->whatsThis());
        if (w->isWindow()) {
            add(at + QStringLiteral(" title"), w->windowTitle());
            windows_ << w->windowTitle();
        }
        if (auto* l = qobject_cast<QLabel*>(w))
            add(at, l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            add(at, b->text());
        if (auto* e = qobject_cast<QLineEdit*>(w))
            add(at + QStringLiteral(" placeholder"), e->placeholderText());
        if (auto* e = qobject_cast<QTextEdit*>(w))
            add(at + QStringLiteral(" placeholder"), e->placeholderText());
        if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            add(at + QStringLiteral(" placeholder"), e->placeholderText());
        if (auto* n = qobject_cast<gui::NoticePanel*>(w))
            add(at, n->text());
        if (auto* g = qobject_cast<QGroupBox*>(w))
            add(at, g->title());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) {
                add(at + QStringLiteral(" item"), c->itemText(i));
                add(at + QStringLiteral(" item tooltip"), c->itemData(i, Qt::ToolTipRole).toString());
            }
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) {
                add(at + QStringLiteral(" tab"), t->tabText(i));
                add(at + QStringLiteral(" tab tooltip"), t->tabToolTip(i));
            }
        if (auto* v = qobject_cast<QAbstractItemView*>(w); v && v->model())
            for (int r = 0; r < std::min(v->model()->rowCount(), 200); ++r) {
                const QModelIndex i = v->model()->index(r, 0);
                add(at + QStringLiteral(" row"), i.data(Qt::DisplayRole).toString());
                add(at + QStringLiteral(" row tooltip"), i.data(Qt::ToolTipRole).toString());
            }
        for (QAction* a : w->actions())
            action(a, at);
        for (QObject* child : w->children())
            if (auto* cw = qobject_cast<QWidget*>(child))
                widget(cw);
    }

    void action(QAction* a, const QString& at)
    {
        if (!a || seenActions_.contains(a) || !a->isVisible())
            return;
        seenActions_.insert(a);
        QObject::connect(a, &QObject::destroyed, &alive_, [this, a] { seenActions_.remove(a); });
        const QString here = at + QStringLiteral(" › ") + a->text();
        add(here, a->text());
        if (a->toolTip() != a->text())
            add(here + QStringLiteral(" tooltip"), a->toolTip());
        add(here + QStringLiteral(" status tip"), a->statusTip());
        if (QMenu* m = a->menu<QMenu*>()) {
            // A menu is filled as it opens: fill it as a person opening it would.
            emit m->aboutToShow();
            for (QAction* sub : m->actions())
                action(sub, here);
        }
    }

    // The texts that name a Mac word.
    QStringList macTexts() const
    {
        QStringList out;
        for (const ShownText& t : texts_)
            for (const QString& word : macWords)
                if (t.text.contains(word)) {
                    out << t.where + QStringLiteral(": ") + t.text;
                    break;
                }
        return out;
    }
    const QStringList& windows() const { return windows_; }
    bool saw(const QString& where) const
    {
        return std::any_of(texts_.begin(), texts_.end(), [&](const ShownText& t) { return t.where.contains(where); });
    }

private:
    static QString path(const QWidget* w)
    {
        QStringList names;
        for (const QWidget* p = w; p; p = p->parentWidget()) {
            names.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                    : p->objectName());
            if (p->isWindow())
                break;
        }
        return names.join(u'/');
    }
    void add(const QString& where, const QString& text)
    {
        if (!text.trimmed().isEmpty())
            texts_.append({where, text});
    }
    QObject alive_; // the walk's connections end with it
    QSet<QWidget*> seenWidgets_;
    QSet<QAction*> seenActions_;
    QList<ShownText> texts_;
    QStringList windows_;
};

} // namespace

TEST(DesktopWords, NoWindowOfTheAppSpeaksOfTheMac)
{
    appwindows::AppWindows app;
    ASSERT_TRUE(app.open());

    TextWalk walk;
    // Menus are windows of their own, listed in no fixed order: read them after the windows, so
    // a menu bar's menus are read where the menu bar shows them, not first as loose menus.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (bool menus : {false, true})
        for (QWidget* w : windows)
            if (bool(qobject_cast<QMenu*>(w)) == menus)
                walk.widget(w);
    walk.widget(app.menus->trayMenu());
    // The settings window shows one pane at a time: each is read in turn.
    gui::SettingsView* settings = SettingsWindow::view();
    ASSERT_TRUE(settings);
    for (SettingsPane pane : SettingsPanes::all()) {
        if (pane == SettingsPane::toolbox)
            continue; // its own view, read by its own tests
        SettingsNav::shared().setPane(pane);
        settings->redrawNow();
        walk.widget(settings->content());
    }

    // Every window was there to be read, the agents window with its menu bar.
    for (const char* title : {"Roziruvo", "Claude History", "Claude Commands", "Snippets", "Marlo", "Welcome", "Dock",
                              "Floating icon", "Live status"})
        EXPECT_TRUE(walk.windows().contains(QString::fromUtf8(title))) << title;
    EXPECT_TRUE(walk.windows().contains(AppName::shown() + QStringLiteral(" Settings"))) << "the settings window";
    EXPECT_TRUE(walk.saw(QStringLiteral("pane:voice"))) << "the settings panes";
    EXPECT_TRUE(walk.saw(QStringLiteral("HubWindow/QMenuBar › Window › "))) << "the menu bar's menus";
    EXPECT_TRUE(walk.saw(QStringLiteral("notice"))) << "the notice";
    EXPECT_GE(app.alerts->boxes.size(), 1u) << "the prerequisite alert";
    const QStringList mac = walk.macTexts();
    EXPECT_TRUE(mac.isEmpty()) << mac.size() << " texts speak of the Mac:\n" << qPrintable(mac.join(u'\n'));
}

TEST(DesktopWords, TheWindowMenuHasTheWindowManagersCommands)
{
    MenuContext ctx = MenuContext::standard();
    QMenu menu;
    gui::fillMenu(&menu, MenuModel::windowMenu(ctx).children);
    QStringList titles;
    for (const QAction* a : menu.actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Maximise where the Mac zooms, and no bringing all windows to the front.
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"Minimize", "Maximize", "-"}));
    EXPECT_FALSE(titles.contains("Zoom"));
    EXPECT_FALSE(titles.contains("Bring All to Front"));
    EXPECT_NE(titles.value(3), "-") << "no doubled separator where the row was";
}

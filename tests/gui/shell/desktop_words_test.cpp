// Every window the app opens, opened the way the app opens them over a fresh home, and every
// text a person reads in them walked: labels, buttons, fields' hints, tooltips, titles, list
// rows and every menu (the menu bar's, the tray's, the context menus held as actions). None may
// speak of the Mac's places and keys.
#include "base/agents/agent_store.h"
#include "base/dock/overlay.h"
#include "base/guard/prerequisites.h"
#include "base/shell/features.h"
#include "base/shell/menu_model.h"
#include "base/shell/menu_services.h"
#include "base/shell/notice.h"
#include "base/snippets/lens_store.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/chat_bridge/highlighter_setup.h"
#include "gui/commands/commands_window.h"
#include "gui/dock/overlay_panels.h"
#include "gui/guard/alert_dialogs.h"
#include "gui/guard/welcome_window.h"
#include "gui/history/history_window.h"
#include "gui/shell/marlo_window.h"
#include "gui/shell/menu_view.h"
#include "gui/shell/menus.h"
#include "gui/shell/notice_panel.h"
#include "gui/snippets/expander_setup.h"
#include "gui/snippets/lens_window.h"
#include "gui/status/status_window.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"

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
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What the Mac calls its keys and places, which no text on this desktop may say.
const QStringList macWords{QStringLiteral("⌘"),        QStringLiteral("⌥"),      QStringLiteral("⌃"),
                           QStringLiteral("⇧"),        QStringLiteral("Finder"), QStringLiteral("System Settings"),
                           QStringLiteral("this Mac"), QStringLiteral("iPhone"), QStringLiteral("macOS")};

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
    QSet<QWidget*> seenWidgets_;
    QSet<QAction*> seenActions_;
    QList<ShownText> texts_;
    QStringList windows_;
};

// Alerts asked for while the windows open, kept as the boxes they would show.
class KeptAlerts final : public platform::Dialogs {
public:
    int alert(const platform::Alert& alert) override
    {
        keep(alert);
        return int(alert.buttons.size()) - 1; // the last button, "Not Now" or "Later"
    }
    std::function<void()> show(const platform::Alert& alert, std::function<void(int)>) override
    {
        keep(alert);
        return [] {};
    }
    void keep(const platform::Alert& alert)
    {
        boxes.push_back(gui::AlertDialogs::makeBox(alert, nullptr));
        boxes.back()->setWindowModality(Qt::NonModal);
        boxes.back()->show();
    }
    std::vector<std::unique_ptr<QMessageBox>> boxes;
};

} // namespace

TEST(DesktopWords, NoWindowOfTheAppSpeaksOfTheMac)
{
    auto alerts = std::make_shared<KeptAlerts>();
    platform::Dialogs::install(alerts);
    gui::NoticePanel::install();

    // The live Dock overlay, its panels and the dock open, as the start makes them.
    Overlay::Deps deps = Overlay::Deps::process();
    deps.makePanels = [](Overlay& overlay) { gui::OverlayPanels::make(overlay); };
    auto overlay = std::make_unique<Overlay>(std::move(deps), true);
    AgentStore& store = AgentStore::startShared();
    AgentWindows::attachStore(store);
    gui::startHighlighter();

    // The menus over the services the windows install, with no tray: the agents window opens.
    MenuContext ctx = MenuContext::standard();
    AgentWindows::installMenuSeams(ctx.services);
    WelcomeWindow::install();
    gui::installHighlighterMenus(ctx.services);
    gui::installSnippetMenus(ctx.services);
    gui::ShellMenus::Options options;
    options.trayAvailable = [] { return false; };
    gui::ShellMenus* menus = gui::installMenus(ctx, options);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.loaded() && AgentWindows::window(); }, 30000));
    overlay->setDockOpen(true);

    HistoryWindow::toggle();
    CommandsWindow::toggle();
    LensWindow::open(LensStore::locate());
    MarloWindow::show();
    WelcomeWindow::show();
    StatusWindow status(StatusWindow::Env::process());
    status.show();
    // The start's check for what the app needs (claude is not installed here): its alert.
    Setup::check();
    // A paste that ends on the clipboard, and its notice.
    Notice::show(QStringLiteral("Copied. Press ⌘V where you want it."), 3.0);
    QTest::qWait(200);

    TextWalk walk;
    for (QWidget* w : QApplication::topLevelWidgets())
        walk.widget(w);
    walk.widget(menus->trayMenu());
    // Every window was there to be read, the agents window with its menu bar.
    for (const char* title : {"Roziruvo", "Claude History", "Claude Commands", "Snippets", "Marlo", "Welcome", "Dock",
                              "Floating icon", "Live status"})
        EXPECT_TRUE(walk.windows().contains(QString::fromUtf8(title))) << title;
    EXPECT_TRUE(walk.saw(QStringLiteral("HubWindow/QMenuBar › Window › "))) << "the menu bar's menus";
    EXPECT_TRUE(walk.saw(QStringLiteral("notice"))) << "the notice";
    EXPECT_GE(alerts->boxes.size(), 1u) << "the prerequisite alert";
    const QStringList mac = walk.macTexts();
    EXPECT_TRUE(mac.isEmpty()) << mac.size() << " texts speak of the Mac:\n" << qPrintable(mac.join(u'\n'));
    // The boxes are widgets: they go while the application object is still there.
    alerts->boxes.clear();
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

/*
 * Builds menus as MenuItem trees from a MenuContext: features and flavor decide which rows exist,
 * and the context's callbacks supply titles, states and actions. menuContent() gives one flat menu
 * and mainMenu() the menus of a menu bar; both use shared builders such as windowItems() and
 * iconItems(), so a change there shows in both. Service actions go through MenuSeam::chosen(),
 * which reports a missing callback when the row is chosen. States are read while the tree is
 * built, so a tree is a snapshot and a later change needs a new one.
 */
#include "base/shell/menu_model.h"

#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/menu_feedback.h"
#include "base/shell/notice.h"
#include "platform/unix_signals.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

// ---- context and seams ------------------------------------------------------------------

bool MenuContext::on(Feature f) const { return features && features->isOn(f); }
// A null `features` counts as no: on() and allowed() both answer false, and the rows that depend
// on them are left out.
bool MenuContext::allowed(Feature f) const { return features && features->isAllowed(f); }

// The name goes through MenuText::row() because it may hold line breaks or be too long for a menu.
// Without a callback the flavor's name stands in.
QString MenuContext::shownName() const { return MenuText::row(appName ? appName() : flavor.name()); }

QString MenuContext::persona() const { return MenuText::row(personaName ? personaName() : QStringLiteral("Marlo")); }

MenuContext MenuContext::standard()
{
    // The names are callbacks rather than stored text, so each tree built from this context asks
    // for the current ones. Of the services only feedback and quit are set here. `features` points
    // to the shared object and is not owned.
    MenuContext ctx;
    ctx.features = &Features::shared();
    ctx.flavor = Flavor::current();
    ctx.appName = [] { return AppName::shown(); };
    ctx.personaName = [] { return Marlo::name(); };
    ctx.services.feedbackCompose = [] { Feedback::compose(); };
    ctx.services.quit = [] { platform::quitApplication(); };
    return ctx;
}

namespace MenuSeam {

// One wording serves the log and the notice: "guide" gives "guide: not available in this build".
QString missingLine(const QString& what) { return what + QStringLiteral(": not available in this build"); }

// Unlike chosen(), this only logs a missing callback and shows nothing on screen.
void call(const std::function<void()>& f, const QString& what)
{
    if (f)
        f();
    else
        Log::line(missingLine(what));
}

void chosen(const std::function<void()>& f, const QString& what)
{
    if (f) {
        f();
        return;
    }
    // Without the notice, a click on a row that has no callback would look as if nothing had
    // happened.
    Log::line(missingLine(what));
    Notice::show(missingLine(what), noticeSeconds);
}

} // namespace MenuSeam

namespace {

// Rows that a build reads rather than a user chooses would log at every opening of a menu;
// one line per process says enough.
void noteMissingOnce(const QString& what)
{
    // The lock is held over both the test and the insert, so two threads cannot both log the same
    // name. The set is never cleared, whichever context asks.
    static QMutex lock;
    static QSet<QString> noted;
    QMutexLocker guard(&lock);
    if (noted.contains(what))
        return;
    noted.insert(what);
    Log::line(MenuSeam::missingLine(what));
}

std::function<void()> seam(const std::function<void()>& f, const QString& what)
{
    // `f` and `what` are captured by value because the row may outlive the context it was built
    // from. Whether `f` is empty is tested only when the row is chosen, so a row without a service
    // still shows.
    return [f, what] { MenuSeam::chosen(f, what); };
}

std::function<void(bool)> seamBool(const std::function<void(bool)>& f, const QString& what)
{
    // chosen() takes a callback without arguments, so the new state is bound into one. An empty
    // `f` has to be passed on as null: a lambda around it would count as present, and calling `f`
    // inside would throw instead of reporting the missing service.
    return [f, what](bool v) { MenuSeam::chosen(f ? std::function<void()>([f, v] { f(v); }) : nullptr, what); };
}

// The highlighter's default chord until the highlighter itself tells its label.
const QString defaultKeysLabel = QStringLiteral("⌃⌥");

} // namespace

namespace MenuModel {

QString capitalized(const QString& text)
{
    // Word breaks as the desktop's title case makes them: "_" joins, and so does an
    // apostrophe between letters ("don't" stays one word).
    QString out = text;
    // Decides the case of the next letter: the first character of a word is raised and the rest
    // are lowered, so "code-REVIEW" gives "Code-Review" and "2ND draft" gives "2nd Draft".
    bool inWord = false;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // An apostrophe joins only with a word before it and a letter after it. In "'quoted'"
        // neither mark does, so both count as word breaks.
        const bool apostrophe = (c == u'\'' || c == u'\u2019') && inWord && i + 1 < out.size() && out[i + 1].isLetter();
        if (c.isLetterOrNumber() || c.isMark()) {
            out[i] = inWord ? c.toLower() : c.toUpper();
            inWord = true;
        } else if (c == u'_' || apostrophe) {
            // part of the word
        } else {
            inWord = false;
        }
    }
    return out;
}

QString agentLabel(const MenuAgent& agent, const QString& personaName)
{
    // The order matters: a mission title wins even for the agent named "chat", which otherwise
    // carries the persona's name. Any other name is capitalized, so "code_review" gives
    // "Code_review".
    if (agent.missionTitle)
        return MenuText::row(*agent.missionTitle);
    if (agent.name == QLatin1String("chat"))
        return MenuText::row(personaName);
    return MenuText::row(capitalized(agent.name));
}

QList<MenuItem> magicItems(const MenuContext& ctx, bool highlight)
{
    const MenuServices& s = ctx.services;
    QList<MenuItem> rows;
    if (highlight) {
        // The chord is written into the title, not the shortcut field: the default one consists of
        // modifiers alone, for which keySequence() returns an empty string.
        const QString keys = s.highlighter.keysLabel ? s.highlighter.keysLabel() : defaultKeysLabel;
        rows << MenuItem::button(QStringLiteral("magic.highlight"), QStringLiteral("Highlight  ") + keys,
                                 seam(s.highlighter.highlight, QStringLiteral("highlight")));
    }
    const bool guide = ctx.on(Feature::guide);
    // With guide off, the mossby flavor still gets Enhance and Take to Chat but not the guide row.
    // magicMenu() makes the same test, so the two must change together or that menu could come out
    // empty.
    const bool tools = guide || ctx.flavor == Flavor::mossby;
    if (guide)
        rows << MenuItem::button(QStringLiteral("magic.guide"), QStringLiteral("Guide me…"),
                                 seam(s.guideStart, QStringLiteral("guide")));
    if (tools) {
        rows << MenuItem::button(QStringLiteral("magic.enhance"), QStringLiteral("Enhance…"),
                                 seam(s.enhanceOpen, QStringLiteral("enhance")));
        rows << MenuItem::button(QStringLiteral("magic.takeToChat"), QStringLiteral("Take to Chat"),
                                 seam(s.takeToChatStart, QStringLiteral("take to chat")));
    }
    return rows;
}

QList<MenuItem> windowItems(const MenuContext& ctx)
{
    const MenuServices& s = ctx.services;
    QList<MenuItem> rows;
    if (ctx.on(Feature::history))
        rows << MenuItem::button(QStringLiteral("history"), QStringLiteral("History…"),
                                 seam(s.historyToggle, QStringLiteral("history window")), QStringLiteral("⌘Y"));
    // Offered while the edition and the policy allow it, whatever the user's own switch says.
    if (ctx.allowed(Feature::usage))
        rows << MenuItem::button(QStringLiteral("usage"), QStringLiteral("Usage…"),
                                 seam(s.usageToggle, QStringLiteral("usage window")));
    if (ctx.on(Feature::commands))
        rows << MenuItem::button(QStringLiteral("commands"), QStringLiteral("Claude Commands…"),
                                 seam(s.commandsToggle, QStringLiteral("commands window")));
    // The agent store is read only while chat is on: its first read creates it.
    if (ctx.on(Feature::chat)) {
        if (!s.agents.list) {
            noteMissingOnce(QStringLiteral("agent list"));
        } else {
            const QString persona = ctx.persona();
            for (const MenuAgent& agent : s.agents.list()) {
                // Callbacks and name are copied out because the action runs later, when `agent` is
                // gone and the context may be too.
                const auto select = s.agents.select;
                const auto show = s.agents.show;
                const QString name = agent.name;
                rows << MenuItem::button(QStringLiteral("agent:") + agent.name,
                                         QStringLiteral("Open ") + agentLabel(agent, persona) + QStringLiteral("…"),
                                         [select, show, name] {
                                             std::function<void()> open;
                                             // Opening an agent needs both services, and select()
                                             // runs first so that the agent is already chosen when
                                             // show() is called. If either is missing neither
                                             // runs: `open` stays empty and chosen() reports it.
                                             if (select && show)
                                                 open = [select, show, name] {
                                                     select(name);
                                                     show();
                                                 };
                                             MenuSeam::chosen(open, QStringLiteral("agents window"));
                                         });
            }
        }
    }
    return rows;
}

QList<MenuItem> iconItems(const MenuContext& ctx)
{
    const auto& o = ctx.services.overlay;
    // A missing getter reads as off. The floating icon's row is then unchecked, and the dock's
    // row, which is offered only while the icon is off, appears as well.
    const bool iconOn = o.iconOn && o.iconOn();
    QList<MenuItem> rows;
    // not a setting: the item's id, named for the setting it switches
    rows << MenuItem::checkbox(QStringLiteral("overlay.icon"), QStringLiteral("Floating icon"), iconOn,
                               seamBool(o.setIconOn, QStringLiteral("dock overlay")));
    if (!iconOn)
        rows << MenuItem::checkbox(QStringLiteral("overlay.dock"), QStringLiteral("Show the dock"),
                                   o.dockOpen && o.dockOpen(), seamBool(o.setDockOpen, QStringLiteral("dock overlay")));
    return rows;
}

// "Talk to <persona>: talk keys on", where the voice feature is on.
static QList<MenuItem> talkItems(const MenuContext& ctx)
{
    // With voice off the list is empty, so callers can append it without a test of their own.
    if (!ctx.on(Feature::voice))
        return {};
    const auto& v = ctx.services.voiceAgent;
    return {MenuItem::checkbox(QStringLiteral("talk"),
                               QStringLiteral("Talk to ") + ctx.persona() + QStringLiteral(": talk keys on"),
                               v.enabled && v.enabled(), seamBool(v.setEnabled, QStringLiteral("voice agent")))};
}

QList<MenuItem> menuContent(const MenuContext& ctx)
{
    const MenuServices& s = ctx.services;
    QList<MenuItem> rows = talkItems(ctx);
    rows << magicItems(ctx, ctx.on(Feature::capture));
    // Separators are added without regard to what surrounds them; tidy() at the end drops those
    // that turn out first, last or doubled. With capture and lenses both off, this one and the
    // next have nothing between them and at most one remains.
    rows << MenuItem::separator();
    if (ctx.on(Feature::lenses))
        rows << MenuItem::submenu(QStringLiteral("snippets"), QStringLiteral("Snippets"),
                                  s.snippetsMenu ? s.snippetsMenu() : QList<MenuItem>{});
    // The highlighter's menu is asked for with false here and with true in highlightMenu(), so the
    // two places may get different rows.
    if (ctx.on(Feature::capture))
        rows << MenuItem::submenu(QStringLiteral("highlightOptions"), QStringLiteral("Highlight options"),
                                  s.highlighter.menu ? s.highlighter.menu(false) : QList<MenuItem>{});
    rows << MenuItem::separator();
    rows << windowItems(ctx);
    rows << MenuItem::separator();
    rows << iconItems(ctx);
    rows << MenuItem::button(QStringLiteral("settings"), QStringLiteral("Settings…"),
                             seam(s.settingsOpen, QStringLiteral("settings window")), QStringLiteral("⌘,"));
    rows << MenuItem::button(QStringLiteral("feedback"), QStringLiteral("Send Feedback…"),
                             seam(s.feedbackCompose, QStringLiteral("feedback")));
    rows << MenuItem::button(QStringLiteral("quit"), QStringLiteral("Quit ") + ctx.shownName(),
                             seam(s.quit, QStringLiteral("quit")), QStringLiteral("⌘Q"));
    return MenuTree::tidy(std::move(rows));
}

MenuItem applicationMenu(const MenuContext& ctx)
{
    const MenuServices& s = ctx.services;
    // The name is read once, so the menu's title and its About and Quit rows agree within one
    // tree.
    const QString name = ctx.shownName();
    QList<MenuItem> rows;
    rows << MenuItem::button(QStringLiteral("about"), QStringLiteral("About ") + name,
                             seam(s.about, QStringLiteral("about panel")));
    rows << MenuItem::separator();
    rows << windowItems(ctx);
    rows << MenuItem::separator();
    // Our settings row takes the place of the platform's own; there is no other.
    rows << MenuItem::button(QStringLiteral("settings"), QStringLiteral("Settings…"),
                             seam(s.settingsOpen, QStringLiteral("settings window")), QStringLiteral("⌘,"));
    rows << MenuItem::separator();
    rows << MenuItem::button(QStringLiteral("quit"), QStringLiteral("Quit ") + name,
                             seam(s.quit, QStringLiteral("quit")), QStringLiteral("⌘Q"));
    return MenuItem::submenu(QStringLiteral("app"), name, MenuTree::tidy(std::move(rows)));
}

// A row of the platform's standard Edit and Window commands, run by the focused window.
static MenuItem standardRow(const MenuContext& ctx, const QString& what, const char* id, const char* title,
                            const char* keys)
{
    // `id` serves twice, as the row's id and as the command passed to `standard`, so a rename
    // changes both. It is read as Latin-1, while title and keys are read as UTF-8 because glyphs
    // such as "⌘" need it.
    const QString command = QString::fromLatin1(id);
    return MenuItem::button(
        command, QString::fromUtf8(title),
        [standard = ctx.services.standard, command, what] {
            std::function<void()> run;
            // The command is bound into a call without arguments. With no `standard` service `run`
            // stays empty, and chosen() names `what`, which stands for the whole group of commands
            // and not the single row.
            if (standard)
                run = [standard, command] { standard(command); };
            MenuSeam::chosen(run, what);
        },
        QString::fromUtf8(keys));
}

MenuItem editMenu(const MenuContext& ctx)
{
    // These rows depend on neither feature nor flavor: without a `standard` service they still
    // show, and choosing one brings up the notice.
    const auto row = [&](const char* id, const char* title, const char* keys) {
        return standardRow(ctx, QStringLiteral("edit commands"), id, title, keys);
    };
    return MenuItem::submenu(QStringLiteral("edit"), QStringLiteral("Edit"),
                             {row("edit.undo", "Undo", "⌘Z"), row("edit.redo", "Redo", "⇧⌘Z"), MenuItem::separator(),
                              row("edit.cut", "Cut", "⌘X"), row("edit.copy", "Copy", "⌘C"),
                              row("edit.paste", "Paste", "⌘V"), row("edit.selectAll", "Select All", "⌘A")});
}

// Highlighting and snippets paste into other apps: an edition or a policy that takes the
// feature away takes these menus away too. The user's own switch leaves them in place.
std::optional<MenuItem> highlightMenu(const MenuContext& ctx)
{
    if (!ctx.allowed(Feature::capture))
        return std::nullopt;
    // A highlighter without a menu callback still gives the Highlight menu, only with no rows in
    // it.
    const auto& h = ctx.services.highlighter;
    return MenuItem::submenu(QStringLiteral("highlight"), QStringLiteral("Highlight"),
                             h.menu ? h.menu(true) : QList<MenuItem>{});
}

std::optional<MenuItem> snippetsMenu(const MenuContext& ctx)
{
    // menuContent() tests on() for its own Snippets submenu, so with the feature allowed but
    // switched off the submenu is missing there while this menu remains.
    if (!ctx.allowed(Feature::lenses))
        return std::nullopt;
    const auto& s = ctx.services;
    return MenuItem::submenu(QStringLiteral("snippets"), QStringLiteral("Snippets"),
                             s.snippetsMenu ? s.snippetsMenu() : QList<MenuItem>{});
}

std::optional<MenuItem> magicMenu(const MenuContext& ctx)
{
    // This is the test behind `tools` in magicItems(), so a menu that gets past it has at least
    // two rows. The false passed below leaves out the highlight row.
    if (!ctx.on(Feature::guide) && ctx.flavor != Flavor::mossby)
        return std::nullopt;
    return MenuItem::submenu(QStringLiteral("magic"), QStringLiteral("Magic"), magicItems(ctx, false));
}

MenuItem windowMenu(const MenuContext& ctx)
{
    const auto row = [&](const char* id, const char* title, const char* keys) {
        return standardRow(ctx, QStringLiteral("window commands"), id, title, keys);
    };
    QList<MenuItem> rows{row("window.minimize", "Minimize", "⌘M"), row("window.zoom", "Zoom", ""),
                         MenuItem::separator(), row("window.front", "Bring All to Front", ""), MenuItem::separator()};
    // Where the desktop has no tray this menu bar stands in for the tray's menu: the talk keys'
    // switch is here beside the overlay's, so it can be reached without one.
    rows << talkItems(ctx);
    rows << iconItems(ctx);
    // With no windows listed this separator comes last, and tidy() removes it.
    rows << MenuItem::separator();
    if (ctx.services.windows) {
        // The number is the window's place in this list, "window:0" for the first, so the same
        // window may have another id in a later tree.
        int n = 0;
        for (const MenuWindow& w : ctx.services.windows()) {
            // The row's new state is ignored, so choosing the active window raises it again and
            // switches nothing off. `raise` is copied because the action runs after the loop has
            // ended.
            const auto raise = w.raise;
            rows << MenuItem::checkbox(QStringLiteral("window:%1").arg(n++), MenuText::row(w.title), w.active,
                                       [raise](bool) {
                                           if (raise)
                                               raise();
                                       });
        }
    }
    return MenuItem::submenu(QStringLiteral("window"), QStringLiteral("Window"), MenuTree::tidy(std::move(rows)));
}

// The row has the same id, title and service as the feedback row in menuContent().
MenuItem helpMenu(const MenuContext& ctx)
{
    // "Send Feedback…" stands where the platform's help row would be.
    return MenuItem::submenu(QStringLiteral("help"), QStringLiteral("Help"),
                             {MenuItem::button(QStringLiteral("feedback"), QStringLiteral("Send Feedback…"),
                                               seam(ctx.services.feedbackCompose, QStringLiteral("feedback")))});
}

QList<MenuItem> mainMenu(const MenuContext& ctx)
{
    // These two menus are there in every context, as are Window and Help at the end; the three
    // between may each be absent, and the rest keep their order. With capture and lenses not
    // allowed and guide off outside mossby, the bar is the application menu, Edit, Window and
    // Help.
    QList<MenuItem> menus{applicationMenu(ctx), editMenu(ctx)};
    // Our own menus stand between the platform's Edit and Window menus, in this order.
    for (auto m : {highlightMenu(ctx), snippetsMenu(ctx), magicMenu(ctx)})
        if (m)
            menus << *m;
    menus << windowMenu(ctx) << helpMenu(ctx);
    return menus;
}

} // namespace MenuModel

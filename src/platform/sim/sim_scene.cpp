// Scene files and the application templates: the Claude app (and its Grok Bot variant), the
// browser and the dock, or a tree the scene spells out.
#include "platform/sim/sim_desktop.h"

#include "platform/defaults.h"
#include "platform/sim/sim_dialogs.h"
#include "platform/stored_file.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <cmath>

namespace platform::sim {

namespace {
// Returns false whatever happens, so a loader can store its reason and leave in one statement. A
// null `reason` is allowed and the text is then dropped.
bool fail(QString* reason, const QString& why)
{
    if (reason)
        *reason = why;
    return false;
}

// A scene is a page of JSON and its pictures are screenshots: what is larger, or not a
// regular file at all (a pipe would hang the start, a device never ends), is refused.
constexpr qint64 kSceneLimit = 16 << 20;
// In bytes: 64 << 20 is 67,108,864, four times the limit for the scene itself.
constexpr qint64 kPictureLimit = 64 << 20;

// A file the scene names, read with the bounded reader; `why` says what stood in the way.
std::optional<QByteArray> sceneFile(const QString& path, qint64 limit, QString* why)
{
    // The read comes first and the file is examined only after it failed, to name the cause. `why`
    // is written without a null test, so callers must pass a real string; on success it stays as
    // it was.
    if (std::optional<QByteArray> bytes = stored::whole(path, limit))
        return bytes;
    // Existence is tested before the kind of file because isFile() is false for a missing path
    // too, which would otherwise be reported as "not a regular file".
    const QFileInfo info(path);
    if (!info.exists())
        *why = QStringLiteral("No such file");
    else if (!info.isFile())
        *why = QStringLiteral("not a regular file");
    else if (info.size() > limit)
        *why = QStringLiteral("it holds %1 bytes, more than %2").arg(info.size()).arg(limit);
    else
        *why = QStringLiteral("it cannot be read");
    return std::nullopt;
}

// Reads [x, y, width, height], for example [120, 80, 1000, 720]. None means the value is missing
// or malformed; callers decide whether that is an error or a reason to use a default. The signs of
// the sizes are not looked at here.
std::optional<AxRect> rectFrom(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    if (!v.isArray() || a.size() != 4)
        return std::nullopt;
    for (const QJsonValue& x : a)
        if (!x.isDouble())
            return std::nullopt;
    return AxRect{a[0].toDouble(), a[1].toDouble(), a[2].toDouble(), a[3].toDouble()};
}

// A delay: seconds, or "never".
std::optional<SimDelay> delayFrom(const QJsonValue& v)
{
    // Two levels of optional carry three results. 0.5 gives a delay of half a second, "never"
    // gives a present SimDelay that is itself empty, and anything else, such as -1 or true, gives
    // an empty outer value that the caller reports as an error.
    if (v.isDouble() && v.toDouble() >= 0)
        return SimDelay(v.toDouble());
    if (v.toString() == QLatin1String("never"))
        return SimDelay(std::nullopt);
    return std::nullopt;
}

struct MenuItem {
    const char* title;
    const char* cmdChar;
    int modifiers; // -1: none
    int glyph;     // -1: none
    bool enabled;
    const char* action;  // "paste" or nothing
    const char* submenu; // a title: the item opens a submenu holding one item of that name
};
} // namespace

// Stores an element under a fresh id and links it to its parent in both directions. With parent 0
// nothing points at the new element, so the caller must keep the returned id where it will be
// found: as a window's element, a menu bar, an extra or one of the application's children.
quint64 SimDesktop::add(SimElement e, quint64 parent)
{
    e.id = nextElement_++;
    e.parent = parent;
    if (parent && elements_.contains(parent)) {
        elements_[parent].children.append(e.id);
        // Window and pid are inherited only where the caller left them 0, so builders fill them in
        // for roots and let descendants take them from above.
        if (!e.window)
            e.window = elements_[parent].window;
        if (!e.pid)
            e.pid = elements_[parent].pid;
    }
    // Keys are entered only at this moment. An element that gets its key after it was added has to
    // be entered in keys_ separately, as the sheet in buildClaude() is.
    if (!e.key.isEmpty())
        keys_.insert(e.key, e.id);
    const quint64 id = e.id;
    elements_.insert(id, std::move(e));
    return id;
}

// Creates a window together with its AXWindow root element, which shares its frame; each holds the
// other's number. What is later added below that root inherits the window number and pid through
// add(). The result refers to the stored record, so callers set layer, document or picture through
// it, and they finish with it before adding another window.
SimWindow& SimDesktop::addWindow(SimApp& app, const QString& title, const AxRect& frame)
{
    SimWindow w;
    w.number = nextWindow_++;
    w.pid = app.pid;
    w.title = title;
    w.frame = frame;
    // A growing counter, so a new window starts in front of the earlier ones in its layer.
    w.recency = ++recency_;
    SimElement root;
    root.role = QStringLiteral("AXWindow");
    root.subrole = QStringLiteral("AXStandardWindow");
    root.window = w.number;
    root.pid = app.pid;
    root.frame = frame;
    w.element = add(root, 0);
    app.windows.append(w.number);
    // Only the application's first window becomes focused and main here; later ones leave the
    // focus where it is.
    if (!app.focusedWindow) {
        app.focusedWindow = w.number;
        w.main = true;
    }
    windows_.insert(w.number, w);
    return windows_[w.number];
}

// Adds one title to a menu bar and hangs its menu below it. The items come as JSON, so the
// built-in templates and the scene's own "menus" share this one path. The id returned is that of
// the bar item, not of the menu it opens.
quint64 SimDesktop::menu(SimApp& app, quint64 bar, const QString& title, const QJsonArray& items)
{
    SimElement top;
    top.role = QStringLiteral("AXMenuBarItem");
    top.title = title;
    top.pid = app.pid;
    // The bar lays its items out from the left, each as wide as its title, so they can be pointed at.
    double x = 10;
    // The new title starts where the rightmost existing one ends, or at 10 on an empty bar.
    // "Apple" has 5 letters and is 8 * 5 + 20 = 60 wide, covering 10 to 70; a following "Claude"
    // is 68 wide and covers 70 to 138.
    for (quint64 c : elements_[bar].children)
        x = std::max(x, elements_[c].frame.maxX());
    top.frame = {x, 0, 8.0 * double(title.size()) + 20, 24};
    const quint64 barItem = add(top, bar);
    menuItems(app, barItem, items);
    return barItem;
}

// Puts an AXMenu under `parent` and the items under that menu. `parent` is a bar item at the top
// level and a menu item for a submenu, so the tree alternates between items and menus at each
// depth. The items get no frames; only the bar's titles have places on the screen.
void SimDesktop::menuItems(SimApp& app, quint64 parent, const QJsonArray& items)
{
    SimElement m;
    m.role = QStringLiteral("AXMenu");
    m.pid = app.pid;
    const quint64 menuId = add(m, parent);
    for (const QJsonValue& v : items) {
        // A submenu's item may be given by its title alone.
        const QJsonObject o = v.isString() ? QJsonObject{{QStringLiteral("title"), v.toString()}} : v.toObject();
        SimElement item;
        item.role = QStringLiteral("AXMenuItem");
        item.pid = app.pid;
        item.title = o.value(QStringLiteral("title")).toString();
        // The shortcut fields are set only when the key is present. Modifiers 0 is a real value, ⌘
        // alone, so a default of 0 could not be told from an item without modifiers.
        if (o.contains(QStringLiteral("char")))
            item.menuChar = o.value(QStringLiteral("char")).toString();
        if (o.contains(QStringLiteral("modifiers")))
            item.menuModifiers = o.value(QStringLiteral("modifiers")).toInteger();
        if (o.contains(QStringLiteral("glyph")))
            item.menuGlyph = o.value(QStringLiteral("glyph")).toInteger();
        item.enabled = o.value(QStringLiteral("enabled")).toBool(true);
        // "paste" is the one action taken from a menu item; other names are passed over without an
        // error, unlike the actions of elements in buildTree().
        if (o.value(QStringLiteral("action")).toString() == QLatin1String("paste"))
            item.onPress.append({QStringLiteral("paste"), {}, {}});
        // The item is stored before its submenu is built, because the nested menu needs this id as
        // its parent.
        const quint64 id = add(item, menuId);
        if (o.contains(QStringLiteral("submenu")))
            menuItems(app, id, o.value(QStringLiteral("submenu")).toArray());
    }
}

// Builds one chat window and a full menu bar. The parts' ids are kept in the SimApp, so other code
// can reach the box, the button or the sheet without searching the tree. All positions derive from
// the window's frame, so a scene can move or resize the window and the layout follows.
void SimDesktop::buildClaude(SimApp& app, const QJsonObject& options)
{
    // The frame is optional here: one that is missing or malformed gives the default, not an
    // error.
    const AxRect f = rectFrom(options.value(QStringLiteral("frame"))).value_or(AxRect{120, 80, 1000, 720});
    SimWindow& w = addWindow(app, app.name, f);
    w.main = true;
    const quint64 win = w.element;
    // Only prepares an element and remembers its parent. Nothing is stored until put(), which
    // leaves room to set the texts and actions in between. put() works on a copy, so a change made
    // to the pair afterwards does not reach the tree; later changes go through elements_.
    auto el = [&](const char* role, AxRect frame, quint64 parent) {
        SimElement e;
        e.role = QLatin1String(role);
        e.frame = frame;
        return std::pair{e, parent};
    };
    auto put = [&](std::pair<SimElement, quint64> p) { return add(std::move(p.first), p.second); };

    auto [content, contentParent] = el("AXGroup", {f.x, f.y + 28, f.width, f.height - 28}, win);
    const quint64 contentId = add(content, contentParent);

    auto search = el("AXTextField", {f.x + 20, f.y + 40, 300, 28}, contentId);
    search.first.description = QStringLiteral("Search");
    search.first.placeholder = QStringLiteral("Search");
    // An empty text is still a value: the field is present and blank. Left unset, the element
    // would count as one that has no value at all.
    search.first.value = QString();
    app.search = put(search);

    // With the default frame this runs from y 160 to 610 (80 + 80, height 720 - 270), ending ten
    // above the composer, which starts at 80 + 720 - 180 = 620.
    auto transcript = el("AXGroup", {f.x + 20, f.y + 80, f.width - 40, f.height - 270}, contentId);
    transcript.first.description = QStringLiteral("Chat messages");
    app.transcript = put(transcript);

    const double composerY = f.y + f.height - 180;
    auto composer = el("AXGroup", {f.x + 20, composerY, f.width - 40, 160}, contentId);
    app.composer = put(composer);
    // The text box sits one group deeper than the send button, which hangs from the composer
    // directly. Code that walks from one to the other has to climb past this group first.
    auto boxParent = el("AXGroup", {f.x + 30, composerY + 10, f.width - 140, 140}, app.composer);
    const quint64 boxParentId = put(boxParent);
    auto box = el("AXTextArea", {f.x + 40, composerY + 20, f.width - 160, 110}, boxParentId);
    box.first.placeholder = QStringLiteral("Write your prompt to Claude");
    box.first.value = QString();
    // The key is built from the bundle id, so a scene's actions can name the box as their target
    // and two applications on this template stay apart as long as their bundle ids differ.
    box.first.key = app.bundleId + QStringLiteral("#box");
    app.box = put(box);
    auto send = el("AXButton", {f.x + f.width - 100, composerY + 90, 60, 40}, app.composer);
    send.first.description = QStringLiteral("Send message");
    send.first.onPress.append({QStringLiteral("send"), {}, {}});
    app.sendButton = put(send);
    // Return in the box runs the same action as a press of the button. The box is already stored,
    // so the action is added to the stored element and not to the local `box`.
    elements_[app.box].onReturn.append({QStringLiteral("send"), {}, {}});

    // Another text area in the same window. It has no key and its id is not kept, so app.box still
    // means the main one; what sets them apart in the tree is their placeholder, place and parent.
    if (options.value(QStringLiteral("secondComposer")).toBool(false)) {
        auto second = el("AXTextArea", {f.x + f.width - 360, f.y + 40, 320, 60}, contentId);
        second.first.placeholder = QStringLiteral("Reply…");
        second.first.value = QString();
        put(second);
    }
    if (options.value(QStringLiteral("sheet")).toBool(false)) {
        const AxRect b = elements_[app.box].frame;
        // The sheet is centred on the text box and so covers its middle. By default the box is
        // centred at (580, 695), which puts the sheet at (380, 625), 400 by 140. It hangs from the
        // window, beside the content group and not inside it.
        auto sheet = el("AXSheet", {b.midX() - 200, b.midY() - 70, 400, 140}, win);
        sheet.first.description = QStringLiteral("Update available");
        app.sheet = put(sheet);
        const AxRect s = elements_[app.sheet].frame;
        auto dismiss = el("AXButton", {s.x + s.width - 110, s.y + s.height - 44, 90, 30}, app.sheet);
        dismiss.first.title = QStringLiteral("Not Now");
        dismiss.first.key = app.bundleId + QStringLiteral("#dismiss");
        const quint64 d = put(dismiss);
        elements_[app.sheet].key = app.bundleId + QStringLiteral("#sheet");
        // The sheet was stored without a key, so add() entered none; this line does it. The
        // dismiss button's "hide" action names its target by that key and could not be resolved
        // without the entry.
        keys_.insert(elements_[app.sheet].key, app.sheet);
        elements_[d].onPress.append({QStringLiteral("hide"), elements_[app.sheet].key, {}});
    }
    // Typing goes to the box from the start, even when the sheet lies over it.
    app.focusedElement = app.box;

    SimElement bar;
    bar.role = QStringLiteral("AXMenuBar");
    // A menu bar has no parent to inherit from, so its pid is set by hand. Its window stays 0,
    // which marks it as belonging to the application.
    bar.pid = app.pid;
    app.menuBar = add(bar, 0);
    const QString n = app.name;
    // Produces the same JSON form that menuItems() reads from a scene. An argument left out leaves
    // its key out too, so "no shortcut" stays different from a shortcut with modifiers 0.
    auto item
        = [](const QString& title, std::optional<QString> c = std::nullopt, std::optional<int> mods = std::nullopt) {
              QJsonObject o{{QStringLiteral("title"), title}};
              if (c)
                  o.insert(QStringLiteral("char"), *c);
              if (mods)
                  o.insert(QStringLiteral("modifiers"), *mods);
              return o;
          };
    // Menu modifiers as the platform numbers them: 0 is ⌘ alone, 1 adds ⇧, 2 adds ⌥.
    menu(app, app.menuBar, QStringLiteral("Apple"), {item(QStringLiteral("About This Mac"))});
    QJsonObject services = item(QStringLiteral("Services"));
    services.insert(QStringLiteral("submenu"), QJsonArray{QStringLiteral("Services Preferences…")});
    // Hide and Hide Others share the letter H and differ only in their modifiers, 0 and 2. A
    // search for a shortcut must therefore compare both fields and not the letter alone.
    menu(app, app.menuBar, n,
         {item(QStringLiteral("About ") + n), item(QStringLiteral("Settings…"), QStringLiteral(","), 0), services,
          item(QStringLiteral("Hide ") + n, QStringLiteral("H"), 0),
          item(QStringLiteral("Hide Others"), QStringLiteral("H"), 2),
          item(QStringLiteral("Quit ") + n, QStringLiteral("Q"), 0)});
    QJsonObject share = item(QStringLiteral("Share"));
    share.insert(QStringLiteral("submenu"), QJsonArray{QStringLiteral("Copy Link")});
    menu(app, app.menuBar, QStringLiteral("File"),
         {item(QStringLiteral("New Session"), QStringLiteral("N"), 0),
          item(QStringLiteral("New Session in New Window")), share});
    QJsonObject paste = item(QStringLiteral("Paste"), QStringLiteral("V"), 0);
    paste.insert(QStringLiteral("action"), QStringLiteral("paste"));
    // Two items use V: Paste with ⌘ alone, and Paste and Match Style with 3, which is 1 + 2 and
    // adds both ⇧ and ⌥. Only the first carries the paste action. The item with an empty title is
    // how a separator shows up among a menu's items.
    menu(app, app.menuBar, QStringLiteral("Edit"),
         {item(QStringLiteral("Undo"), QStringLiteral("Z"), 0), item(QString()),
          item(QStringLiteral("Cut"), QStringLiteral("X"), 0), item(QStringLiteral("Copy"), QStringLiteral("C"), 0),
          paste, item(QStringLiteral("Paste and Match Style"), QStringLiteral("V"), 3), item(QStringLiteral("Delete")),
          item(QStringLiteral("Select All"), QStringLiteral("A"), 0)});
    // Two less usual items: one whose shortcut is given by a glyph number with no letter, and one
    // that has a shortcut but is disabled. Code reading the menus has to cope with both.
    QJsonObject glyph{{QStringLiteral("title"), QStringLiteral("Toggle Sidebar")}, {QStringLiteral("glyph"), 23}};
    QJsonObject disabled = item(QStringLiteral("Actual Size"), QStringLiteral("0"), 0);
    disabled.insert(QStringLiteral("enabled"), false);
    menu(app, app.menuBar, QStringLiteral("View"),
         {item(QStringLiteral("Search…"), QStringLiteral("K"), 1), glyph, disabled});
}

// Builds a toolbar with an address field, and a web area, for each window listed. An empty list
// still gives one window, titled "New Tab", so the browser has at least one.
void SimDesktop::buildBrowser(SimApp& app, const QJsonArray& windows)
{
    QJsonArray list = windows;
    if (list.isEmpty())
        list.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("New Tab")}});
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        // A malformed frame falls back to the default here, while a window of an application
        // without a template is refused for it.
        const AxRect f = rectFrom(o.value(QStringLiteral("frame"))).value_or(AxRect{80, 60, 1100, 760});
        SimWindow& w = addWindow(app, o.value(QStringLiteral("title")).toString(), f);
        // The document is set before the address field is made, because the field shows it.
        // Without one, the window has no document and the field holds an empty text.
        if (o.contains(QStringLiteral("document")))
            w.document = o.value(QStringLiteral("document")).toString();
        SimElement toolbar;
        toolbar.role = QStringLiteral("AXToolbar");
        toolbar.frame = {f.x, f.y + 28, f.width, 44};
        const quint64 tb = add(toolbar, w.element);
        SimElement address;
        address.role = QStringLiteral("AXTextField");
        address.description = QStringLiteral("Smart Search");
        address.value = w.document.value_or(QString());
        address.frame = {f.x + 200, f.y + 36, f.width - 400, 28};
        add(address, tb);
        SimElement web;
        web.role = QStringLiteral("AXWebArea");
        web.title = w.title;
        // The web area starts below the 28 of the title bar and the 44 of the toolbar, hence 72.
        // For the default window that is y 132 with a height of 688, down to the window's lower
        // edge at 820.
        web.frame = {f.x, f.y + 72, f.width, f.height - 72};
        add(web, w.element);
    }
}

// Lays out a row of square tiles at the bottom of the first screen. loadScene() reads the screens
// before the applications, so a scene's own screen size is known by now; the fixed size covers an
// empty list.
void SimDesktop::buildDock(SimApp& app, const QJsonArray& items)
{
    QStringList names;
    for (const QJsonValue& v : items)
        names << v.toString();
    if (names.isEmpty())
        names = {QStringLiteral("Finder"), QStringLiteral("Safari"), QStringLiteral("Claude")};
    const double tile = 64;
    const double width = tile * names.size();
    const AxRect screen = screens_.isEmpty() ? AxRect{0, 0, 1440, 900} : screens_.first().axFrame;
    SimElement list;
    list.role = QStringLiteral("AXList");
    list.pid = app.pid;
    // Centred, with a gap of 6 below. Three names on a 1440 by 900 screen make a row 192 wide at x
    // 720 - 96 = 624 and y 900 - 64 - 6 = 830.
    list.frame = {screen.midX() - width / 2, screen.maxY() - tile - 6, width, tile};
    const quint64 id = add(list, 0);
    // The dock has no window, so its list is attached to the application itself. add() does not do
    // that for an element without a parent.
    app.children.append(id);
    for (int i = 0; i < names.size(); ++i) {
        SimElement item;
        item.role = QStringLiteral("AXDockItem");
        item.subrole = QStringLiteral("AXApplicationDockItem");
        item.title = names[i];
        item.frame = {list.frame.x + i * tile, list.frame.y, tile, tile};
        add(item, id);
    }
}

// Builds the elements a scene spells out, depth first. For a window, `window` is its number and
// `parent` its root element; both are 0 for children of the application. The first mistake stops
// the work and leaves what was already added, which does no harm in fromScene(), since it then
// drops the whole desktop.
bool SimDesktop::buildTree(SimApp& app, quint64 window, quint64 parent, const QJsonArray& elements, QString* reason)
{
    for (const QJsonValue& v : elements) {
        if (!v.isObject())
            return fail(reason, QStringLiteral("an element of %1 is not an object").arg(app.bundleId));
        const QJsonObject o = v.toObject();
        SimElement e;
        e.role = o.value(QStringLiteral("role")).toString();
        if (e.role.isEmpty())
            return fail(reason, QStringLiteral("an element of %1 has no role").arg(app.bundleId));
        // Set here and not left to add(), because elements hanging from the application have no
        // parent to take the pid from.
        e.pid = app.pid;
        e.window = window;
        e.key = o.value(QStringLiteral("id")).toString();
        e.subrole = o.value(QStringLiteral("subrole")).toString();
        e.title = o.value(QStringLiteral("title")).toString();
        e.description = o.value(QStringLiteral("description")).toString();
        e.placeholder = o.value(QStringLiteral("placeholder")).toString();
        e.help = o.value(QStringLiteral("help")).toString();
        e.identifier = o.value(QStringLiteral("identifier")).toString();
        // As with the templates, "value": "" is an empty text, while a missing key means an
        // element without a value.
        if (o.contains(QStringLiteral("value")))
            e.value = o.value(QStringLiteral("value")).toString();
        e.enabled = o.value(QStringLiteral("enabled")).toBool(true);
        e.hidden = o.value(QStringLiteral("hidden")).toBool(false);
        // A frame may be left out, but one that is given must be right: a typing slip is reported
        // with the element's id instead of silently moving the element.
        if (o.contains(QStringLiteral("frame"))) {
            const auto f = rectFrom(o.value(QStringLiteral("frame")));
            if (!f)
                return fail(reason, QStringLiteral("element \"%1\" has a frame that is not four numbers").arg(e.key));
            e.frame = *f;
        }
        if (o.contains(QStringLiteral("char")))
            e.menuChar = o.value(QStringLiteral("char")).toString();
        if (o.contains(QStringLiteral("modifiers")))
            e.menuModifiers = o.value(QStringLiteral("modifiers")).toInteger();
        if (o.contains(QStringLiteral("glyph")))
            e.menuGlyph = o.value(QStringLiteral("glyph")).toInteger();
        // Both lists share one format: "do" names the kind, "target" and "text" are its arguments.
        // An unknown kind fails the load. Targets are not looked up at this point, so an action
        // may name an element that appears later in the scene.
        for (const char* list : {"onPress", "onReturn"})
            for (const QJsonValue& a : o.value(QLatin1String(list)).toArray()) {
                const QJsonObject ao = a.toObject();
                static const QStringList kinds{"focus", "setValue",   "send",     "navigate", "show",
                                               "hide",  "openWindow", "activate", "paste"};
                const SimAction act{ao.value(QStringLiteral("do")).toString(),
                                    ao.value(QStringLiteral("target")).toString(),
                                    ao.value(QStringLiteral("text")).toString()};
                if (!kinds.contains(act.kind))
                    return fail(reason, QStringLiteral("unknown action \"%1\"").arg(act.kind));
                (QLatin1String(list) == QLatin1String("onPress") ? e.onPress : e.onReturn).append(act);
            }
        const bool focused = o.value(QStringLiteral("focused")).toBool(false);
        const quint64 id = add(e, parent);
        // Only a root outside any window goes on the application's own list; deeper elements are
        // reached through their parent's children.
        if (!parent && !window)
            app.children.append(id);
        if (focused)
            focusLocked(app, id);
        // The element is stored before its children, which need its id. A missing "children" reads
        // as an empty array, and that ends the recursion.
        if (!buildTree(app, window, id, o.value(QStringLiteral("children")).toArray(), reason))
            return false;
    }
    return true;
}

// Reads one application in a fixed order: the template's identity, the scene's overrides, the pid,
// the timings, then the windows and elements, the menus and the extras. The record must be in
// apps_ before the builders run, as they work on the stored one.
bool SimDesktop::loadApp(const QJsonObject& a, const QString& baseDir, QString* reason)
{
    SimApp app;
    const QString templ = a.value(QStringLiteral("template")).toString();
    // Both chat variants carry the template name "claude", so code that goes by templateName
    // treats them alike. The local `templ` keeps the scene's own word for the choices below.
    app.templateName = templ == QLatin1String("grok") ? QStringLiteral("claude") : templ;
    if (templ == QLatin1String("claude")) {
        app.bundleId = QStringLiteral("com.anthropic.claudefordesktop");
        app.name = QStringLiteral("Claude");
    } else if (templ == QLatin1String("grok")) {
        app.bundleId = QStringLiteral("com.anysphere.sand");
        app.name = QStringLiteral("Grok Bot");
    } else if (templ == QLatin1String("dock")) {
        app.bundleId = QStringLiteral("com.apple.dock");
        app.name = QStringLiteral("Dock");
        app.policy = ActivationPolicy::accessory;
    } else if (!templ.isEmpty() && templ != QLatin1String("browser")) {
        return fail(reason, QStringLiteral("unknown template \"%1\"").arg(templ));
    }
    // The scene's values are read after the template's and win over them. The browser template
    // sets no bundle id, so such an application must bring its own or it fails the next test.
    if (a.contains(QStringLiteral("bundle")))
        app.bundleId = a.value(QStringLiteral("bundle")).toString();
    if (a.contains(QStringLiteral("name")))
        app.name = a.value(QStringLiteral("name")).toString();
    if (app.bundleId.isEmpty())
        return fail(reason, QStringLiteral("an app has neither a template nor a bundle id"));
    const QJsonValue pid = a.value(QStringLiteral("pid"));
    if (pid.isDouble()) {
        app.pid = pid.toInteger();
    } else {
        // Scene apps are numbered from 4001; on a machine just started our own process may hold
        // one of those numbers, and the app that would have it moves out of the way.
        app.pid = 4000 + appOrder_.size() + 1;
        // If the second application would get 4002 and that is our own pid, it becomes 104002. The
        // loop goes on as long as the number is taken, which covers a pid that an earlier
        // application asked for itself.
        while (app.pid == selfPid_ || apps_.contains(app.pid))
            app.pid += 100'000;
    }
    // Aimed at a pid the scene gave: it must be positive, unused by another application and not
    // our own. Such a number is refused and not moved, since the scene may rely on it.
    if (app.pid <= 0 || apps_.contains(app.pid) || app.pid == selfPid_)
        return fail(reason, QStringLiteral("pid %1 of %2 is not free").arg(app.pid).arg(app.bundleId));
    // The default path contains the name, so it has to be worked out after the name's override.
    app.bundlePath = a.value(QStringLiteral("path")).toString(QStringLiteral("/Applications/%1.app").arg(app.name));
    if (a.value(QStringLiteral("policy")).toString() == QLatin1String("accessory"))
        app.policy = ActivationPolicy::accessory;
    app.latency = a.value(QStringLiteral("latency")).toDouble(0);
    app.hung = a.value(QStringLiteral("hung")).toBool(false);
    const QJsonObject options = a.value(QStringLiteral("options")).toObject();
    // Pairs each option's name with the field it sets. A missing option keeps the default from
    // SimApp; "never" empties the field; 0.5 sets half a second. The pointers lead into the local
    // `app`, so this must finish before the record is copied into apps_.
    for (auto [key, slot] : {std::pair{"landing", &app.landing}, std::pair{"pictureLanding", &app.pictureLanding},
                             std::pair{"activation", &app.activation}, std::pair{"send", &app.send}}) {
        if (!options.contains(QLatin1String(key)))
            continue;
        const auto d = delayFrom(options.value(QLatin1String(key)));
        if (!d)
            return fail(reason, QStringLiteral("option %1 of %2 is neither seconds nor \"never\"")
                                    .arg(QLatin1String(key), app.bundleId));
        *slot = *d;
    }
    app.insertsText = options.value(QStringLiteral("insertText")).toBool(true);
    apps_.insert(app.pid, app);
    appOrder_.append(app.pid);
    // From here on the stored record is the one to change. `app` was copied, and anything written
    // to it now would be lost.
    SimApp& in = apps_[app.pid];
    if (templ == QLatin1String("claude") || templ == QLatin1String("grok")) {
        buildClaude(in, options);
    } else if (templ == QLatin1String("browser")) {
        buildBrowser(in, a.value(QStringLiteral("windows")).toArray());
    } else if (templ == QLatin1String("dock")) {
        buildDock(in, a.value(QStringLiteral("items")).toArray());
    } else {
        for (const QJsonValue& wv : a.value(QStringLiteral("windows")).toArray()) {
            const QJsonObject wo = wv.toObject();
            const auto f = rectFrom(wo.value(QStringLiteral("frame")));
            // Without a template there is no default size, so each window needs a frame of its
            // own.
            if (!f)
                return fail(reason, QStringLiteral("a window of %1 has no frame of four numbers").arg(in.bundleId));
            SimWindow& w = addWindow(in, wo.value(QStringLiteral("title")).toString(), *f);
            w.layer = wo.value(QStringLiteral("layer")).toInt(0);
            w.minimized = wo.value(QStringLiteral("minimized")).toBool(false);
            if (wo.contains(QStringLiteral("document")))
                w.document = wo.value(QStringLiteral("document")).toString();
            if (wo.contains(QStringLiteral("picture"))) {
                // A relative name is taken from the scene's folder, an absolute one as it stands.
                const QString file = QDir(baseDir).absoluteFilePath(wo.value(QStringLiteral("picture")).toString());
                QString why;
                const std::optional<QByteArray> png = sceneFile(file, kPictureLimit, &why);
                // Covers two failures: the file could not be read, and then `why` holds the cause,
                // or it was read but did not decode, and then the message says it is not a PNG.
                if (!png || !w.picture.loadFromData(*png, "PNG"))
                    return fail(reason, QStringLiteral("window picture %1 cannot be read: %2")
                                            .arg(file, png ? QStringLiteral("not a PNG") : why));
            }
            // Copied out of the window record first, so that building the tree does not depend on
            // the reference staying good.
            const quint64 number = w.number, root = w.element;
            if (!buildTree(in, number, root, wo.value(QStringLiteral("elements")).toArray(), reason))
                return false;
        }
        // Elements outside any window come last; the two zeros make buildTree() put them on the
        // application's own list.
        if (!buildTree(in, 0, 0, a.value(QStringLiteral("children")).toArray(), reason))
            return false;
    }
    // A scene's "menus" replaces the template's bar as a whole: menuBar now points at the new one
    // and nothing is merged. An empty list therefore gives an application whose menu bar has no
    // titles.
    if (a.contains(QStringLiteral("menus"))) {
        SimElement bar;
        bar.role = QStringLiteral("AXMenuBar");
        bar.pid = in.pid;
        in.menuBar = add(bar, 0);
        for (const QJsonValue& m : a.value(QStringLiteral("menus")).toArray())
            menu(in, in.menuBar, m.toObject().value(QStringLiteral("title")).toString(),
                 m.toObject().value(QStringLiteral("items")).toArray());
    }
    if (a.contains(QStringLiteral("extras"))) {
        SimElement bar;
        bar.role = QStringLiteral("AXMenuBar");
        bar.pid = in.pid;
        // The extras get a bar of their own, apart from menuBar, and only the bar's id is kept in
        // the application; the items are its children. An item whose frame is missing or malformed
        // is still added, without a place.
        const quint64 extras = add(bar, 0);
        in.extras.append(extras);
        for (const QJsonValue& x : a.value(QStringLiteral("extras")).toArray()) {
            SimElement item;
            item.role = QStringLiteral("AXMenuBarItem");
            item.subrole = QStringLiteral("AXMenuExtra");
            item.description = x.toObject().value(QStringLiteral("description")).toString();
            item.title = x.toObject().value(QStringLiteral("title")).toString();
            if (const auto f = rectFrom(x.toObject().value(QStringLiteral("frame"))))
                item.frame = *f;
            add(item, extras);
        }
    }
    // Done last, once the windows that may have to come forward exist.
    if (a.value(QStringLiteral("front")).toBool(false))
        bringToFrontLocked(in, false);
    return true;
}

// Checks the script while loading and puts each step on the clock. Times count from the load and
// not from the previous step, so the steps may be listed in any order. A malformed step fails the
// scene here instead of being noticed halfway through a run.
bool SimDesktop::loadScript(const QJsonArray& steps, QString* reason)
{
    // Has to be kept in step with the branches below: a name added only here would load without
    // complaint and then do nothing when its time comes.
    static const QStringList kinds{"activate", "type",  "key",  "flags", "click",  "drag",
                                   "copy",     "grant", "deny", "hang",  "unhang", "wake"};
    for (const QJsonValue& v : steps) {
        const QJsonObject s = v.toObject();
        const QString what = s.value(QStringLiteral("do")).toString();
        // A missing or textual time is refused, as it would otherwise read as 0 and run the step
        // at the start.
        if (!s.value(QStringLiteral("t")).isDouble() || s.value(QStringLiteral("t")).toDouble() < 0)
            return fail(reason, QStringLiteral("a script step has no time \"t\""));
        if (!kinds.contains(what))
            return fail(reason, QStringLiteral("unknown script step \"%1\"").arg(what));
        // Seconds become whole milliseconds: 0.25 gives 250. The step is captured by value,
        // because the loop has moved on when it runs; `this` is captured as a bare pointer, so the
        // desktop must still exist then.
        clock_->after(qint64(std::llround(s.value(QStringLiteral("t")).toDouble() * 1000)), [this, s, what] {
            // The name is turned into a permission when the step runs. One it does not know gives
            // none, and the grant and deny branch is then not taken.
            const auto permission = [&]() -> std::optional<Permission> {
                const QString p = s.value(QStringLiteral("permission")).toString();
                if (p == QLatin1String("accessibility"))
                    return Permission::accessibility;
                if (p == QLatin1String("screen"))
                    return Permission::screen;
                if (p == QLatin1String("input"))
                    return Permission::input;
                if (p == QLatin1String("microphone"))
                    return Permission::microphone;
                if (p == QLatin1String("speech"))
                    return Permission::speech;
                return std::nullopt;
            };
            if (what == QLatin1String("activate"))
                activate(s.value(QStringLiteral("app")).toString());
            else if (what == QLatin1String("type"))
                type(s.value(QStringLiteral("text")).toString());
            else if (what == QLatin1String("key"))
                key(s.value(QStringLiteral("code")).toInt(), quint64(s.value(QStringLiteral("flags")).toInteger()));
            else if (what == QLatin1String("flags"))
                flags(quint64(s.value(QStringLiteral("mask")).toInteger()));
            else if (what == QLatin1String("click")) {
                // A coordinate that is missing from the array reads as 0.
                const QJsonArray at = s.value(QStringLiteral("at")).toArray();
                click({at.at(0).toDouble(), at.at(1).toDouble()});
            } else if (what == QLatin1String("drag")) {
                const QJsonArray from = s.value(QStringLiteral("from")).toArray();
                const QJsonArray to = s.value(QStringLiteral("to")).toArray();
                drag({from.at(0).toDouble(), from.at(1).toDouble()}, {to.at(0).toDouble(), to.at(1).toDouble()});
            } else if (what == QLatin1String("copy"))
                copy(s.value(QStringLiteral("text")).toString());
            else if ((what == QLatin1String("grant") || what == QLatin1String("deny")) && permission())
                grant(*permission(), what == QLatin1String("grant"));
            else if (what == QLatin1String("hang") || what == QLatin1String("unhang")) {
                // The application is looked up when the step runs, so the step acts on what exists
                // by then. If there is none of that name, the step has no effect.
                if (auto a = app(s.value(QStringLiteral("app")).toString()))
                    setHung(a->pid, what == QLatin1String("hang"));
            } else if (what == QLatin1String("wake"))
                wake();
        });
    }
    return true;
}

// Fills the desktop from the scene's JSON under the lock. The order matters in places: screens
// come before applications, because the dock is laid out on the first one. A false return can
// leave the desktop half filled, so the caller must throw it away, as fromScene() does.
bool SimDesktop::loadScene(const QJsonObject& scene, const QString& baseDir, QString* reason)
{
    std::lock_guard l(lock_);
    // The format's number. A missing one, or "1" written as a text, reads as 0 and is refused.
    if (scene.value(QStringLiteral("scene")).toInt(0) != 1)
        return fail(reason, QStringLiteral("\"scene\" must be 1"));

    const QString root = scene.value(QStringLiteral("root")).toString();
    // Without a "root" the desktop gets a temporary folder that goes away together with ownRoot_,
    // so the path must not be used after that. A root the scene names is taken from the scene's
    // folder, created if need be and left in place afterwards.
    if (root.isEmpty()) {
        ownRoot_ = std::make_unique<QTemporaryDir>();
        root_ = ownRoot_->path();
    } else {
        root_ = QDir(baseDir).absoluteFilePath(root);
        QDir().mkpath(root_);
    }

    const QJsonObject os = scene.value(QStringLiteral("os")).toObject();
    // The present value serves as the default, so a scene needs to name only what differs.
    // developerTools is the exception: left out, it becomes true.
    identity_.os = os.value(QStringLiteral("name")).toString(identity_.os);
    identity_.version = os.value(QStringLiteral("version")).toString(identity_.version);
    identity_.major = os.value(QStringLiteral("major")).toInt(identity_.major);
    identity_.host = os.value(QStringLiteral("host")).toString(identity_.host);
    identity_.user = os.value(QStringLiteral("user")).toString(identity_.user);
    identity_.shell = scene.value(QStringLiteral("shell")).toString(identity_.shell);
    identity_.developerTools = scene.value(QStringLiteral("developerTools")).toBool(true);

    const QJsonObject self = scene.value(QStringLiteral("self")).toObject();
    selfPath_ = self.value(QStringLiteral("path")).toString();
    selfInfo_ = self.value(QStringLiteral("info")).toObject();
    if (self.value(QStringLiteral("entitlements")).isObject())
        selfEntitlements_ = self.value(QStringLiteral("entitlements")).toObject();
    // Entered after "info" was read, so the short form "bundle" wins over an identifier given
    // there.
    if (self.contains(QStringLiteral("bundle")))
        selfInfo_.insert(QStringLiteral("CFBundleIdentifier"), self.value(QStringLiteral("bundle")));

    const QJsonArray screens = scene.value(QStringLiteral("screens")).toArray();
    QList<std::pair<AxRect, AxRect>> frames;
    for (const QJsonValue& v : screens) {
        const QJsonObject o = v.toObject();
        const auto frame = rectFrom(o.value(QStringLiteral("frame")));
        // An empty rectangle is refused as well, since the pointer, the dock and the captures are
        // measured against the screens.
        if (!frame || frame->isEmpty())
            return fail(reason, QStringLiteral("a screen has no frame of four numbers"));
        // Left out, the visible part is the whole screen; given but malformed, it is an error and
        // not replaced by the default.
        const auto visible
            = o.contains(QStringLiteral("visible")) ? rectFrom(o.value(QStringLiteral("visible"))) : frame;
        if (!visible)
            return fail(reason, QStringLiteral("a screen's visible frame is not four numbers"));
        ScreenInfo s;
        s.name = o.value(QStringLiteral("name")).toString(QStringLiteral("Built-in Display"));
        s.axFrame = *frame;
        s.axVisibleFrame = *visible;
        s.scale = o.value(QStringLiteral("scale")).toDouble(2);
        screens_.append(s);
    }
    if (screens_.isEmpty()) {
        ScreenInfo s;
        s.name = QStringLiteral("Built-in Display");
        s.axFrame = {0, 0, 1440, 900};
        s.axVisibleFrame = {0, 25, 1440, 875};
        s.scale = 2;
        screens_.append(s);
    }
    // Each screen is converted with the height of the first, so that one is the reference for all
    // and its place in the list matters. The loop runs after the list is complete, which lets the
    // default screen go through the same conversion.
    const double h = screens_.first().axFrame.height;
    for (ScreenInfo& s : screens_) {
        s.frame = toNs(s.axFrame, h);
        s.visibleFrame = toNs(s.axVisibleFrame, h);
    }
    pointer_ = {screens_.first().axFrame.midX(), screens_.first().axFrame.midY()};

    const QJsonObject perms = scene.value(QStringLiteral("permissions")).toObject();
    // A scene without "permissions" has everything granted. Once the object is there, what it does
    // not name is refused: {"screen": true} leaves accessibility and input denied, and the
    // microphone and speech at status 0.
    const bool all = !scene.contains(QStringLiteral("permissions"));
    privacy_->set(Permission::accessibility, perms.value(QStringLiteral("accessibility")).toBool(all));
    privacy_->set(Permission::screen, perms.value(QStringLiteral("screen")).toBool(all));
    privacy_->set(Permission::input, perms.value(QStringLiteral("input")).toBool(all));
    // These two take a number and not a switch, so a scene can also describe a user who has not
    // been asked yet.
    privacy_->setStatus(Permission::microphone, perms.value(QStringLiteral("microphone")).toInt(all ? 3 : 0));
    privacy_->setStatus(Permission::speech, perms.value(QStringLiteral("speech")).toInt(all ? 3 : 0));
    privacy_->setSettingsPanes(perms.value(QStringLiteral("panes")).toBool(true));
    privacy_->setWayland(perms.value(QStringLiteral("wayland")).toBool(false));
    shortcuts_->setOffered(perms.value(QStringLiteral("shortcuts")).toBool(false));
    identity_.location = perms.value(QStringLiteral("location")).toInt(0);
    identity_.calendar = perms.value(QStringLiteral("calendar")).toInt(0);
    identity_.mail = perms.value(QStringLiteral("mail")).toString(QStringLiteral("unasked"));
    const QJsonObject requests = perms.value(QStringLiteral("requests")).toObject();
    // The answers are only stored here and come into play when the application asks. "grant-after
    // 2" for the screen leaves it as set above until two seconds after the request.
    for (auto it = requests.begin(); it != requests.end(); ++it) {
        const auto answer = Answer::parse(it.value().toString());
        if (!answer)
            return fail(reason, QStringLiteral("request answer \"%1\" is not grant, deny or grant-after <seconds>")
                                    .arg(it.value().toString()));
        static const QHash<QString, Permission> names{{"accessibility", Permission::accessibility},
                                                      {"screen", Permission::screen},
                                                      {"input", Permission::input},
                                                      {"microphone", Permission::microphone},
                                                      {"speech", Permission::speech}};
        // The calendar is no member of Permission, so its answer is kept with the identity. A name
        // that is neither this nor in the table fails the load, which catches misspellings.
        if (it.key() == QLatin1String("calendar"))
            identity_.calendarAnswer = *answer;
        else if (names.contains(it.key()))
            privacy_->answer(names[it.key()], *answer);
        else
            return fail(reason, QStringLiteral("unknown permission \"%1\"").arg(it.key()));
    }
    const QJsonObject location = scene.value(QStringLiteral("location")).toObject();
    // Taken only as an array of exactly three; with any other length the position stays as it was,
    // without an error.
    if (const QJsonArray fix = location.value(QStringLiteral("fix")).toArray(); fix.size() == 3)
        identity_.fix = GeoFix{fix[0].toDouble(), fix[1].toDouble(), fix[2].toDouble()};
    if (location.contains(QStringLiteral("place"))) {
        const QJsonObject p = location.value(QStringLiteral("place")).toObject();
        // A key the scene leaves out is a text the platform did not give.
        const auto text = [&p](const char* key) {
            // Keeps a missing text apart from an empty one. A key that is absent or no string
            // gives a null QString; "" gives an empty one that is not null, and the last line sees
            // to that even where toString() returns null.
            const QJsonValue v = p.value(QLatin1String(key));
            if (!v.isString())
                return QString();
            const QString t = v.toString();
            return t.isNull() ? QStringLiteral("") : t;
        };
        identity_.place = Placemark{text("name"), text("locality"), text("administrativeArea"), text("country"),
                                    text("subLocality")};
    }
    const QJsonObject links = scene.value(QStringLiteral("links")).toObject();
    // Keys are stored in lower case, so a lookup has to lower its own key first. A value that is
    // not a boolean counts as true.
    for (auto it = links.begin(); it != links.end(); ++it)
        links_.insert(it.key().toLower(), it.value().toBool(true));
    const QJsonObject cloud = scene.value(QStringLiteral("cloud")).toObject();
    identity_.cloudStatus = cloud.value(QStringLiteral("status")).toInt(3);
    identity_.cloudFail = cloud.value(QStringLiteral("fail")).toString();
    const QJsonObject net = scene.value(QStringLiteral("network")).toObject();
    // An empty list is a real setting, a machine without addresses, and differs from a missing
    // key, which leaves the defaults alone.
    if (net.contains(QStringLiteral("addresses")))
        identity_.addresses = net.value(QStringLiteral("addresses")).toVariant().toStringList();
    if (net.contains(QStringLiteral("interfaces")))
        identity_.interfaces = net.value(QStringLiteral("interfaces")).toVariant().toStringList();

    // The order in the scene counts: it decides the automatic pids, and since each new window is
    // more recent than the last, later applications start in front within a layer unless one asks
    // for "front".
    for (const QJsonValue& v : scene.value(QStringLiteral("apps")).toArray())
        if (!loadApp(v.toObject(), baseDir, reason))
            return false;

    const QJsonObject pb = scene.value(QStringLiteral("pasteboard")).toObject();
    // A text wins when the scene gives both a text and a picture.
    if (pb.contains(QStringLiteral("string")))
        copy(pb.value(QStringLiteral("string")).toString());
    else if (pb.contains(QStringLiteral("png"))) {
        const QString file = QDir(baseDir).absoluteFilePath(pb.value(QStringLiteral("png")).toString());
        QString why;
        const std::optional<QByteArray> png = sceneFile(file, kPictureLimit, &why);
        if (!png)
            return fail(reason, QStringLiteral("pasteboard picture %1 cannot be read: %2").arg(file, why));
        // The bytes are passed on undecoded, so a file that is no picture is accepted here, unlike
        // a window's picture.
        copyItems({PasteboardItem{{PasteboardType::png, *png}}});
    }

    for (const QJsonValue& v : scene.value(QStringLiteral("alerts")).toArray())
        dialogs_->answer(v.toObject().value(QStringLiteral("message")).toString(),
                         v.toObject().value(QStringLiteral("button")).toString());

    if (!loadScript(scene.value(QStringLiteral("script")).toArray(), reason))
        return false;

    if (const QString record = scene.value(QStringLiteral("record")).toString(); !record.isEmpty()) {
        recordPath_ = QDir(baseDir).absoluteFilePath(record);
        QFile f(recordPath_);
        // Opened only to empty it: a record from an earlier run is gone, and a path that cannot be
        // written is reported at the start and not at the first entry.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(reason, QStringLiteral("record file %1 cannot be written").arg(recordPath_));
    }
    return true;
}

// The way each desktop with a scene is made: construct it, load the scene, then write the scene's
// defaults. On failure the half-built desktop is released with the shared pointer and the caller
// gets null, with the cause in `reason` if one was passed.
std::shared_ptr<SimDesktop> SimDesktop::fromScene(const QJsonObject& scene, const QString& baseDir, QString* reason,
                                                  std::shared_ptr<Clock> clock)
{
    std::shared_ptr<SimDesktop> d(new SimDesktop(std::move(clock)));
    d->general_ = d->makeGeneral();
    if (!d->loadScene(scene, baseDir, reason))
        return nullptr;
    // Scene defaults go where the application will read them.
    const QJsonObject defaults = scene.value(QStringLiteral("defaults")).toObject();
    // Each key names one defaults file, which is replaced as a whole and not merged. The files lie
    // under the environment's configuration folder, not under the scene's root. They are written
    // after the scene has loaded, so a faulty scene leaves them untouched.
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        QFile f(Defaults::fileFor(Folders::fromEnvironment().configRoot, it.key()));
        // Opening a file does not create its folder, so this has to come first.
        QDir().mkpath(QFileInfo(f).absolutePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(QJsonDocument(it.value().toObject()).toJson()) < 0) {
            if (reason)
                *reason = QStringLiteral("defaults of %1 cannot be written").arg(it.key());
            return nullptr;
        }
    }
    return d;
}

// Reads a scene from a file in three steps that fail separately: reading, parsing, and the test
// for an object. `reason` may be null, which is why the reader gets a local string instead.
std::shared_ptr<SimDesktop> SimDesktop::load(const QString& path, QString* reason, std::shared_ptr<Clock> clock)
{
    QString why;
    const std::optional<QByteArray> bytes = sceneFile(path, kSceneLimit, &why);
    if (!bytes) {
        if (reason)
            *reason = why;
        return nullptr;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        if (reason)
            *reason = QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
        return nullptr;
    }
    // An array at the top is valid JSON and passes the parser, so it needs a test of its own.
    if (!doc.isObject()) {
        if (reason)
            *reason = QStringLiteral("not a JSON object");
        return nullptr;
    }
    // The scene's own folder becomes the base for the relative names inside it, so a scene and its
    // pictures can be moved together and do not depend on the working directory.
    return fromScene(doc.object(), QFileInfo(path).absolutePath(), reason, std::move(clock));
}

// The smallest scene that loads, with just the format's number. The defaults do the rest: one 1440
// by 900 screen, all permissions granted, no applications and a temporary root.
std::shared_ptr<SimDesktop> SimDesktop::builtIn(std::shared_ptr<Clock> clock)
{
    QString unused;
    return fromScene(QJsonObject{{QStringLiteral("scene"), 1}}, QDir::currentPath(), &unused, std::move(clock));
}

} // namespace platform::sim

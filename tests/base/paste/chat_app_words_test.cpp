// How the windows name the chat app of the Claude role: the Claude app where it is here, the
// app the user set in chatApps.claude (by its desktop file's name, else its id), or none set,
// which every text says with the setting that names one; and the Claude commands' press by
// title saying why it did not happen in those words.
#include "base/paste/chat_app_words.h"
#include "base/commands/commands_model.h"
#include "base/paste/paste_settings.h"
#include "support/paste_rig.h"

#include <gtest/gtest.h>

using ChatAppWords::Named;

namespace {

// Scenes written as JSON describe which apps a fake desktop has, and PasteRig builds a workspace
// and settings from them. ChatAppWords::claudeRole() reads both to decide which app plays the
// Claude role, and the resulting Named is what the wording functions turn into text. The second
// test goes through CommandsModel instead, pressing a menu item by title and checking the reason
// given when nothing was pressed. In all three scenes Safari is in front, so the app in front is
// never the one that should be named.
const QByteArray claudeHere = R"({"permissions": {"accessibility": true}, "apps": [
    {"template": "claude", "pid": 4101},
    {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102, "front": true}]})";
// Mousepad is listed by its bundle id, which the cases put into chatApps.claude, and by a separate
// name, which the texts should show in place of the id.
const QByteArray mousepadHere = R"({"permissions": {"accessibility": true}, "apps": [
    {"template": "browser", "bundle": "org.xfce.mousepad", "name": "Mousepad", "pid": 4103},
    {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102, "front": true}]})";
// With Safari alone, neither the Claude app nor an app the user set can be found.
const QByteArray nothingHere = R"({"permissions": {"accessibility": true}, "apps": [
    {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102, "front": true}]})";

CommandsModel::Deps deps(PasteRig& rig)
{
    CommandsModel::Deps d;
    d.bridge = rig.deps;
    d.engine = [] { return std::optional<QString>(); };
    return d;
}

} // namespace

TEST(ChatAppWords, TheChatAppIsNamedAsTheUserKnowsIt)
{
    const struct {
        const char* what;
        QByteArray scene;
        QStringList set; // chatApps.claude; empty: unset
        // A default Named, written {} in the table, stands for no chat app at all.
        Named named;
        const char* paste;
        const char* tab;
        const char* read;
    } cases[] = {
        {"the Claude app running",
         claudeHere,
         {},
         {Named::Kind::claude, "Claude"},
         "Paste into Claude",
         "Claude app",
         "Read live from the Claude app's menus."},
        {"nothing set on a new desktop",
         nothingHere,
         {},
         {},
         "Paste into the chat app",
         "Chat app",
         "Read live from the chat app's menus."},
        {"the user's app, installed",
         mousepadHere,
         {"org.xfce.mousepad"},
         {Named::Kind::user, "Mousepad"},
         "Paste into Mousepad",
         "Mousepad",
         "Read live from Mousepad's menus."},
        {"the installed one of the user's two",
         mousepadHere,
         {"org.example.gone", "org.xfce.mousepad"},
         {Named::Kind::user, "Mousepad"},
         "Paste into Mousepad",
         "Mousepad",
         "Read live from Mousepad's menus."},
        {"the user's app, not installed",
         nothingHere,
         {"org.example.chatter"},
         {Named::Kind::user, "org.example.chatter"},
         "Paste into org.example.chatter",
         "org.example.chatter",
         "Read live from org.example.chatter's menus."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own rig, so a setting stored by one case cannot reach the next.
        PasteRig rig(c.scene);
        // An empty list leaves the key unset instead of storing an empty value.
        if (!c.set.isEmpty())
            rig.defaults->set(paste_settings::claudeApps.key, c.set);
        // The ids are tried against the desktop: with org.example.gone and org.xfce.mousepad set,
        // the first is not found and the second gives "Mousepad". When none is found, the id
        // itself becomes the name, as with org.example.chatter.
        const Named n = ChatAppWords::claudeRole(rig.defaults.get(), rig.desktop->workspace());
        EXPECT_EQ(n, c.named) << n.name.toStdString();
        EXPECT_EQ(ChatAppWords::pasteInto(n), c.paste);
        EXPECT_EQ(ChatAppWords::menusTab(n), c.tab);
        EXPECT_EQ(ChatAppWords::menusRead(n), c.read);
    }
    // Every sentence said with none set names the setting that names one.
    const QString none = ChatAppWords::noneSet();
    EXPECT_TRUE(none.contains(paste_settings::claudeApps.key)) << none.toStdString();
    // With no app named, all four functions return the same sentence, and the item title passed to
    // two of them does not appear in it.
    for (const QString& said : {ChatAppWords::notRunning({}), ChatAppWords::noMenuItem({}, "New Session"),
                                ChatAppWords::greyedOut({}, "New Session"), ChatAppWords::openToSeeMenus({})})
        EXPECT_EQ(said, none);
}

TEST(ChatAppWords, APressByTitleSaysWhyItDidNotHappen)
{
    const struct {
        const char* what;
        QByteArray scene;
        QStringList set;
        const char* title;
        // No value means the item was pressed; otherwise this is the whole sentence expected.
        std::optional<QString> why;
    } cases[] = {
        {"pressed", claudeHere, {}, "New Session", std::nullopt},
        {"nothing set", nothingHere, {}, "New Session", ChatAppWords::noneSet()},
        {"the user's app not running",
         nothingHere,
         {"org.example.chatter"},
         "New Session",
         "org.example.chatter isn't running: open it, then try again."},
        {"the user's app without the item",
         mousepadHere,
         {"org.xfce.mousepad"},
         "New Session",
         QStringLiteral("Mousepad has no \u201CNew Session\u201D in its menus.")},
        {"greyed out",
         claudeHere,
         {},
         "Actual Size",
         QStringLiteral("\u201CActual Size\u201D is greyed out in Claude just now.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PasteRig rig(c.scene);
        if (!c.set.isEmpty())
            rig.defaults->set(paste_settings::claudeApps.key, c.set);
        // tryRun() gives the reason and run() only whether it worked, so run() must be true
        // exactly when there is no reason. Both act on the same rig, so the "pressed" case presses
        // its item twice.
        EXPECT_EQ(CommandsModel::tryRun(deps(rig), QString::fromUtf8(c.title)), c.why);
        EXPECT_EQ(CommandsModel::run(deps(rig), QString::fromUtf8(c.title)), !c.why);
    }
}

#pragma once
// How every window names the chat app that stands for the Claude app: "Claude" where the Claude
// app is here, the app the user named in the `chatApps.claude` setting ("Mousepad"), or, where
// neither is (a new Linux desktop), a sentence saying that none is set and which setting names
// it. The report card, the Claude commands, the dock's session tiles and Enhance's failed send
// all take their words from here, so they say the same thing.
#include <QString>

namespace platform {
class Defaults;
class Workspace;
} // namespace platform

namespace ChatAppWords {

struct Named {
    enum class Kind { claude, user, none };
    Kind kind = Kind::none;
    QString name; // "Claude", the app's name (its desktop file's Name, else the id); empty for none
    bool operator==(const Named&) const = default;
};

// The chat app of the Claude role. The code's own ids count only when that app runs or is
// installed here; an id the user set counts whether or not it is installed.
Named claudeRole(const platform::Defaults* defaults, const platform::Workspace& workspace);

// "No chat app is set: name yours in the chatApps.claude setting, …".
QString noneSet();
// "Paste into Claude", "Paste into Mousepad", "Paste into the chat app".
QString pasteInto(const Named& app);
// The Claude commands' first tab: "Claude app", "Mousepad", "Chat app".
QString menusTab(const Named& app);
// The footer under the menus read: "Read live from the Claude app's menus." or "… Mousepad's …".
QString menusRead(const Named& app);
// What the menus page says while the app does not run, or none is set.
QString openToSeeMenus(const Named& app);
// Why a press of one of the app's menu items did not happen, in a sentence.
QString notRunning(const Named& app);
QString noMenuItem(const Named& app, const QString& title);
QString greyedOut(const Named& app, const QString& title);
// Where the words wait when a send could not go in: "click in Mousepad's message box and press
// ⌘V" (shown through the desktop's words), or, with none set, "press ⌘V where you want them".
QString pasteThemYourself(const Named& app);

} // namespace ChatAppWords

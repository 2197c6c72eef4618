/*
 * Builds the highlighter's part of the menu in two stages. `live` copies the current settings and
 * permissions into a plain state and binds the actions to the real objects; `rows` then turns
 * state and actions into items without asking those objects anything. The items are a snapshot, so
 * a change of setting or permission shows only when the list is built again. Which rows appear
 * depends mostly on whether capture is possible and whether the system has settings panes.
 */
#include "base/highlight/highlight_menu.h"

#include "base/guard/permissions.h"
#include "base/guard/welcome.h"
#include "base/highlight/highlighter.h"
#include "base/paste/paste_settings.h"
#include "base/shell/menu_services.h"
#include "platform/defaults.h"

namespace HighlightMenu {

QList<MenuItem> rows(const HighlightMenuState& s, const HighlightMenuActions& a)
{
    // The action and its name are copied into the item, so the item still works after `a` is gone.
    const auto call
        = [](const std::function<void()>& f, const QString& what) { return [f, what] { MenuSeam::chosen(f, what); }; };
    QList<MenuItem> out;
    // The start button needs all three: a menu in the bar, capture possible and capture switched
    // on. Its separator comes with it, so no stray line is left when the button is absent.
    if (s.inBar && s.canCapture && s.captureOn) {
        out << MenuItem::button(QStringLiteral("highlight.start"), QStringLiteral("Highlight"),
                                call(a.highlight, QStringLiteral("highlight")));
        out << MenuItem::separator();
    }
    // One of three groups is shown: the capture settings, a pointer to the Welcome window where
    // there are no panes, or the request for Screen Recording.
    if (s.canCapture) {
        // not a setting: the item's id, named for the setting it switches
        out << MenuItem::checkbox(QStringLiteral("highlight.keys"), QStringLiteral("Highlight with ") + s.keysLabel,
                                  s.enabled, [f = a.setEnabled](bool on) {
                                      // Calling an empty std::function throws, so an action left
                                      // unset makes the choice do nothing.
                                      if (f)
                                          f(on);
                                  });
        // Asking needs the ask panel; without it the choice would do nothing.
        if (s.circleAsk && s.askPanel)
            out << MenuItem::checkbox(QStringLiteral("highlight.ask"), QStringLiteral("Circle + ask"),
                                      s.askAfterCapture, [f = a.setAskAfterCapture](bool on) {
                                          if (f)
                                              f(on);
                                      });
        // The modes act as a radio group: the box whose mode equals the current one is ticked. The
        // new tick value is ignored, so choosing the ticked mode sets it again and does not clear
        // it.
        for (const HighlightMode mode : HighlightModes::all())
            out << MenuItem::checkbox(QStringLiteral("highlight.mode.") + HighlightModes::rawValue(mode),
                                      HighlightModes::title(mode), s.mode == mode, [f = a.setMode, m = mode](bool) {
                                          if (f)
                                              f(m);
                                      });
    } else if (!s.settingsPanes) {
        // No pane grants it here: the session does, and the Welcome window says how.
        out << MenuItem::button(QStringLiteral("highlight.allowScreen"),
                                QStringLiteral("Highlight needs an X11 session…"),
                                call(a.permissions, QStringLiteral("welcome window")));
    } else {
        out << MenuItem::button(QStringLiteral("highlight.allowScreen"),
                                QStringLiteral("Highlight needs Screen Recording: allow…"),
                                call(a.allowScreen, QStringLiteral("permissions")));
    }
    // Outside the capture choice above, so numbering can be reset even while capture is not
    // possible.
    if (s.numberPictures)
        out << MenuItem::button(QStringLiteral("highlight.resetNumbering"),
                                QStringLiteral("Reset picture numbering (🖼 1 next)"),
                                call(a.resetNumbering, QStringLiteral("picture numbering")));
    // This row and the next share an id but need opposite values of `settingsPanes`, so at most
    // one of them is in the list. Without panes the screen must also be readable for it to appear.
    if (!s.accessibility && !s.settingsPanes && s.screen)
        // X11 without the desktop's accessibility: the Welcome window says how to switch it on.
        out << MenuItem::button(QStringLiteral("highlight.allowAccessibility"),
                                QStringLiteral("Pasting into Claude needs the desktop's accessibility…"),
                                call(a.permissions, QStringLiteral("welcome window")));
    if (!s.accessibility && s.settingsPanes)
        out << MenuItem::button(QStringLiteral("highlight.allowAccessibility"),
                                QStringLiteral("Highlight and paste need ") + s.permissionName
                                    + QStringLiteral(": allow…"),
                                call(a.allowAccessibility, QStringLiteral("permissions")));
    // Comes in addition to the rows above: with accessibility off and panes present, the list
    // holds both the allow row and this one.
    if (!s.accessibility || !s.screen)
        out << MenuItem::button(QStringLiteral("highlight.permissions"), QStringLiteral("Permissions…"),
                                call(a.permissions, QStringLiteral("welcome window")));
    return out;
}

void resetNumbering(platform::Defaults& defaults, const std::function<void(const QString&)>& log)
{
    // The log line is written after the restart, and only when a log was given.
    paste_settings::restartNumbering(defaults);
    if (log)
        log(QStringLiteral("pictures: numbering starts over"));
}

QList<MenuItem> live(Highlighter& h, Permissions& p, platform::Defaults& defaults, bool inBar, bool captureOn,
                     bool numberPictures, const QString& permissionName, const std::function<void(const QString&)>& log)
{
    // Each field is read once, here.
    HighlightMenuState s;
    s.inBar = inBar;
    s.captureOn = captureOn;
    s.canCapture = h.canCapture();
    s.keysLabel = h.keysLabel();
    s.enabled = h.enabled();
    s.askAfterCapture = h.askAfterCapture();
    s.mode = h.mode();
    // The setting comes from the stored defaults and the panel from the highlighter; `rows` offers
    // "Circle + ask" only when both are true.
    s.circleAsk = Highlighter::circleAskSetting.get(defaults);
    s.askPanel = h.askPanelAvailable();
    s.numberPictures = numberPictures;
    s.accessibility = p.accessibility();
    s.screen = p.screen();
    s.settingsPanes = p.settingsPanes();
    s.permissionName = permissionName;

    HighlightMenuActions a;
    // The actions hold `h`, `p` and `defaults` by reference, so these must outlive the returned
    // items. `log` is copied.
    a.highlight = [&h] { h.beginFromButton(); };
    a.setEnabled = [&h](bool on) { h.setEnabled(on); };
    a.setAskAfterCapture = [&h](bool on) { h.setAskAfterCapture(on); };
    a.setMode = [&h](HighlightMode m) { h.setMode(m); };
    a.allowScreen = [&h, &p] {
        // The order matters: the highlighter is told what `screen` reports after the fix was asked
        // for, not the value copied into `s` before.
        p.fix(std::nullopt);
        h.setCanCapture(p.screen());
    };
    a.resetNumbering = [&defaults, log] { resetNumbering(defaults, log); };
    // Names the one permission to fix, where the screen action above passes none. The highlighter
    // is not told anything here.
    a.allowAccessibility = [&p] { p.fix(Permissions::Which::accessibility); };
    a.permissions = [] { Welcome::show(); };
    return rows(s, a);
}

} // namespace HighlightMenu

/*
 * Reports through print_ what the message box search makes of a chat app at this moment. The run
 * takes the first running app of the set, judges its focused element, lists the candidates in its
 * focused window, then times findPrompt on that same window. The finder lives only for the run, so
 * what it remembers along the way goes with it.
 */
#include "base/paste/checks/target_check.h"

#include "base/paste/chat_apps.h"
#include "base/paste/message_box_finder.h"
#include "base/paste/target_picker.h"
#include "platform/desktop.h"

#include <QQueue>

using platform::AxElement;

int TargetCheck::run(bool grok)
{
    // The app the user named stands where the code's own would, by its own name.
    const PasteTarget target = grok ? PasteTarget::grok : PasteTarget::claude;
    const QString name = TargetPicker(deps_, nullptr).appName(target);
    const std::optional<platform::RunningApp> app = ChatApps::running(
        deps_.desktop->workspace(), grok ? ChatApps::grokApps(deps_.defaults) : ChatApps::claudeApps(deps_.defaults));
    if (!app) {
        print_(name + QStringLiteral(" isn't running"));
        return 1;
    }
    const qint64 pid = app->pid;
    MessageBoxFinder finder(deps_.desktop->accessibility());
    // As the paste decides: an app the user named has its box by the rule for such apps.
    const bool named = ChatApps::namedByUser(deps_.defaults, app);
    // The answer is worked out once and given for whichever pid is asked, as this finder serves
    // one app.
    finder.setNamedByUser([named](qint64) { return named; });
    const std::optional<AxElement> focused = finder.focusedElement(pid);
    const bool inBox = focused && finder.isBox(*focused, pid);
    print_(QStringLiteral("focus in %1: %2 -> %3")
               .arg(name, finder.describe(focused),
                    inBox ? QStringLiteral("its message box: would paste")
                          : QStringLiteral("not its message box showing: would look for it")));
    const std::optional<AxElement> window = finder.focusedWindow(pid);
    // The exit status tells only whether the app runs, so having no window still ends with 0.
    if (!window)
        return 0;

    const AxElement appElement = finder.application(pid);
    QQueue<AxElement> queue;
    queue.enqueue(*window);
    // Breadth first, so elements near the window come first; the budget counts elements taken off
    // the queue, and what is still queued at 5000 is dropped.
    for (int looked = 0; !queue.isEmpty() && looked < walkBudget; ++looked) {
        const AxElement e = queue.dequeue();
        // A named app's single-line fields are listed too, though findPrompt passes over them.
        const bool candidate = finder.isPrompt(e) || (named && finder.editable(e) != MessageBoxFinder::Editable::none);
        if (candidate)
            if (const std::optional<platform::AxRect> f = finder.frame(e)) {
                // A box at x 100, 300 wide, is tested at x 250. The result is kept in a variable
                // because the pointer read from it below points into it.
                const platform::AxResult hit = finder.ax().elementAtPosition(
                    appElement, {double(float(f->x + f->width / 2)), double(float(f->y + f->height / 2))});
                const AxElement* at = hit.get<AxElement>();
                print_(QStringLiteral("  prompt box %1 at %2,%3 %4x%5: showing=%6; at its middle (%7): %8")
                           .arg(finder.describe(e))
                           .arg(qint64(f->x))
                           .arg(qint64(f->y))
                           .arg(qint64(f->width))
                           .arg(qint64(f->height))
                           .arg(finder.showing(e, pid) ? QStringLiteral("true") : QStringLiteral("false"))
                           .arg(hit.error)
                           .arg(finder.describe(at && !at->isNull() ? std::optional<AxElement>(*at) : std::nullopt)));
            }
        for (const AxElement& child : finder.children(e))
            queue.enqueue(child);
    }

    // The time covers findPrompt alone, not the listing above.
    const qint64 from = deps_.clock->nowMs();
    const std::optional<AxElement> found = finder.findPrompt(*window, pid);
    print_(QStringLiteral("finding the box as a paste does: %1ms").arg(deps_.clock->nowMs() - from));
    print_(QStringLiteral("message box in its window: ")
           + (found ? finder.describe(found) : QStringLiteral("none found: the picture would wait on the clipboard")));
    return 0;
}

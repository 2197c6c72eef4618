#include "platform/linux/atspi/atspi_focus.h"

#include "platform/linux/atspi/atspi_link.h"
#include "platform/linux/atspi/atspi_mapping.h"
#include "platform/linux/atspi/atspi_reads.h"
#include "platform/linux/atspi/atspi_values.h"
#include "platform/linux/x11/x11_connection.h"

#include <QRect>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <limits>

namespace platform::lnx {

namespace St = atspi::State;

AtspiFocus::AtspiFocus(AtspiLink& link, AtspiReads& reads) : link_(link), reads_(reads) {}

void AtspiFocus::follow()
{
    QMutexLocker locker(&lock_);
    if (followed_)
        return;
    followed_ = true;
    if (std::optional<QDBusConnection> c = link_.connected())
        events_ = AtspiFocusEvents::follow(*c);
}

std::optional<AxElement> AtspiFocus::announced(const AxElement& root)
{
    follow();
    const QString bus = link_.knownBus(root.pid);
    const std::optional<QString> path = events_ && !bus.isEmpty() ? events_->focusedPath(bus) : std::nullopt;
    if (!path)
        return std::nullopt;
    const AxElement e = link_.elementOf({bus, *path}, root);
    if (e.isNull() || e == root || e.pid != root.pid)
        return std::nullopt;
    int error = AxError::success;
    const std::optional<quint64> set = reads_.states(e, &error);
    if (!set || !atspi::has(*set, St::focused) || !atspi::has(*set, St::editable) || !reads_.shows(e, *set))
        return std::nullopt;
    const std::optional<AxElement> window = reads_.windowElementOf(e, 0, &error);
    if (!window || !(*window == root))
        return std::nullopt;
    return e;
}

std::optional<AxElement> AtspiFocus::focusedWindow(const AxElement& app, int* error)
{
    // The window that has the keyboard, or would have it again once the app comes forward: a
    // check or a search made while another app is in front reads the window the user was in.
    return mainWindow(app, error);
}

std::optional<AxElement> AtspiFocus::mainWindow(const AxElement& app, int* error, bool documentsOnly)
{
    follow();
    const QList<AxElement> windows = reads_.children(app, error);
    struct Seen {
        AxElement element;
        QString title;
        QList<int> box;
    };
    QList<Seen> shown;
    for (const AxElement& w : windows) {
        int e = AxError::success;
        const std::optional<quint64> set = reads_.states(w, &e);
        if (!set)
            continue;
        if (documentsOnly) {
            const std::optional<quint32> role = reads_.role(w, &e);
            if (!role || (*role != atspi::Role::frame && *role != atspi::Role::window))
                continue;
        }
        if (atspi::has(*set, St::active))
            return w;
        if (!atspi::has(*set, St::showing) || atspi::has(*set, St::iconified))
            continue;
        const AtspiLink::Reply title = link_.property(w, atspi::accessibleIface, QStringLiteral("Name"));
        shown.append({w, title.args.isEmpty() ? QString() : title.args.first().toString(),
                      reads_.extents(w, &e).value_or(QList<int>{})});
    }
    // None active (the app is not in front): the one the user used last is the highest of the
    // app's windows in the window manager's stacking, which raises what it activates.
    if (X11Connection* x = X11Connection::shared(); x && shown.size() > 1) {
        xcb_connection_t* c = x->xcb();
        const QList<quint32> stacking = x->windows(x->root(), "_NET_CLIENT_LIST_STACKING");
        const quint32 hidden = x->atom("_NET_WM_STATE_HIDDEN");
        for (qsizetype i = stacking.size() - 1; i >= 0; --i) {
            const quint32 win = stacking[i];
            if (x->pidOf(win) != app.pid || x->atoms(win, "_NET_WM_STATE").contains(hidden))
                continue;
            const QString title = x->title(win);
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
            auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, x->root(), 0, 0), nullptr);
            const QRect at = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
            std::free(g);
            std::free(t);
            x->afterReply();
            // The window of its title, the nearest in place and size where several have it (or
            // none: a toolkit may name its window otherwise).
            const Seen* best = nullptr;
            qint64 bestDistance = std::numeric_limits<qint64>::max();
            for (const Seen& s : std::as_const(shown)) {
                qint64 d = s.title == title ? 0 : qint64(1) << 40;
                if (s.box.size() == 4)
                    d += std::abs(s.box[0] - at.x()) + std::abs(s.box[1] - at.y()) + std::abs(s.box[2] - at.width())
                         + std::abs(s.box[3] - at.height());
                else
                    d += qint64(1) << 30;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = &s;
                }
            }
            return best->element;
        }
    }
    if (shown.isEmpty()) {
        if (*error == AxError::success)
            *error = AxError::noValue;
        return std::nullopt;
    }
    return shown.first().element;
}

std::optional<AxElement> AtspiFocus::focusedIn(const AxElement& root, int* error)
{
    // Qt marks every container whose focus proxy holds the focus as focused as well (a filler,
    // a tab, the status bar's buttons): the focus is the focused element that is editable text
    // and shows, the deepest of several, else the deepest focused element that shows.
    struct Marked {
        AxElement element;
        int depth = 0;
        bool editable = false;
    };
    if (const std::optional<AxElement> said = announced(root))
        return said;
    QList<Marked> marked;
    int err = AxError::success;
    const std::optional<quint64> rootSet = reads_.states(root, &err);
    if (!rootSet) {
        *error = err == AxError::success ? AxError::noValue : err;
        return std::nullopt;
    }
    if (atspi::has(*rootSet, St::focused))
        marked.append({root, 0, atspi::has(*rootSet, St::editable)});
    // The app finds its focused elements itself where it has the collection: one call, however
    // long the page.
    constexpr uint canonicalOrder = 1;
    const AtspiLink::Reply found = link_.call(
        root, atspi::collectionIface, QStringLiteral("GetMatches"),
        {QVariant::fromValue(atspi::statesRule(quint64(1) << St::focused)), canonicalOrder, focusMatchesMost, true});
    if (found.error == AxError::cannotComplete) {
        *error = found.error;
        return std::nullopt;
    }
    if (found.error == AxError::success && !found.args.isEmpty()) {
        for (const AtspiRef& r : atspi::readRefs(found.args.first())) {
            const AxElement e = link_.elementOf(r, root);
            if (e.isNull() || e == root)
                continue;
            const std::optional<quint64> set = reads_.states(e, &err);
            if (!set || !atspi::has(*set, St::focused) || !reads_.shows(e, *set))
                continue;
            marked.append({e, 1, atspi::has(*set, St::editable)});
        }
        // Only where several are marked does the depth decide: up through the parents.
        if (marked.size() > 1)
            for (Marked& m : marked) {
                m.depth = 0;
                for (std::optional<AxElement> up = m.element; up && !(*up == root) && m.depth < 64; ++m.depth)
                    up = reads_.parent(*up, &err);
            }
    } else {
        // A level at a time through what shows, each level's reads sent together: a closed
        // menu's or a hidden page's subtree is never walked.
        QList<AxElement> level = reads_.children(root, &err);
        for (int depth = 1, looked = 0; !level.isEmpty() && looked < focusSearchBudget; ++depth) {
            if (level.size() > focusSearchBudget - looked)
                level.resize(focusSearchBudget - looked);
            looked += int(level.size());
            QList<std::optional<quint64>> sets(level.size());
            QList<int> errors(level.size(), AxError::success);
            QList<std::function<void()>> reads;
            for (qsizetype i = 0; i < level.size(); ++i)
                reads << [&, i] { sets[i] = reads_.states(level[i], &errors[i]); };
            link_.together(reads);
            QList<AxElement> into;
            for (qsizetype i = 0; i < level.size(); ++i) {
                if (!sets[i]) {
                    if (errors[i] == AxError::cannotComplete) {
                        *error = errors[i];
                        return std::nullopt;
                    }
                    continue;
                }
                if (!reads_.shows(level[i], *sets[i]))
                    continue;
                if (atspi::has(*sets[i], St::focused))
                    marked.append({level[i], depth, atspi::has(*sets[i], St::editable)});
                into << level[i];
            }
            QList<QList<AxElement>> kids(into.size());
            reads.clear();
            for (qsizetype i = 0; i < into.size(); ++i)
                reads << [&, i] {
                    int e = AxError::success;
                    kids[i] = reads_.children(into[i], &e);
                };
            link_.together(reads);
            level.clear();
            for (const QList<AxElement>& k : std::as_const(kids))
                level += k;
        }
    }
    const Marked* best = nullptr;
    for (const Marked& m : std::as_const(marked))
        if (!best || (m.editable && !best->editable) || (m.editable == best->editable && m.depth >= best->depth))
            best = &m;
    if (!best) {
        *error = AxError::noValue;
        return std::nullopt;
    }
    // Editable text found focused stands as announced until the app says otherwise: it keeps
    // FOCUSED only while it has the keyboard, which the next read checks first.
    if (best->editable && events_) {
        int e = AxError::success;
        if (const std::optional<AtspiRef> where = link_.ref(best->element, &e))
            events_->found(where->bus, where->path);
    }
    return best->element;
}

std::optional<AxElement> AtspiFocus::menuBarIn(const AxElement& window, int* error)
{
    QList<std::pair<AxElement, int>> queue{{window, 0}};
    for (int looked = 0; !queue.isEmpty() && looked < 300; ++looked) {
        const auto [e, depth] = queue.takeFirst();
        int err = AxError::success;
        if (!(e == window) && reads_.role(e, &err) == atspi::Role::menuBar)
            return e;
        if (err == AxError::cannotComplete) {
            *error = err;
            return std::nullopt;
        }
        if (depth >= 3)
            continue;
        for (const AxElement& c : reads_.children(e, &err))
            queue.append({c, depth + 1});
    }
    *error = AxError::noValue;
    return std::nullopt;
}

} // namespace platform::lnx

/*
 * Turns the positions that a Wayland client gives relative to its own surface into places on the
 * screen, and screen points back into surface terms for hit tests. Calls go to the inner
 * accessibility, and the window list for a process comes from a function that may be empty or tell
 * nothing. With no windows known, answers pass through unchanged. The surface's corner is added to
 * positions read and subtracted from points asked about.
 */
#include "platform/linux/kwin/kwin_accessibility.h"

#include "platform/linux/kwin/kwin_frames.h"

namespace platform::lnx {

namespace {
const QString positionName = QStringLiteral("AXPosition");

AxPoint shifted(AxPoint p, AxPoint by) { return AxPoint{p.x + by.x, p.y + by.y}; }
// The right and bottom edges are outside: with x = 100 and width = 50, 149 is in and 150 is not,
// so windows side by side never share a point.
bool inside(const AxRect& r, AxPoint p)
{
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}
} // namespace

// Null frames become an empty function and unavailable ones become nullopt; windowsOf turns both
// into an empty list. The lambda shares ownership of frames, which therefore live as long as it
// does.
KwinAccessibility::KwinAccessibility(std::shared_ptr<Accessibility> inner, std::shared_ptr<KwinFrames> frames,
                                     std::function<bool(qint64)> placedByX)
    : KwinAccessibility(std::move(inner),
                        CompositorWindows{frames ? WindowsOf([frames](qint64 pid) -> std::optional<QList<KwinWindow>> {
                            if (!frames->available())
                                return std::nullopt;
                            return frames->waylandWindowsOf(pid);
                        })
                                                 : WindowsOf()},
                        std::move(placedByX))
{
}

KwinAccessibility::KwinAccessibility(std::shared_ptr<Accessibility> inner, CompositorWindows windows,
                                     std::function<bool(qint64)> placedByX)
    : inner_(std::move(inner)), windowsOf_(std::move(windows.of)), placedByX_(std::move(placedByX))
{
    // This reads the member, since the parameter of the same role has been moved from. The raw
    // pointer stays good because inner_ keeps the object alive.
    if (!placedByX_)
        placedByX_ = [inner = inner_.get()](qint64 pid) { return inner->placesOnScreen(pid); };
}

QList<KwinWindow> KwinAccessibility::windowsOf(qint64 pid) const
{
    if (!windowsOf_ || pid <= 0)
        return {};
    return windowsOf_(pid).value_or(QList<KwinWindow>());
}

AxElement KwinAccessibility::application(qint64 pid) const { return inner_->application(pid); }
AxElement KwinAccessibility::systemWide() const { return inner_->systemWide(); }

std::optional<AxPoint> KwinAccessibility::originIn(const QList<KwinWindow>& windows, const AxElement& e)
{
    if (windows.isEmpty())
        return std::nullopt;
    const auto at = [](const KwinWindow& w) { return AxPoint{w.surface.x, w.surface.y}; };
    if (windows.size() == 1)
        return at(windows.first());
    // Several windows: the element's own, by its title, else the active one, else the front one.
    const AxResult window = inner_->attribute(e, QStringLiteral("AXWindow"));
    // Captions are compared exactly and the first match wins, so of two windows with the same
    // title the one listed first gives the origin.
    if (const auto* w = window.get<AxElement>()) {
        const QString title = inner_->attribute(*w, QStringLiteral("AXTitle")).string();
        for (const KwinWindow& k : windows)
            if (!k.minimized && k.caption == title)
                return at(k);
    }
    for (const KwinWindow& k : windows)
        if (k.active)
            return at(k);
    for (const KwinWindow& k : windows)
        if (!k.minimized)
            return at(k);
    return at(windows.first());
}

std::optional<AxPoint> KwinAccessibility::originOf(const AxElement& e)
{
    if (e.isNull())
        return std::nullopt;
    return originIn(windowsOf(e.pid), e);
}

AxResult KwinAccessibility::attribute(const AxElement& element, const QString& name)
{
    AxResult r = inner_->attribute(element, name);
    // A failed read holds no point and passes through untouched, as does a position whose origin
    // is unknown.
    if (name == positionName)
        if (const auto* p = r.get<AxPoint>())
            if (const std::optional<AxPoint> origin = originOf(element))
                r.value = shifted(*p, *origin);
    return r;
}

int KwinAccessibility::setAttribute(const AxElement& element, const QString& name, const AxValue& value)
{
    return inner_->setAttribute(element, name, value);
}

int KwinAccessibility::perform(const AxElement& element, const QString& action)
{
    return inner_->perform(element, action);
}

AxResult KwinAccessibility::elementAtPosition(const AxElement& app, AxPoint point)
{
    const QList<KwinWindow> windows = windowsOf(app.pid);
    if (windows.isEmpty())
        return inner_->elementAtPosition(app, point);
    // The app's front window under the point, asked in its surface's terms: every window of a
    // Wayland client counts from its own corner, so with several the window is named by title.
    for (const KwinWindow& w : windows) {
        if (w.minimized || !inside(w.surface, point))
            continue;
        // With a surface at (100, 50), the screen point (130, 70) is asked about as (30, 20).
        const AxPoint local{point.x - w.surface.x, point.y - w.surface.y};
        AxElement in = app;
        // Only the application element (node 0) is narrowed to a window; if no title matches the
        // caption, the application itself is asked.
        if (windows.size() > 1 && app.node == 0) {
            const AxResult all = inner_->attribute(app, QStringLiteral("AXWindows"));
            if (const auto* list = all.get<QList<AxElement>>())
                for (const AxElement& e : *list)
                    if (inner_->attribute(e, QStringLiteral("AXTitle")).string() == w.caption) {
                        in = e;
                        break;
                    }
        }
        return inner_->elementAtPosition(in, local);
    }
    // The process has windows but none that is not minimized lies under the point, so the inner
    // accessibility is not asked with screen coordinates it would misread.
    return {AxError::noValue, {}};
}

bool KwinAccessibility::placesOnScreen(qint64 pid) const
{
    // One window known to the compositor is enough, because its surface gives the offset;
    // otherwise the X side decides.
    if (!windowsOf(pid).isEmpty())
        return true;
    return placedByX_(pid);
}

QList<AxNode> KwinAccessibility::snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                                          const AxDescend& descend)
{
    QList<AxNode> nodes = inner_->snapshot(root, attributes, maxNodes, descend);
    // Each node's values follow the order of the requested attributes, so this index finds the
    // position in all of them; without it there is nothing to shift.
    const qsizetype at = attributes.indexOf(positionName);
    if (at < 0 || nodes.isEmpty())
        return nodes;
    const QList<KwinWindow> windows = windowsOf(root.pid);
    if (windows.isEmpty())
        return nodes;
    // Each node counts from its window's surface: below the application those are its
    // children, each found once; below any other element, the root's own window.
    const bool fromApp = root.node == 0;
    // Worked out once for the whole tree, since originIn may ask the inner accessibility for the
    // window and its title.
    const std::optional<AxPoint> rootOrigin = fromApp ? std::nullopt : originIn(windows, root);
    QList<std::optional<AxPoint>> origins(nodes.size());
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const AxNode& n = nodes.at(i);
        if (!fromApp)
            origins[i] = rootOrigin;
        else if (n.depth == 1)
            origins[i] = originIn(windows, n.element);
        else if (n.depth > 1 && n.parent >= 0 && n.parent < i)
            origins[i] = origins.at(n.parent);
    }
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        // A node may carry fewer values than were asked for, so the index is checked for each.
        if (!origins.at(i) || at >= nodes.at(i).values.size())
            continue;
        AxResult& r = nodes[i].values[at];
        if (const auto* p = r.get<AxPoint>())
            r.value = shifted(*p, *origins.at(i));
    }
    return nodes;
}

void KwinAccessibility::together(const QList<std::function<void()>>& reads) { inner_->together(reads); }

} // namespace platform::lnx

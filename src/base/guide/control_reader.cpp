#include "base/guide/control_reader.h"

#include "base/guide/guide_geometry.h"
#include "base/guide/guide_roles.h"

#include <QHash>
#include <QSet>
#include <cmath>
#include <limits>

namespace Guide {

using platform::AxElement;
using platform::AxRect;
using platform::AxResult;

namespace {

const QString kChildren = QStringLiteral("AXChildren");
const QString kRole = QStringLiteral("AXRole");
const QString kParent = QStringLiteral("AXParent");

constexpr double T = ReadLimits::timeout;

QList<AxElement> childrenOf(BoundedAx& ax, const AxElement& e) { return childrenOf(ax, e, T); }

std::optional<AxElement> elementAt(BoundedAx& ax, const AxElement& e, const QString& name)
{
    const AxResult r = ax.get(e, name, T);
    if (const auto* x = r.get<AxElement>(); x && !x->isNull())
        return *x;
    return std::nullopt;
}

// The text of a static text at most three levels of children below, depth first.
std::optional<QString> childText(BoundedAx& ax, const AxElement& e, int depth)
{
    if (depth > ReadLimits::textDepth)
        return std::nullopt;
    for (const AxElement& child : childrenOf(ax, e)) {
        if (ax.get(child, kRole, T).string() == QLatin1String("AXStaticText"))
            if (std::optional<QString> t = labelOf(ax, child, T))
                return t;
        if (std::optional<QString> t = childText(ax, child, depth + 1))
            return t;
    }
    return std::nullopt;
}

std::optional<QString> labelOrText(BoundedAx& ax, const AxElement& e)
{
    if (std::optional<QString> t = labelOf(ax, e, T))
        return t;
    return childText(ax, e, 0);
}

double areaOrInfinite(const std::optional<AxRect>& r)
{
    return r ? GuideGeometry::area(*r) : std::numeric_limits<double>::infinity();
}

struct Walked {
    AxElement element;
    int parent = -1;
};

// Whether something else of the app lies over the control at its first free probe point.
bool visible(BoundedAx& ax, const AxElement& app, const AxElement& e, const AxRect& r, const QList<Walked>& walked,
             int self, const QList<AxRect>& under, const std::optional<AxRect>& window,
             const std::optional<AxRect>& screens, bool textBox)
{
    const std::optional<platform::AxPoint> probe = GuideGeometry::firstFreeProbe(r, under);
    if (!probe)
        return true;
    const AxResult hitResult = ax.hit(app, *probe, T);
    const auto* found = hitResult.get<AxElement>();
    // Nothing of the app under the point: nothing covers the control there, unless the point
    // lies off every screen (or, the screens unknown, outside the window), where nothing shows.
    if (!found || found->isNull()) {
        const std::optional<AxRect>& around = screens ? screens : window;
        return !around || GuideGeometry::contains(*around, *probe);
    }
    const AxElement h = *found;

    // The hit element or one of its nine nearest ancestors is the control.
    {
        std::optional<AxElement> up = h;
        for (int i = 0; i < 10 && up; ++i) {
            if (*up == e)
                return true;
            if (i < 9)
                up = elementAt(ax, *up, kParent);
        }
    }
    // The control's four nearest ancestors, from the walk that found it.
    QList<AxElement> ancestors;
    for (int at = walked[self].parent; at >= 0 && ancestors.size() < 4; at = walked[at].parent)
        ancestors << walked[at].element;
    for (const AxElement& a : ancestors)
        if (a == h)
            return textBox || areaOrInfinite(frameOf(ax, a, T)) <= areaOrInfinite(window) * ReadLimits::smallContainer;
    // GTK's hit test stops at a text view's scroller, page or notebook, however far up: nothing
    // covers a text box there.
    if (textBox)
        for (int at = walked[self].parent; at >= 0; at = walked[at].parent)
            if (walked[at].element == h)
                return true;

    const std::optional<AxRect> hitFrame = frameOf(ax, h, T);
    if (!hitFrame || !GuideGeometry::inside(*hitFrame, GuideGeometry::grown(r, ReadLimits::hitSlack)))
        return false;
    std::optional<AxElement> up = h;
    for (int i = 0; i < 3; ++i) {
        up = elementAt(ax, *up, kParent);
        if (!up)
            return false;
        for (int k = 0; k < std::min<qsizetype>(2, ancestors.size()); ++k)
            if (*up == ancestors[k])
                return true;
    }
    return false;
}

GuideControl control(const QString& role, const QString& label, const AxRect& frame, const AxElement& e)
{
    return {0, roleText(role), label.left(ReadLimits::labelLength), frame, e, std::nullopt};
}

// What the walk reads of every element, in one bulk read of the window's tree.
const QStringList walkAttributes{kRole, QStringLiteral("AXPosition"), QStringLiteral("AXSize"),
                                 QStringLiteral("AXShowing")};
enum WalkValue { walkRole, walkPosition, walkSize, walkShowing };

// A value the walk read of the node, in place (none when it was not read).
const AxResult& walkValue(const platform::AxNode& n, WalkValue which)
{
    static const AxResult none;
    return which < n.values.size() ? n.values.at(which) : none;
}

// Whether the element shows: an element that does not say counts as showing.
bool showing(const platform::AxNode& n)
{
    const bool* s = walkValue(n, walkShowing).get<bool>();
    return !s || *s;
}

std::optional<AxRect> nodeFrame(const platform::AxNode& n)
{
    const auto* at = walkValue(n, walkPosition).get<platform::AxPoint>();
    const auto* size = walkValue(n, walkSize).get<platform::AxSize>();
    if (!at || !size)
        return std::nullopt;
    return AxRect{at->x, at->y, size->width, size->height};
}

// An editable text with no label of its own, empty, is still the box a person types into: it
// is named by its role.
std::optional<QString> unlabeledBox(BoundedAx& ax, const QString& role, const AxElement& e)
{
    if (role != QLatin1String("AXTextArea") && role != QLatin1String("AXTextField"))
        return std::nullopt;
    // Kept: the flag points into the answer.
    const AxResult answer = ax.get(e, QStringLiteral("AXEditable"), T);
    const bool* editable = answer.get<bool>();
    if (editable && !*editable)
        return std::nullopt;
    return role == QLatin1String("AXTextArea") ? QStringLiteral("message box") : QStringLiteral("text field");
}

// The frames of the app's other windows that show: a hit test looks into them first when
// they are in front. None known when they cannot be read (nothing is then taken untested).
std::optional<QList<AxRect>> otherWindowsOrNone(BoundedAx& ax, const AxElement& app, const AxElement& read)
{
    const AxResult all = ax.get(app, QStringLiteral("AXWindows"), T);
    const auto* list = all.get<QList<AxElement>>();
    if (!list)
        return std::nullopt;
    QList<AxRect> out;
    for (const AxElement& w : *list) {
        if (w == read)
            continue;
        // One that does not say counts as showing, as an element does.
        const AxResult shows = ax.get(w, QStringLiteral("AXShowing"), T);
        if (const bool* s = shows.get<bool>(); s && !*s)
            continue;
        const std::optional<AxRect> f = frameOf(ax, w, T);
        if (!f)
            return std::nullopt;
        out << *f;
    }
    return out;
}

// The read elements that draw (they show, with a frame of some size), by the squares of a grid
// over the area read that their frames reach into.
struct Drawn {
    static constexpr double cell = 100;
    QList<std::optional<AxRect>> frames;
    QHash<qint64, QList<int>> cells;

    static qint64 key(qint64 column, qint64 row) { return (row << 32) ^ (column & 0xffffffff); }

    Drawn(const QList<platform::AxNode>& nodes, const AxRect& around) : frames(nodes.size())
    {
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            if (!showing(nodes[i]))
                continue;
            const std::optional<AxRect> f = nodeFrame(nodes[i]);
            if (!f || !(f->width > 0) || !(f->height > 0) || !f->intersects(around))
                continue;
            frames[i] = f;
            const double left = std::max(f->x, around.x), top = std::max(f->y, around.y);
            const double right = std::min(f->x + f->width, around.x + around.width);
            const double bottom = std::min(f->y + f->height, around.y + around.height);
            for (qint64 row = qint64(std::floor(top / cell)); row <= qint64(std::floor(bottom / cell)); ++row)
                for (qint64 col = qint64(std::floor(left / cell)); col <= qint64(std::floor(right / cell)); ++col)
                    cells[key(col, row)] << int(i);
        }
    }
    QList<int> at(platform::AxPoint p) const
    {
        return cells.value(key(qint64(std::floor(p.x / cell)), qint64(std::floor(p.y / cell))));
    }
};

// Whether the probe point of the candidate at `at` lies on nothing but the candidate, what it
// holds and what holds it, all of which it lies inside; within the area read, and clear of the
// app's other windows. Then a hit test there finds the candidate: what the toolkit draws at a
// point is one of the read elements whose frame covers it. An element of zero size, or whose
// frame was not read, draws nothing.
bool nothingOver(const QList<platform::AxNode>& nodes, const Drawn& drawn, int at, const AxRect& frame,
                 const QList<AxRect>& under, const QList<AxRect>& others, const AxRect& around)
{
    const std::optional<platform::AxPoint> probe = GuideGeometry::firstFreeProbe(frame, under);
    if (!probe || !GuideGeometry::contains(around, *probe))
        return false;
    for (const AxRect& w : others)
        if (GuideGeometry::contains(w, *probe))
            return false;
    QSet<int> holding;
    for (int i = nodes[at].parent; i >= 0; i = nodes[i].parent) {
        if (drawn.frames[i] && !GuideGeometry::contains(*drawn.frames[i], *probe))
            return false;
        holding.insert(i);
    }
    const auto held = [&nodes, at](int i) {
        for (; i >= 0; i = nodes[i].parent)
            if (i == at)
                return true;
        return false;
    };
    for (int i : drawn.at(*probe))
        if (!holding.contains(i) && GuideGeometry::contains(*drawn.frames[i], *probe) && !held(i))
            return false;
    return true;
}

} // namespace

bool blank(const QString& s)
{
    for (QChar c : s)
        if (c != u' ' && c != u'\t')
            return false;
    return true;
}

QList<AxElement> childrenOf(BoundedAx& ax, const AxElement& e, double timeout)
{
    const AxResult r = ax.get(e, kChildren, timeout);
    const auto* list = r.get<QList<AxElement>>();
    return list ? *list : QList<AxElement>();
}

std::optional<AxRect> frameOf(BoundedAx& ax, const AxElement& e, double timeout)
{
    const AxResult p = ax.get(e, QStringLiteral("AXPosition"), timeout);
    const auto* at = p.get<platform::AxPoint>();
    if (!at)
        return std::nullopt;
    const AxResult s = ax.get(e, QStringLiteral("AXSize"), timeout);
    const auto* size = s.get<platform::AxSize>();
    if (!size)
        return std::nullopt;
    return AxRect{at->x, at->y, size->width, size->height};
}

std::optional<QString> labelOf(BoundedAx& ax, const AxElement& e, double timeout)
{
    static const QStringList names{QStringLiteral("AXTitle"), QStringLiteral("AXDescription"),
                                   QStringLiteral("AXValue"), QStringLiteral("AXPlaceholderValue"),
                                   QStringLiteral("AXHelp")};
    for (const QString& name : names) {
        const AxResult r = ax.get(e, name, timeout);
        if (const auto* s = r.get<QString>(); s && !blank(*s))
            return *s;
    }
    return std::nullopt;
}

WindowReading read(BoundedAx& ax, qint64 pid, const QList<AxRect>& under, bool windowOnly,
                   const std::optional<AxRect>& pick, int limit, const ReadArea& area)
{
    const AxElement app = ax.ax().application(pid);
    GuideControls held;
    // On Linux the menu bar hangs in the window's own tree: its items are listed once, up front.
    QSet<AxElement> menuItems;

    std::optional<AxElement> window;
    if (!pick) {
        if (std::optional<AxElement> bar = elementAt(ax, app, QStringLiteral("AXMenuBar"))) {
            const QList<AxElement> items = childrenOf(ax, *bar);
            struct Item {
                std::optional<AxRect> frame;
                std::optional<QString> label;
            };
            QList<Item> read(items.size());
            QList<std::function<void()>> reads;
            for (qsizetype i = 0; i < items.size(); ++i) {
                menuItems.insert(items[i]);
                reads.append([&ax, &read, &items, i] {
                    Item& it = read[i];
                    it.label = labelOrText(ax, items[i]);
                    it.frame = frameOf(ax, items[i], T);
                });
            }
            ax.together(reads);
            for (qsizetype i = 0; i < items.size() && held.size() < ReadLimits::heldControls; ++i) {
                const std::optional<AxRect>& f = read[i].frame;
                // The system menu at the bar's left end is no control of the app.
                if (i == 0 && labelOf(ax, items[i], T) == QStringLiteral("Apple"))
                    continue;
                if (!f || !(f->width > ReadLimits::smallest) || !(f->height > ReadLimits::smallest))
                    continue;
                if (read[i].label)
                    held << control(QStringLiteral("AXMenuBarItem"), *read[i].label, *f, items[i]);
            }
        }
        window = elementAt(ax, app, QStringLiteral("AXFocusedWindow"));
        if (!window) {
            const AxResult all = ax.get(app, QStringLiteral("AXWindows"), T);
            if (const auto* list = all.get<QList<AxElement>>(); list && !list->isEmpty())
                window = list->first();
        }
    } else {
        const AxResult all = ax.get(app, QStringLiteral("AXWindows"), T);
        if (const auto* list = all.get<QList<AxElement>>())
            for (const AxElement& w : *list) {
                const std::optional<AxRect> f = frameOf(ax, w, T);
                if (f && GuideGeometry::frameDistance(*f, *pick) < GuideGeometry::windowMatch) {
                    window = w;
                    break;
                }
            }
        if (!window)
            return {};
    }
    if (!window) {
        for (qsizetype i = 0; i < held.size(); ++i)
            held[i].n = int(i + 1);
        return {std::nullopt, held};
    }
    const std::optional<AxRect> windowFrame = frameOf(ax, *window, T);
    if (windowOnly)
        return {windowFrame, {}};

    // One bulk read of the window's tree, breadth first: only into what shows, and not into
    // what the windows in front cover whole.
    const QList<platform::AxNode> nodes = ax.snapshot(
        *window, walkAttributes, ReadLimits::visitedElements,
        [&area](const platform::AxNode& n) {
            if (!showing(n))
                return false;
            const std::optional<AxRect> f = nodeFrame(n);
            for (const AxRect& c : area.covered)
                if (f && GuideGeometry::inside(*f, c))
                    return false;
            return true;
        },
        T);

    // Candidates: a control role, showing, large enough and on a screen; of a table or an
    // outline only the first rows with what they hold.
    QList<Walked> walked;
    walked.reserve(nodes.size());
    QList<bool> dropped(nodes.size(), false);
    QHash<int, int> rowsOf;
    struct Candidate {
        int at;
        QString role;
        AxRect frame;
        std::optional<QString> label;
        bool visible = false;
    };
    QList<Candidate> candidates;
    const bool onScreens = area.shown && area.shown->width > 0 && area.shown->height > 0;
    const std::optional<AxRect> screens = onScreens ? area.shown : std::nullopt;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const platform::AxNode& n = nodes[i];
        walked.append({n.element, n.parent});
        const QString role = walkValue(n, walkRole).string();
        if (n.parent >= 0) {
            dropped[i] = dropped[n.parent];
            const QString parentRole = walkValue(nodes[n.parent], walkRole).string();
            if (role == QLatin1String("AXRow")
                && (parentRole == QLatin1String("AXTable") || parentRole == QLatin1String("AXOutline"))
                && rowsOf[n.parent]++ >= ReadLimits::tableRows)
                dropped[i] = true;
        }
        if (dropped[i] || !roles().contains(role) || menuItems.contains(n.element) || !showing(n))
            continue;
        const std::optional<AxRect> f = nodeFrame(n);
        if (!f || !(f->width > ReadLimits::smallest) || !(f->height > ReadLimits::smallest))
            continue;
        if (onScreens && !f->intersects(*area.shown))
            continue;
        candidates.append({int(i), role, *f, std::nullopt, false});
    }

    // Too many candidates to hit-test each: those nothing else can lie over go without.
    QList<bool> uncovered(candidates.size(), false);
    if (candidates.size() > ReadLimits::hitTests && nodes.size() < ReadLimits::visitedElements
        && !ax.budget().expired()) {
        const std::optional<QList<AxRect>> others = otherWindowsOrNone(ax, app, *window);
        const std::optional<AxRect> around = screens ? screens : windowFrame;
        if (others && around) {
            const Drawn drawn(nodes, *around);
            for (qsizetype k = 0; k < candidates.size(); ++k)
                uncovered[k]
                    = nothingOver(nodes, drawn, candidates[k].at, candidates[k].frame, under, *others, *around);
        }
    }

    // Each candidate's label and hidden-control test, their requests sent together, for as many
    // candidates in walk order as controls are still to be held, until they are held.
    for (qsizetype from = 0; from < candidates.size() && held.size() < ReadLimits::heldControls;) {
        const qsizetype to = std::min(candidates.size(), from + (ReadLimits::heldControls - held.size()));
        QList<std::function<void()>> reads;
        reads.reserve(to - from);
        for (qsizetype k = from; k < to; ++k)
            reads.append(
                [&ax, &c = candidates[k], bare = uncovered[k], &app, &nodes, &walked, &under, &windowFrame, &screens] {
                    const AxElement& e = nodes[c.at].element;
                    c.label.reset();
                    c.visible = bare || c.role == QLatin1String("AXMenuBarItem")
                                || visible(ax, app, e, c.frame, walked, c.at, under, windowFrame, screens,
                                           inputs().contains(roleText(c.role)));
                    if (!c.visible)
                        return;
                    c.label = labelOrText(ax, e);
                    if (!c.label)
                        c.label = unlabeledBox(ax, c.role, e);
                });
        ax.together(reads);
        for (qsizetype k = from; k < to; ++k)
            if (const Candidate& c = candidates[k]; c.visible && c.label)
                held << control(c.role, *c.label, c.frame, nodes[c.at].element);
        from = to;
    }

    // The count limit: every text input stays, the others while the budget lasts.
    int inputCount = 0;
    for (const GuideControl& c : held)
        inputCount += inputs().contains(c.role) ? 1 : 0;
    int others = limit - inputCount;
    GuideControls kept;
    for (const GuideControl& c : held) {
        if (inputs().contains(c.role))
            kept << c;
        else if (others-- > 0)
            kept << c;
    }
    for (qsizetype i = 0; i < kept.size(); ++i)
        kept[i].n = int(i + 1);
    return {windowFrame, kept};
}

} // namespace Guide

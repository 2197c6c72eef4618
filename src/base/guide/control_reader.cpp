#include "base/guide/control_reader.h"

#include "base/guide/guide_geometry.h"
#include "base/guide/guide_roles.h"

#include <QSet>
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

// One element waiting in the walk: its role when it was already read, and where it hangs.
struct Queued {
    AxElement element;
    int parent = -1; // index into the walked list
    std::optional<QString> role;
};

struct Walked {
    AxElement element;
    int parent = -1;
};

// Whether something else of the app lies over the control at its first free probe point.
bool visible(BoundedAx& ax, const AxElement& app, const AxElement& e, const AxRect& r, const QList<Walked>& walked,
             int self, const QList<AxRect>& under, double windowArea)
{
    const std::optional<platform::AxPoint> probe = GuideGeometry::firstFreeProbe(r, under);
    if (!probe)
        return true;
    const AxResult hitResult = ax.hit(app, *probe, T);
    const auto* found = hitResult.get<AxElement>();
    if (!found || found->isNull())
        return true;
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
            return areaOrInfinite(frameOf(ax, a, T)) <= windowArea * ReadLimits::smallContainer;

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
                   const std::optional<AxRect>& pick, int limit)
{
    const AxElement app = ax.ax().application(pid);
    GuideControls held;
    // On Linux the menu bar hangs in the window's own tree: its items are listed once, up front.
    QSet<AxElement> menuItems;

    std::optional<AxElement> window;
    if (!pick) {
        if (std::optional<AxElement> bar = elementAt(ax, app, QStringLiteral("AXMenuBar"))) {
            const QList<AxElement> items = childrenOf(ax, *bar);
            for (qsizetype i = 0; i < items.size() && held.size() < ReadLimits::heldControls; ++i) {
                menuItems.insert(items[i]);
                // The system menu at the bar's left end is no control of the app.
                if (i == 0 && labelOf(ax, items[i], T) == QStringLiteral("Apple"))
                    continue;
                const std::optional<AxRect> f = frameOf(ax, items[i], T);
                if (!f || !(f->width > ReadLimits::smallest) || !(f->height > ReadLimits::smallest))
                    continue;
                if (std::optional<QString> label = labelOrText(ax, items[i]))
                    held << control(QStringLiteral("AXMenuBarItem"), *label, *f, items[i]);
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
    const double windowArea = areaOrInfinite(windowFrame);

    QList<Walked> walked;
    QList<Queued> queue{{*window, -1, std::nullopt}};
    qsizetype next = 0;
    int visited = 0;
    while (next < queue.size() && visited < ReadLimits::visitedElements && held.size() < ReadLimits::heldControls
           && ax.budget().mayAsk(pid)) {
        const Queued q = queue[next++];
        const int self = int(walked.size());
        walked.append({q.element, q.parent});
        const QString role = q.role ? *q.role : ax.get(q.element, kRole, T).string();

        if (roles().contains(role) && !menuItems.contains(q.element)) {
            if (const std::optional<AxRect> f = frameOf(ax, q.element, T);
                f && f->width > ReadLimits::smallest && f->height > ReadLimits::smallest
                && (role == QLatin1String("AXMenuBarItem")
                    || visible(ax, app, q.element, *f, walked, self, under, windowArea)))
                if (std::optional<QString> label = labelOrText(ax, q.element))
                    held << control(role, *label, *f, q.element);
        }

        const QList<AxElement> children = childrenOf(ax, q.element);
        ++visited;
        if (role == QLatin1String("AXTable") || role == QLatin1String("AXOutline")) {
            int rows = 0;
            for (const AxElement& c : children) {
                const QString childRole = ax.get(c, kRole, T).string();
                if (childRole == QLatin1String("AXRow") && rows++ >= ReadLimits::tableRows)
                    continue;
                queue.append({c, self, childRole});
            }
        } else {
            for (const AxElement& c : children)
                queue.append({c, self, std::nullopt});
        }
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

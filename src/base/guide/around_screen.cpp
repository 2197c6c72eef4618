/*
 * Collects Dock icons and menu extras as numbered controls that a guide step can point at. The
 * Dock is read in sequence on the calling thread; the extras are gathered in parallel, one
 * iteration per app, and then added in a fixed order. Both go through `take`, which filters,
 * measures and numbers them, so the limit and the numbering cover the two groups together.
 */
#include "base/guide/around_screen.h"

#include "base/guide/control_reader.h"
#include "base/guide/guide_geometry.h"
#include "platform/workspace.h"

#include <QMap>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <numeric>

namespace Guide {

using platform::AxElement;
using platform::AxRect;
using platform::AxResult;

namespace {

// An answer that is not text gives none, which lets callers try another attribute.
std::optional<QString> stringOf(BoundedAx& ax, const AxElement& e, const QString& name, double timeout)
{
    const AxResult r = ax.get(e, name, timeout);
    if (const auto* s = r.get<QString>())
        return *s;
    return std::nullopt;
}

struct Item {
    AxElement element;
    std::optional<QString> label;
};

} // namespace

GuideControls aroundScreen(BoundedAx& ax, const platform::Workspace& workspace, qint64 selfPid, int after,
                           const AxRect& shown)
{
    GuideControls out;
    // The limit and the label are checked first because they cost nothing, while the frame has to
    // be asked of the other app.
    const auto take = [&](const Item& item, const QString& role, double timeout) {
        if (out.size() >= AroundLimits::most || !item.label || blank(*item.label))
            return;
        const std::optional<AxRect> f = frameOf(ax, item.element, timeout);
        if (!f || !(f->width > 2) || !(f->height > 2) || !GuideGeometry::contains(shown, GuideGeometry::centre(*f)))
            return;
        // The size is read before the append: with `after` 12 and three controls already kept, the
        // next is 16. Rejected items use up no number.
        out << GuideControl{after + int(out.size()) + 1, role, item.label->left(60), *f, item.element, std::nullopt};
    };

    const QList<platform::RunningApp> docks = workspace.runningApps(QStringLiteral("com.apple.dock"));
    if (!docks.isEmpty()) {
        const double timeout = AxElement::defaultTimeout;
        const AxElement dock = ax.ax().application(docks.first().pid);
        for (const AxElement& list : childrenOf(ax, dock, timeout))
            for (const AxElement& icon : childrenOf(ax, list, timeout)) {
                std::optional<QString> label = stringOf(ax, icon, QStringLiteral("AXTitle"), timeout);
                // Only a missing title leads to the description; an empty title is still text and
                // ends the search.
                if (!label)
                    label = stringOf(ax, icon, QStringLiteral("AXDescription"), timeout);
                take({icon, label}, QStringLiteral("dockitem"), timeout);
            }
    }

    QList<platform::RunningApp> apps;
    for (const platform::RunningApp& a : workspace.runningApps())
        if (a.pid != selfPid)
            apps << a;
    // One iteration per app on the pool, so an app that does not answer holds up only itself.
    QMap<int, QList<Item>> extras;
    // Guards `extras`, which iterations on several threads fill.
    QMutex extrasLock;
    QList<int> indexes(apps.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    // A pool of its own: the reading itself runs on the global one, which must not wait on itself.
    static QThreadPool pool;
    pool.setMaxThreadCount(8);
    // Most apps have no extras bar, and many no accessibility at all: their refusals are no sign
    // of a hung app, and each costs its own iteration at most the short timeout.
    BoundedAx quiet(ax.ax(), ax.budget(), false);
    // Blocks until every iteration has ended, so the captured locals stay alive and `extras` can
    // be read afterwards without the lock.
    QtConcurrent::blockingMap(&pool, indexes, [&](int i) {
        BoundedAx& reader = quiet;
        const double t = AroundLimits::extrasTimeout;
        const AxElement app = reader.ax().application(apps[i].pid);
        const AxResult bar = reader.get(app, QStringLiteral("AXExtrasMenuBar"), t);
        const auto* barElement = bar.get<AxElement>();
        if (!barElement || barElement->isNull())
            return;
        const QString name = apps[i].localizedName.value_or(QString());
        QList<Item> items;
        for (const AxElement& x : childrenOf(ax, *barElement, t)) {
            std::optional<QString> text = stringOf(ax, x, QStringLiteral("AXDescription"), t);
            if (!text)
                text = stringOf(ax, x, QStringLiteral("AXTitle"), t);
            // Joins what is there: "Clock" from an app named "Bar" becomes "Clock · Bar", and with
            // one of them empty the other stands alone without a separator.
            QStringList parts;
            for (const QString& p : {text.value_or(QString()), name})
                if (!p.isEmpty())
                    parts << p;
            items << Item{x, parts.join(QStringLiteral(" \u00B7 "))};
        }
        // Locked only for the insert, after the slow reads, so one app's reading does not hold up
        // another's.
        QMutexLocker l(&extrasLock);
        extras.insert(i, items);
    });
    // The map runs by ascending key, the app's index, so the numbering follows the running-apps
    // order whichever app answered first.
    for (const QList<Item>& items : std::as_const(extras))
        for (const Item& item : items)
            take(item, QStringLiteral("menuextra"), AroundLimits::extrasTimeout);
    return out;
}

} // namespace Guide

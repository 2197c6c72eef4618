#pragma once
// Small simulated desktops for the guide's readings, built as scene JSON, and the reading as a
// table of "n role label [window]" rows that the tests compare whole.
#include "base/guide/guide_control.h"
#include "base/guide/guide_state.h"
#include "base/guide/read_budget.h"
#include "platform/facilities.h"
#include "platform/sim/sim_desktop.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace guidetest {

inline QJsonArray frame(double x, double y, double w, double h) { return QJsonArray{x, y, w, h}; }

// One element of a scene tree.
inline QJsonObject el(const QString& role, QJsonArray f, QJsonObject more = {})
{
    more.insert("role", role);
    more.insert("frame", f);
    return more;
}

inline QJsonObject window(const QString& title, QJsonArray f, QJsonArray elements)
{
    return QJsonObject{{"title", title}, {"frame", f}, {"elements", elements}};
}

inline QJsonObject app(const QString& bundle, const QString& name, QJsonArray windows, QJsonObject more = {})
{
    more.insert("bundle", bundle);
    more.insert("name", name);
    more.insert("windows", windows);
    return more;
}

struct Scene {
    std::shared_ptr<platform::sim::ManualClock> clock = std::make_shared<platform::sim::ManualClock>();
    std::shared_ptr<platform::sim::SimDesktop> sim;
    std::shared_ptr<platform::Desktop> desktop;

    explicit Scene(const QJsonArray& apps, QJsonObject more = {})
    {
        more.insert("scene", 1);
        more.insert("apps", apps);
        QString reason;
        sim = platform::sim::SimDesktop::fromScene(more, QDir::currentPath(), &reason, clock);
        EXPECT_TRUE(sim) << qPrintable(reason);
        if (sim)
            desktop = sim->desktop();
    }
    qint64 pid(const QString& bundle) const { return sim->app(bundle)->pid; }
    // A budget on the desktop's clock, so slow and hung apps spend simulated time.
    Guide::ReadBudget budget(qint64 allowMs = Guide::ReadBudget::defaultAllowMs) const
    {
        return Guide::ReadBudget([c = clock] { return c->nowMs(); }, allowMs);
    }
};

inline QStringList table(const GuideControls& controls)
{
    QStringList rows;
    for (const GuideControl& c : controls)
        rows << QStringLiteral("%1 %2 %3%4")
                    .arg(c.n)
                    .arg(c.role, c.label, c.window ? QStringLiteral(" [") + *c.window + u']' : QString());
    return rows;
}

// The steps as "id say @control kind[+enter][ done][ (note)]" rows.
inline QStringList stepRows(const QList<GuideStep>& steps)
{
    QStringList out;
    for (const GuideStep& s : steps)
        out << QString::number(s.id) + u' ' + s.say
                   + (s.control ? QStringLiteral(" @") + QString::number(*s.control) : QString()) + u' '
                   + GuideStep::text(s.kind) + (s.thenEnter ? QStringLiteral("+enter") : QString())
                   + (s.done ? QStringLiteral(" done") : QString())
                   + (s.note ? QStringLiteral(" (") + *s.note + u')' : QString());
    return out;
}

} // namespace guidetest

/*
 * Finds the local day of a moment among days already worked out, and asks the time zone only when
 * none of them covers it. The reference find() returns holds until the next call, since an
 * insertion can move the stored days.
 */
#include "local_days.h"

#include <QDateTime>

#include <algorithm>
#include <ctime>
#include <iterator>

namespace engine {

const LocalDays::Day& LocalDays::find(qint64 ms)
{
    if (last_ < days_.size() && ms >= days_[last_].from && ms < days_[last_].to)
        return days_[last_];
    // This finds the first day that starts after the moment, so only the one before it can contain
    // it.
    auto at = std::upper_bound(days_.begin(), days_.end(), ms, [](qint64 m, const Day& d) { return m < d.from; });
    if (at != days_.begin() && ms < std::prev(at)->to) {
        last_ = size_t(std::prev(at) - days_.begin());
        return days_[last_];
    }
    Day d;
    d.date = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    d.from = startOf(d.date);
    d.to = startOf(d.date.addDays(1));
    d.key = d.date.toString(QStringLiteral("yyyy-MM-dd"));
    if (!(ms >= d.from && ms < d.to)) {
        unplaced_ = std::move(d);
        return unplaced_;
    }
    // Numbers follow the order of discovery, not the date: 5 May found before 3 May gets 0 and 3
    // May gets 1, though 3 May is stored first.
    d.ordinal = int(days_.size());
    at = std::upper_bound(days_.begin(), days_.end(), d.from, [](qint64 m, const Day& e) { return m < e.from; });
    const auto placed = days_.insert(at, std::move(d)); // before begin(): the insertion may move them
    last_ = size_t(placed - days_.begin());
    return days_[last_];
}

QDate LocalDays::dayOf(qint64 ms) { return find(ms).date; }

qint64 LocalDays::startOf(const QDate& day) { return day.startOfDay(Qt::LocalTime).toMSecsSinceEpoch(); }

void LocalDays::readZoneOnce()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    ::tzset();
}

int LocalDays::hourOf(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).time().hour(); }

} // namespace engine

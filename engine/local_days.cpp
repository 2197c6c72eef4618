#include "local_days.h"

#include <QDateTime>

#include <ctime>

namespace engine {

QDate LocalDays::dayOf(qint64 ms)
{
    if (ms >= from_ && ms < to_)
        return day_;
    day_ = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date();
    from_ = startOf(day_);
    to_ = startOf(day_.addDays(1));
    key_ = day_.toString(QStringLiteral("yyyy-MM-dd"));
    if (!(ms >= from_ && ms < to_))
        to_ = from_ - 1; // a day the zone cannot place: never kept
    return day_;
}

const QString& LocalDays::keyOf(qint64 ms)
{
    dayOf(ms);
    return key_;
}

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

#pragma once
// The local calendar day and hour of moments, in this computer's time zone: days are what the
// user lives by, so a reply at 23:30 and one at 00:30 fall on two days, and a day across a
// change of clocks is 23 or 25 hours long. Asking the time zone is slow next to a report's
// hundreds of thousands of moments, so the last day found is kept: moments of one transcript
// mostly fall on the same day.
#include <QDate>
#include <QString>

namespace engine {

class LocalDays {
public:
    QDate dayOf(qint64 ms);
    // "yyyy-MM-dd"; valid until the next call.
    const QString& keyOf(qint64 ms);
    static qint64 startOf(const QDate& day);
    static int hourOf(qint64 ms);
    // Without TZ the C library looks at /etc/localtime again at every conversion, a stat each
    // (sixteen thousand for one report): named once as TZ, it is read once. The same zone, and
    // Qt reads ":/etc/localtime" as the system's zone. For this process alone: call it before
    // any thread starts, in a command that starts no other program.
    static void readZoneOnce();

private:
    qint64 from_ = 0, to_ = -1; // the kept day's moments, [from_, to_)
    QDate day_;
    QString key_;
};

} // namespace engine

#pragma once
// The local calendar day and hour of moments, in this computer's time zone: days are what the
// user lives by, so a reply at 23:30 and one at 00:30 fall on two days, and a day across a
// change of clocks is 23 or 25 hours long. Asking the time zone is slow next to a report's
// hundreds of thousands of moments, so every day found is kept (a report meets a few hundred):
// thousands of transcripts, each on a day of its own, ask the zone once a day.
#include <QDate>
#include <QString>

#include <vector>

namespace engine {

class LocalDays {
public:
    QDate dayOf(qint64 ms);
    // Whether `from` and a later `to` fall on the same local day, as dayOf() tells: most often
    // told by the bounds of the day of `from` alone.
    bool oneDay(qint64 from, qint64 to)
    {
        const Day& d = find(from);
        if (&d != &unplaced_ && to < d.to)
            return true;
        const QDate first = d.date; // before the next look, which may move the days kept
        return dayOf(to) == first;
    }
    // The day's number among the days found so far, each its own for as long as this lives, and
    // its key ("yyyy-MM-dd", valid until the next call); -1 for a moment the zone cannot place. A
    // count keeps its figures of a day by the number (DayEntries) instead of looking the key up
    // in a map at every turn.
    int ordinalOf(qint64 ms, const QString** key)
    {
        const Day& d = find(ms);
        *key = &d.key;
        return d.ordinal;
    }
    static qint64 startOf(const QDate& day);
    static int hourOf(qint64 ms);
    // Without TZ the C library looks at /etc/localtime again at every conversion, a stat each
    // (sixteen thousand for one report): named once as TZ, it is read once. The same zone, and
    // Qt reads ":/etc/localtime" as the system's zone. For this process alone: call it before
    // any thread starts, in a command that starts no other program.
    static void readZoneOnce();

private:
    struct Day {
        qint64 from = 0, to = -1; // its moments, [from, to)
        QDate date;
        QString key;
        int ordinal = -1;
    };
    const Day& find(qint64 ms);
    std::vector<Day> days_; // by `from`, apart from each other
    size_t last_ = 0;       // the day found last: moments of one transcript mostly fall on it
    Day unplaced_;          // a moment the zone cannot place: never kept
};

// A map's entry of a day, found again by the day's number from LocalDays::ordinalOf (a day the
// zone cannot place, -1, by its key each time): thousands of transcripts each add to a few days,
// and a look-up by key for each cost more than the rest of a count. A QMap's entries stay where
// they are while it grows.
template <typename Map> class DayEntries {
public:
    explicit DayEntries(Map& map) : map_(map) {}
    typename Map::mapped_type& operator()(int ordinal, const QString& key)
    {
        if (ordinal < 0)
            return map_[key];
        if (size_t(ordinal) >= kept_.size())
            kept_.resize(size_t(ordinal) + 1, nullptr);
        typename Map::mapped_type*& entry = kept_[size_t(ordinal)];
        if (!entry)
            entry = &map_[key];
        return *entry;
    }

private:
    Map& map_;
    std::vector<typename Map::mapped_type*> kept_;
};

} // namespace engine

// Moments told relative to a reference, in both styles.
#include "base/foundation/relative_date.h"

#include <gtest/gtest.h>

using foundation::RelativeStyle;

TEST(RelativeDate, NamedFullAndShort)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime ref(QDate(2025, 6, 18), QTime(12, 0), zone); // a Wednesday
    const struct {
        QDateTime date;
        const char* full;
        const char* abbreviated;
    } cases[] = {
        {ref, "now", "now"},
        {ref.addMSecs(-900), "now", "now"},
        {ref.addSecs(-1), "1 second ago", "1 sec. ago"},
        {ref.addSecs(30), "in 30 seconds", "in 30 sec."},
        {ref.addSecs(-60), "1 minute ago", "1 min. ago"},
        {ref.addSecs(-125), "2 minutes ago", "2 min. ago"},
        {ref.addSecs(-3600), "1 hour ago", "1 hr. ago"},
        {ref.addSecs(-3 * 3600 - 59), "3 hours ago", "3 hr. ago"},
        {ref.addSecs(11 * 3600), "in 11 hours", "in 11 hr."},
        // Across midnight the calendar tells: the next day at any hour, two days back however
        // few hours that is.
        {ref.addSecs(23 * 3600), "tomorrow", "tomorrow"},
        {QDateTime(QDate(2025, 6, 17), QTime(0, 5), zone), "yesterday", "yesterday"},
        {QDateTime(QDate(2025, 6, 16), QTime(23, 59), zone), "2 days ago", "2 days ago"},
        {ref.addDays(-1), "yesterday", "yesterday"},
        {ref.addSecs(-36 * 3600), "yesterday", "yesterday"},
        {ref.addDays(1), "tomorrow", "tomorrow"},
        {ref.addDays(2), "in 2 days", "in 2 days"},
        {ref.addDays(-6), "6 days ago", "6 days ago"},
        {ref.addDays(-7), "last week", "last wk."},
        {ref.addDays(-13), "last week", "last wk."},
        {ref.addDays(14), "in 2 weeks", "in 2 wk."},
        {ref.addMonths(-1), "last month", "last mo."},
        {ref.addMonths(3), "in 3 months", "in 3 mo."},
        {ref.addYears(-1), "last year", "last yr."},
        {ref.addYears(-5), "5 years ago", "5 yr. ago"},
        {ref.addYears(2).addDays(40), "in 2 years", "in 2 yr."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::relativeDate(c.date, ref, RelativeStyle::full, zone), QString::fromUtf8(c.full))
            << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(foundation::relativeDate(c.date, ref, RelativeStyle::abbreviated, zone),
                  QString::fromUtf8(c.abbreviated))
            << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(RelativeDate, TheSameCalendarDaysAsTheHistorysDayGroups)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime now(QDate(2025, 6, 18), QTime(23, 30), zone);
    // 47.9 hours back: two calendar days, so not "yesterday" under "Previous 7 days".
    const QDateTime ended = now.addSecs(-qint64(47.9 * 3600));
    EXPECT_EQ(foundation::relativeDate(ended, now, RelativeStyle::full, zone), QStringLiteral("2 days ago"));
    EXPECT_EQ(foundation::relativeDate(now.addSecs(-3600 * 23), now, RelativeStyle::full, zone),
              QStringLiteral("23 hours ago"));
}

TEST(RelativeDate, CalendarDaysAcrossAClockChangeAndInvalidMoments)
{
    const QTimeZone ny("America/New_York");
    // 23 hours of elapsed time, but the same wall-clock time a calendar day earlier.
    const QDateTime ref(QDate(2025, 3, 10), QTime(9, 0), ny);
    EXPECT_EQ(foundation::relativeDate(QDateTime(QDate(2025, 3, 9), QTime(9, 0), ny), ref, RelativeStyle::full, ny),
              QStringLiteral("yesterday"));
    EXPECT_EQ(foundation::relativeDate(QDateTime(), ref), QString());
    EXPECT_EQ(foundation::relativeDate(ref, QDateTime()), QString());
}

// The moment a told time next reads otherwise: the text stays the same until then, and the
// idle sidebar sleeps until then.
TEST(RelativeDate, NextChangeComesNoLaterThanTheTextChanges)
{
    const QTimeZone zone("Europe/Berlin");
    const QDateTime ref(QDate(2025, 6, 18), QTime(12, 0, 30), zone);
    const QDateTime midnight(QDate(2025, 6, 19), QTime(0, 0), zone);
    const struct {
        QDateTime date;
        QDateTime next;
    } cases[] = {
        {ref.addSecs(-20), ref.addSecs(1)},                  // seconds: every second
        {ref.addSecs(-150), ref.addSecs(30)},                // "2 minutes ago" until 3 minutes
        {ref.addSecs(-2 * 3600 - 10), ref.addSecs(3590)},    // "2 hours ago" until 3 hours
        {ref.addSecs(125), ref.addSecs(5)},                  // "in 2 minutes" until 2 minutes are left
        {ref.addSecs(-11 * 3600 - 1800), ref.addSecs(1800)}, // "11 hours ago" until 12
        {ref.addDays(-3), midnight},                         // the calendar moves at midnight
        {ref.addDays(40), midnight},
    };
    for (const auto& c : cases) {
        const QDateTime next = foundation::relativeDateNextChange(c.date, ref, zone);
        EXPECT_EQ(next, c.next) << qPrintable(c.date.toString(Qt::ISODate));
        const QString told = foundation::relativeDate(c.date, ref, RelativeStyle::full, zone);
        for (QDateTime t = ref; t < next && t < ref.addSecs(4 * 3600); t = t.addSecs(1))
            ASSERT_EQ(foundation::relativeDate(c.date, t, RelativeStyle::full, zone), told)
                << qPrintable(c.date.toString(Qt::ISODate)) << " at " << qPrintable(t.toString(Qt::ISODate));
    }
    EXPECT_FALSE(foundation::relativeDateNextChange(QDateTime(), ref, zone).isValid());
}

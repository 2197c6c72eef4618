// The checklist's time texts: the strict reading of stored moments, durations in minutes, the
// minutes a row took, and a moment as a person reads it.
#include "base/checklist/checklist_times.h"

#include <gtest/gtest.h>

namespace {

// Feeds fixed texts and numbers to the time functions and compares the results, without a clock or
// a rig. The strict reader comes first because the others show its effect: a text it refuses
// yields no duration, and is displayed just as it was stored. Locale and zone are passed in, so
// the expected texts don't depend on the machine.
TEST(ChecklistTimes, OnlyWholeSecondsWithAZoneRead)
{
    // The first four texts name one instant: 11:30 less 2:00 and 04:00 plus 5:30 are both 09:30
    // UTC, and a lower-case t and z are read too.
    struct Case {
        std::optional<QString> text;
        qint64 epoch; // -1: no moment
    } cases[] = {
        {QString("2026-12-15T09:30:00Z"), 1797327000},
        {QString("2026-12-15T11:30:00+02:00"), 1797327000},
        {QString("2026-12-15T04:00:00-05:30"), 1797327000},
        {QString("2026-12-15t09:30:00z"), 1797327000},
        {std::nullopt, -1},
        {QString(""), -1},
        {QString("2026-12-15"), -1},               // a bare date
        {QString("2026-12-15T09:30:00.500Z"), -1}, // fractional seconds
        {QString("2026-12-15T09:30:00"), -1},      // no zone
        {QString("2026-12-15T09:30Z"), -1},        // no seconds
        {QString("2026-12-15 09:30:00Z"), -1},     // a blank for the T
        {QString("2026-12-15T09:30:00+0200"), -1}, // an offset without its colon
        {QString("2026-02-30T09:30:00Z"), -1},     // no such day
        {QString("2026-12-15T24:00:00Z"), -1},
        {QString("2026-12-15T09:30:00Z "), -1},
        {QString("+2026-12-15T09:30:00Z"), -1},
    };
    for (const auto& c : cases) {
        const auto d = ChecklistTimes::date(c.text);
        if (c.epoch < 0)
            EXPECT_FALSE(d) << c.text.value_or("(none)").toStdString();
        else
            EXPECT_EQ(d ? d->toSecsSinceEpoch() : -1, c.epoch) << c.text->toStdString();
    }
}

TEST(ChecklistTimes, MinutesAsShortText)
{
    // Hours aren't folded into days, so 1500 minutes are 25h. Minutes after an hour have two
    // digits, as in 125 = 2 * 60 + 5, "2h05m", and vanish when zero.
    const std::pair<std::optional<qint64>, const char*> cases[] = {
        {std::nullopt, "?"}, {0, "0m"},     {45, "45m"}, {59, "59m"},    {60, "1h"},    {61, "1h01m"},
        {65, "1h05m"},       {90, "1h30m"}, {120, "2h"}, {125, "2h05m"}, {1500, "25h"}, {-5, "-5m"},
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(ChecklistTimes::mins(minutes), text) << minutes.value_or(-999);
}

TEST(ChecklistTimes, TheMinutesARowTook)
{
    // Sets just the three times and leaves the rest of the item at its defaults.
    auto row = [](std::optional<QString> accepted, std::optional<QString> started, std::optional<QString> finished) {
        ChecklistItem i;
        i.accepted = accepted;
        i.started = started;
        i.finished = finished;
        return i;
    };
    const QString nine = "2026-12-15T09:00:00Z";
    // Seconds are cut, not rounded: 119 s gives 1 minute. The accepted time stands in only when
    // started is absent; a started text that can't be read, such as "soon", gives no duration even
    // beside a good accepted time. A finish before the start stays negative: -120 s is -2.
    struct Case {
        ChecklistItem item;
        std::optional<qint64> minutes;
    } cases[] = {
        {row(std::nullopt, nine, QString("2026-12-15T09:01:59Z")), 1},                             // 119 s
        {row(QString("2026-12-15T08:00:00Z"), std::nullopt, QString("2026-12-15T09:30:00Z")), 90}, // from accepted
        {row(QString("2026-12-15T08:00:00Z"), nine, QString("2026-12-15T09:30:00Z")), 30},         // started wins
        {row(std::nullopt, nine, std::nullopt), std::nullopt},
        {row(std::nullopt, std::nullopt, QString("2026-12-15T09:30:00Z")), std::nullopt},
        {row(QString("2026-12-15T08:00:00Z"), QString("soon"), QString("2026-12-15T09:30:00Z")), std::nullopt},
        {row(std::nullopt, nine, QString("2026-12-15T08:59:01Z")), 0}, // -59 s, toward zero
        {row(std::nullopt, nine, QString("2026-12-15T08:58:00Z")), -2},
        {row(std::nullopt, QString("2026-12-15T11:00:00+02:00"), QString("2026-12-15T09:10:00Z")), 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChecklistTimes::took(c.item), c.minutes) << c.item.started.value_or("-").toStdString();
}

TEST(ChecklistTimes, AMomentInTheLocalesShortFormsAndAnythingElseAsItIs)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc(0);
    // Berlin is an hour ahead of UTC in December, so 09:30 is shown as 10:30.
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(ChecklistTimes::when("2026-12-15T09:30:00Z", english, utc),
              english.toString(QDate(2026, 12, 15), QLocale::ShortFormat) + " "
                  + english.toString(QTime(9, 30), QLocale::ShortFormat));
    EXPECT_EQ(ChecklistTimes::when("2026-12-15T09:30:00Z", english, berlin),
              english.toString(QDate(2026, 12, 15), QLocale::ShortFormat) + " "
                  + english.toString(QTime(10, 30), QLocale::ShortFormat));
    EXPECT_EQ(ChecklistTimes::when("last Tuesday", english, utc), "last Tuesday");
    // Half a second is enough for the strict reader to refuse the text, so it comes back
    // unchanged.
    EXPECT_EQ(ChecklistTimes::when("2026-12-15T09:30:00.5Z", english, utc), "2026-12-15T09:30:00.5Z");
}

} // namespace

// The 12- or 24-hour clock from the setting or the locale, and stored "HH:mm" times.
#include "base/look/clock_style.h"
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Checks how times are written for the user and how a wall-clock time becomes a moment. The helper
// here builds the context that the formatting functions take: a style setting, a locale, a time
// zone and the current day. The setting decides between 12 and 24 hours when it is valid, and
// otherwise the locale does. The day matters even for a bare "HH:mm" text, because daylight saving
// can remove that time on a given day.
Clock::Context context(std::optional<QString> style, const char* locale = "en_US", const char* zone = "Europe/Berlin",
                       QDate today = QDate(2025, 6, 2))
{
    return {std::move(style), QLocale(QString::fromLatin1(locale)), QTimeZone(QByteArray(zone)), today};
}
} // namespace

// Just the exact texts "12" and "24" override the locale. "12 " with its trailing space is
// ignored, so French keeps its 24-hour clock.
TEST(Clock, StyleSettingThenLocale)
{
    const struct {
        std::optional<QString> style;
        const char* locale;
        bool uses24;
    } cases[] = {
        {QStringLiteral("24"), "en_US", true},
        {QStringLiteral("12"), "de_DE", false},
        {std::nullopt, "en_US", false},
        {std::nullopt, "de_DE", true},
        {QStringLiteral("system"), "en_US", false},
        {QStringLiteral("24h"), "de_DE", true},
        {QStringLiteral("12 "), "fr_FR", true},
        {std::nullopt, "ja_JP", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Clock::uses24(context(c.style, c.locale)), c.uses24)
            << c.style.value_or(QStringLiteral("<none>")).toStdString() << " " << c.locale;
}

TEST(Clock, StoredStyleIsReadAsAString)
{
    QTemporaryDir dir;
    platform::Defaults d(QStringLiteral("clock-test"), dir.path() + QStringLiteral("/d.json"));
    EXPECT_EQ(Clock::Context::of(d).style, std::nullopt);
    d.set(Clock::styleKey, QStringLiteral("12"));
    EXPECT_EQ(Clock::Context::of(d).style, QStringLiteral("12"));
    // A number is not converted to text: the integer 24 counts as no setting, although the string
    // "24" would be valid.
    d.set(Clock::styleKey, qint64(24));
    EXPECT_EQ(Clock::Context::of(d).style, std::nullopt);
}

// The rows fit one rule: split at colons, drop pieces that are not whole numbers, and format only
// if exactly two remain and form a valid time. So "a:7:b:30" leaves 7 and 30 and gives 07:30,
// while "07: 30" leaves one number and "7:30:15" three. Input that fails comes back unchanged,
// never as an error or an empty text.
TEST(Clock, HhmmCases)
{
    const struct {
        const char* style;
        const char* input;
        const char* output;
    } cases[] = {
        {"12", "07:30", "7:30 AM"},
        {"24", "07:30", "07:30"},
        {"12", "19:05", "7:05 PM"},
        {"12", "00:00", "12:00 AM"},
        {"24", "7:5", "07:05"},
        {"24", ":7:30", "07:30"},
        {"24", "7", "7"},
        {"24", "7:30:15", "7:30:15"},
        {"24", "noon", "noon"},
        {"24", "25:00", "25:00"},
        {"24", "12:60", "12:60"},
        {"24", "-1:30", "-1:30"},
        {"24", "07: 30", "07: 30"},
        {"24", "", ""},
        {"24", "a:7:b:30", "07:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Clock::hhmm(QString::fromUtf8(c.input), context(QString::fromLatin1(c.style))),
                  QString::fromUtf8(c.output))
            << c.style << " " << c.input;
}

TEST(Clock, DaylightSavingGapsMoveForward)
{
    // On this day New York clocks jump from 02:00 to 03:00, so 02:30 does not exist.
    const auto spring = context(QStringLiteral("24"), "en_US", "America/New_York", QDate(2025, 3, 9));
    EXPECT_EQ(Clock::hhmm(QStringLiteral("02:30"), spring), QStringLiteral("03:00"));
    EXPECT_EQ(Clock::hhmm(QStringLiteral("03:30"), spring), QStringLiteral("03:30"));

    const QTimeZone ny("America/New_York");
    const QDateTime gap = Clock::at(QDate(2025, 3, 9), QTime(2, 30), ny);
    // The result is the first moment after the gap, 03:00 at UTC-4, which is 07:00 UTC. It is not
    // the requested time moved on by an hour, which would be 03:30.
    EXPECT_EQ(gap.toUTC(), QDateTime(QDate(2025, 3, 9), QTime(7, 0), Qt::UTC));
    // A repeated hour resolves to its first (daylight) occurrence.
    const QDateTime twice = Clock::at(QDate(2025, 11, 2), QTime(1, 30), ny);
    // 01:30 at UTC-4 is 05:30 UTC; the second occurrence, at UTC-5, would be 06:30.
    EXPECT_EQ(twice.toUTC(), QDateTime(QDate(2025, 11, 2), QTime(5, 30), Qt::UTC));
    const QDateTime plain = Clock::at(QDate(2025, 6, 2), QTime(9, 15), ny);
    EXPECT_EQ(plain.toUTC(), QDateTime(QDate(2025, 6, 2), QTime(13, 15), Qt::UTC));
}

TEST(Clock, TimeAndDayTimeInTheZone)
{
    const QDateTime moment(QDate(2025, 6, 2), QTime(12, 5), Qt::UTC); // a Monday
    EXPECT_EQ(Clock::time(moment, context(QStringLiteral("24"))), QStringLiteral("14:05"));
    EXPECT_EQ(Clock::time(moment, context(QStringLiteral("12"))), QStringLiteral("2:05 PM"));
    EXPECT_EQ(Clock::dayTime(moment, context(QStringLiteral("12"))), QStringLiteral("Mon 2:05 PM"));
    // The moment is converted to the context's zone before formatting: 12:05 UTC is 21:05 in Tokyo
    // at UTC+9 and 02:05 in Honolulu at UTC-10, still Monday in both.
    EXPECT_EQ(Clock::dayTime(moment, context(QStringLiteral("24"), "en_US", "Asia/Tokyo")),
              QStringLiteral("Mon 21:05"));
    EXPECT_EQ(Clock::dayTime(moment, context(QStringLiteral("24"), "en_US", "Pacific/Honolulu")),
              QStringLiteral("Mon 02:05"));
    // The day name comes from the locale, so German gives "Mo." with its full stop.
    EXPECT_EQ(Clock::dayTime(moment, context(QStringLiteral("24"), "de_DE")), QStringLiteral("Mo. 14:05"));
}

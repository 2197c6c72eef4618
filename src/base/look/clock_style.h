#pragma once
#include "base/look/look_settings.h"
// Times of day as the user wants them everywhere: the "clock.style" setting ("24", "12", or
// anything else to follow the locale) decides between the 24-hour and the 12-hour clock.
// Nothing is kept between calls; each reads the setting, the locale and the time zone anew.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace platform {
class Defaults;
}

namespace Clock {

inline const QString& styleKey = look_settings::clockStyle.key;

// What the formatting reads of its surroundings; current() gives the running app's.
struct Context {
    std::optional<QString> style; // the stored "clock.style", none when absent
    QLocale locale;
    QTimeZone zone;
    QDate today; // in `zone`

    static Context current();
    static Context of(const platform::Defaults& defaults);
};

// Whether the locale writes hours on the 24-hour clock (its time format has no AM/PM).
bool localeUses24(const QLocale& locale);

bool uses24();
bool uses24(const Context& c);

// The local time of day: "14:05" or "2:05 PM".
QString time(const QDateTime& date);
QString time(const QDateTime& date, const Context& c);
// The locale's short time of day without its seconds, whatever the locale's short form holds
// ("10:08", "10.08", "10:08 AM", not "10:08:37").
QString shortTime(const QTime& time, const QLocale& locale);
QString shortTimeFormat(const QLocale& locale);

// The locale's long date without its weekday and with the short month name ("Jan 3, 2026").
QString abbreviatedDate(const QDate& day, const QLocale& locale);

// A stored "HH:mm" in the user's style; anything that is not two whole numbers naming a time
// of day comes back unchanged. A time that today skips (a daylight-saving gap) moves to the
// next one that exists.
QString hhmm(const QString& s);
QString hhmm(const QString& s, const Context& c);

// The abbreviated weekday, a space and the time: "Mon 14:05".
QString dayTime(const QDateTime& date);
QString dayTime(const QDateTime& date, const Context& c);

// The moment of `time` on `day` in `zone`: the first of a repeated time, and for a time the
// day skips the first moment after the gap.
QDateTime at(const QDate& day, const QTime& time, const QTimeZone& zone);

} // namespace Clock

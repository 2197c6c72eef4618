/*
 * Reads which unit the user wants fuel shown in, and shortens token counts to a few characters.
 */
#include "base/look/fuel.h"
#include "base/foundation/decimal.h"
#include "base/foundation/setting.h"

#include "platform/defaults.h"
#include "platform/desktop.h"

bool Fuel::inTokens() { return inTokens(platform::Desktop::current().standardDefaults()); }

bool Fuel::inTokens(const platform::Defaults& defaults)
{
    return look_settings::fuelUnit.get(defaults) != QLatin1String("api");
}

QString Fuel::count(qint64 n)
{
    // The formats are fixed, never localised.
    if (n < 1000)
        return QString::number(n);
    if (n < 10000)
        return foundation::fixedPoint(double(n) / 1000.0, 1) + u'k';
    // Integer division drops the remainder instead of rounding: 12999 gives "12k", and 999999
    // stays "999k", never "1000k".
    if (n < 1000000)
        return QString::number(n / 1000) + u'k';
    return foundation::fixedPoint(double(n) / 1000000.0, 1) + u'M';
}

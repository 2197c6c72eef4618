/*
 * Looks up the display name; the first call to shown() fixes it, so later bundle or edition
 * changes go unseen.
 */
#include "base/shell/app_name.h"

#include "base/shell/flavor.h"
#include "platform/desktop.h"

namespace AppName {

QString from(const platform::Bundle& bundle, const Flavor& flavor)
{
    return bundle.string(QStringLiteral("CFBundleName")).value_or(flavor.name());
}

QString shown()
{
    static const QString name = from(platform::Desktop::current().bundle(), Flavor::current());
    return name;
}

} // namespace AppName

/*
 * Ends the process when something the app's wiring has to supply is absent; the message is logged
 * before qFatal aborts.
 */
#include "base/shell/wired.h"

#include "base/shell/log.h"

#include <QString>
#include <QtGlobal>

namespace wired {

void missing(const char* name)
{
    const QString said = QStringLiteral("wiring: %1 is made by the app's wiring, and none was installed")
                             .arg(QString::fromLatin1(name));
    Log::line(said);
    qFatal("%s", qPrintable(said));
}

} // namespace wired

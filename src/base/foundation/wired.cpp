/*
 * Holds the process's log slot and stops the process over a missing maker, writing to that slot
 * first because qFatal does not return.
 */
#include "base/foundation/wired.h"

#include <QtGlobal>

namespace wired {

std::function<void(const QString&)>& log()
{
    static std::function<void(const QString&)> line;
    return line;
}

void missing(const char* name)
{
    const QString said = QStringLiteral("wiring: %1 is made by the app's wiring, and none was installed")
                             .arg(QString::fromLatin1(name));
    if (log())
        log()(said);
    qFatal("%s", qPrintable(said));
}

} // namespace wired

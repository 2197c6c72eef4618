#include "base/shell/marlo.h"
#include "base/foundation/plain_text.h"

#include "platform/desktop.h"

namespace Marlo {

QString nameFrom(const QString& stored)
{
    // Only blanks and tabs are trimmed; line breaks are left to the writer of the setting.
    const QString t = foundation::trimBlanks(stored);
    return t.isEmpty() ? QStringLiteral("Marlo") : t;
}

QString name(const platform::Defaults& defaults)
{
    auto v = defaults.object(QStringLiteral("marlo.name"));
    if (!v || v->typeId() != QMetaType::QString)
        return QStringLiteral("Marlo");
    return nameFrom(v->toString());
}

QString name() { return name(platform::Desktop::current().standardDefaults()); }

} // namespace Marlo

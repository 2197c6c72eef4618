#include "base/shell/marlo.h"

#include "platform/desktop.h"

namespace Marlo {

QString nameFrom(const QString& stored)
{
    // Only blanks and tabs are trimmed; line breaks are left to the writer of the setting.
    qsizetype b = 0, e = stored.size();
    while (b < e && (stored[b] == u' ' || stored[b] == u'\t'))
        ++b;
    while (e > b && (stored[e - 1] == u' ' || stored[e - 1] == u'\t'))
        --e;
    const QString t = stored.mid(b, e - b);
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

#include "base/shell/marlo.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/plain_text.h"

#include "base/foundation/clock.h"
#include "base/foundation/setting.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QList>

namespace Marlo {

namespace {
QList<std::function<void()>>& listeners()
{
    static QList<std::function<void()>> all;
    return all;
}
} // namespace

QString nameFrom(const QString& stored)
{
    // Only blanks and tabs are trimmed; line breaks are left to the writer of the setting.
    const QString t = foundation::trimBlanks(stored);
    return t.isEmpty() ? QStringLiteral("Marlo") : t;
}

QString name(const platform::Defaults& defaults)
{
    const auto v = Setting<QString>{QStringLiteral("marlo.name")}.stored(defaults);
    return v ? nameFrom(*v) : QStringLiteral("Marlo");
}

QString name() { return name(platform::Desktop::current().standardDefaults()); }

void rename(const QString& text, platform::Defaults& defaults, double nowSeconds)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == name(defaults))
        return;
    defaults.set(QStringLiteral("marlo.name"), foundation::graphemePrefix(trimmed, maxName));
    defaults.set(QStringLiteral("marlo.updated"), nowSeconds);
    for (const auto& tell : std::as_const(listeners()))
        tell();
}

void rename(const QString& text)
{
    rename(text, platform::Desktop::current().standardDefaults(), foundation::Clock::system().nowSeconds());
}

void whenRenamed(std::function<void()> tell) { listeners().append(std::move(tell)); }

} // namespace Marlo

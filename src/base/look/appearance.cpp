/*
 * Resolves the stored mode to a palette scheme and pushes it to the application. The constructor
 * only loads the mode and subscribes to desktop changes; the palette stays untouched until apply()
 * runs. From then on setMode() and, in system mode, the desktop's change signal both go through
 * apply(), which asks scheme() afresh.
 */
#include "base/look/appearance.h"

#include "base/foundation/setting.h"
#include "base/foundation/wired.h"
#include "platform/defaults.h"

#include <QGuiApplication>

QString Appearance::raw(Mode mode)
{
    switch (mode) {
    case Mode::light:
        return QStringLiteral("light");
    case Mode::dark:
        return QStringLiteral("dark");
    case Mode::system:
        break;
    }
    return QStringLiteral("system");
}

QString Appearance::label(Mode mode)
{
    switch (mode) {
    case Mode::light:
        return QStringLiteral("Light");
    case Mode::dark:
        return QStringLiteral("Dark");
    case Mode::system:
        break;
    }
    return QStringLiteral("Match the Mac");
}

Appearance::Mode Appearance::fromStored(const QString& value)
{
    if (value == QLatin1String("light"))
        return Mode::light;
    if (value == QLatin1String("dark"))
        return Mode::dark;
    return Mode::system;
}

Appearance::Appearance(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // `deps` has been moved from, so the body reads `deps_`; without defaults the empty string
    // gives system mode.
    mode_ = fromStored(deps_.defaults ? look_settings::appearance.get(*deps_.defaults) : QString());
    if (deps_.watch)
        connect(deps_.watch, &platform::SystemColorScheme::changed, this, [this] {
            // A forced mode ignores desktop changes, and misses nothing: scheme() asks the desktop
            // again on return to system.
            if (mode_ == Mode::system)
                apply();
        });
}

Appearance& Appearance::shared()
{
    static Appearance* instance = wired::make<Appearance*>("Appearance");
    return *instance;
}

void Appearance::setMode(Mode mode)
{
    if (deps_.defaults)
        look_settings::appearance.set(*deps_.defaults, raw(mode));
    const bool moved = mode != mode_;
    mode_ = mode;
    // Needs `mode_` already set, since scheme() reads it; listeners of modeChanged then find the
    // new palette in place.
    apply();
    if (moved)
        emit modeChanged(mode);
}

Palette::Scheme Appearance::scheme() const
{
    switch (mode_) {
    case Mode::light:
        return Palette::Scheme::light;
    case Mode::dark:
        return Palette::Scheme::dark;
    case Mode::system:
        break;
    }
    // With no way to ask the desktop, system mode means light.
    const auto system = deps_.systemScheme ? deps_.systemScheme() : platform::ColorScheme::light;
    return system == platform::ColorScheme::dark ? Palette::Scheme::dark : Palette::Scheme::light;
}

void Appearance::apply()
{
    // Setting the application palette reaches every widget and window, open or not yet made.
    QGuiApplication::setPalette(Palette::qpalette(scheme()));
}

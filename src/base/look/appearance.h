#pragma once
// The user's choice between following the desktop's light or dark setting and forcing one,
// stored under "appearance" and applied to the whole application as its palette, so every
// window redraws in the chosen scheme at once. Main thread only.
#include "base/look/look_settings.h"
#include "base/look/palette.h"
#include "platform/color_scheme.h"

#include <QList>
#include <QObject>
#include <functional>

namespace platform {
class Defaults;
}

class Appearance : public QObject {
    Q_OBJECT
public:
    enum class Mode { system, light, dark };
    static inline const QString& key = look_settings::appearance.key;

    static QList<Mode> modes() { return {Mode::system, Mode::light, Mode::dark}; }
    // The stored form and the id: "system", "light", "dark".
    static QString raw(Mode mode);
    static QString id(Mode mode) { return raw(mode); }
    // The settings choice's label: "Match the Mac", "Light", "Dark".
    static QString label(Mode mode);
    // "light" and "dark" exactly; anything else (also "Dark", "auto", no value) is system.
    static Mode fromStored(const QString& value);

    struct Deps {
        platform::Defaults* defaults = nullptr;
        // The desktop's own light or dark choice, asked whenever system mode is applied.
        std::function<platform::ColorScheme()> systemScheme;
        // Tells when the desktop's choice changes; may be null.
        platform::SystemColorScheme* watch = nullptr;
    };
    explicit Appearance(Deps deps, QObject* parent = nullptr);
    // The process's instance, made on first use by the app's wiring (over the standard defaults
    // and the desktop's scheme).
    static Appearance& shared();

    Mode mode() const { return mode_; }
    // Stores the mode's raw value under "appearance" and applies it.
    void setMode(Mode mode);
    // Sets the application palette for the current mode: the chosen scheme, or in system mode
    // the desktop's. Run once at start, before the first window shows.
    void apply();
    // The scheme the current mode resolves to now.
    Palette::Scheme scheme() const;

signals:
    void modeChanged(Appearance::Mode mode);

private:
    Deps deps_;
    Mode mode_;
};

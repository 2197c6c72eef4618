#pragma once
// The desktop's light or dark choice. Qt 6.4 cannot ask for it, so we read, in this order:
//   1. the settings portal (org.freedesktop.portal.Settings, "org.freedesktop.appearance"
//      "color-scheme": 1 prefers dark, 2 prefers light, 0 states no preference), over the
//      session bus with a short timeout, only when a session bus is there;
//   2. GTK's settings.ini (gtk-4.0, then gtk-3.0): gtk-application-prefer-dark-theme, else a
//      theme name that says "dark";
//   3. KDE's kdeglobals: the colour scheme's name, else its window background colour;
//   4. the lightness of the window colour of the palette Qt started with.
// The first source that gives an answer decides.
#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QDBusVariant;

namespace platform {

enum class ColorScheme { light, dark };

namespace colorscheme {
// The portal's value: 1 dark, 2 light, anything else no answer.
std::optional<ColorScheme> fromPortal(std::optional<uint> value);
// The text of a GTK settings.ini.
std::optional<ColorScheme> fromGtkIni(const QString& text);
// The text of a kdeglobals file.
std::optional<ColorScheme> fromKdeGlobals(const QString& text);
// A window background colour: dark below half lightness.
ColorScheme fromWindowColor(const QColor& window);

struct Sources {
    std::function<std::optional<uint>()> portal; // none: no portal answer
    QString configRoot;                          // where gtk-*/settings.ini and kdeglobals live
    QColor windowColor;                          // the palette's window colour
};
ColorScheme detect(const Sources& sources);
// The portal's "color-scheme" read on the session bus, waiting at most `timeoutMs`.
std::optional<uint> readPortal(int timeoutMs = 250);
} // namespace colorscheme

// The running desktop's choice, read afresh on every call, and its change notice.
class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    explicit SystemColorScheme(QObject* parent = nullptr);
    static SystemColorScheme& shared();
    ColorScheme current() const;

signals:
    // The portal reported a new "color-scheme"; the others have no notice.
    void changed(platform::ColorScheme scheme);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QColor startWindow_; // the palette before anyone set ours over it
};

} // namespace platform

/*
 * Decides between light and dark by asking sources in turn: the settings portal over D-Bus, the
 * GTK and KDE files under the config folder, and last a window colour, which gives an answer in
 * any case. The parsers take plain text or a number and return nothing when they cannot tell,
 * which sends detect on to the next source. SystemColorScheme hands detect the live sources
 * whenever current() is called, and turns the portal's change signal into changed().
 */
#include "platform/color_scheme.h"

#include "platform/folders.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>

namespace platform {
namespace colorscheme {

namespace {
// key=value lines of one [group] of an INI text; later lines win.
QHash<QString, QString> iniGroup(const QString& text, const QString& group)
{
    QHash<QString, QString> out;
    bool inGroup = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // The whole trimmed line has to match, so any other header ends the group; a group
            // that appears twice is merged.
            inGroup = line == u'[' + group + u']';
            continue;
        }
        // The first equals sign splits the line, so "a = b=c" gives a the value "b=c"; a line
        // without one, or with nothing before it, is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (inGroup && eq > 0)
            out.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return out;
}

bool saysDark(const QString& name) { return name.contains(QLatin1String("dark"), Qt::CaseInsensitive); }

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Settings files are small; a huge one is not a settings file.
    return QString::fromUtf8(f.read(256 * 1024));
}

std::optional<uint> unwrap(QVariant v)
{
    // The portal's Read wraps the value in a variant inside the reply's variant.
    for (int depth = 0; depth < 3; ++depth) {
        if (v.canConvert<QDBusVariant>() && v.metaType() == QMetaType::fromType<QDBusVariant>()) {
            v = v.value<QDBusVariant>().variant();
            continue;
        }
        // A value Qt has not unpacked arrives as a QDBusArgument. Its type is checked before
        // extraction, and anything but a variant ends the search without an answer.
        if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const QDBusArgument arg = v.value<QDBusArgument>();
            if (arg.currentType() != QDBusArgument::VariantType)
                return std::nullopt;
            QDBusVariant inner;
            arg >> inner;
            v = inner.variant();
            continue;
        }
        break;
    }
    // Whatever is left after at most three layers must convert to a number; text that is no
    // number, or an invalid variant, gives none.
    bool ok = false;
    const uint n = v.toUInt(&ok);
    return ok ? std::optional<uint>(n) : std::nullopt;
}

bool sessionBusLikely()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    // Without the variable libdbus would try to autolaunch a bus; only use the usual socket.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}
} // namespace

std::optional<ColorScheme> fromPortal(std::optional<uint> value)
{
    if (value == 1u)
        return ColorScheme::dark;
    if (value == 2u)
        return ColorScheme::light;
    return std::nullopt;
}

std::optional<ColorScheme> fromGtkIni(const QString& text)
{
    // The order matters when keys disagree: a true preference beats the theme name, but a theme
    // name beats a false one, so a preference of 0 with the theme "Adwaita-dark" still gives dark.
    const auto s = iniGroup(text, QStringLiteral("Settings"));
    const QString prefer = s.value(QStringLiteral("gtk-application-prefer-dark-theme")).toLower();
    if (prefer == QLatin1String("1") || prefer == QLatin1String("true"))
        return ColorScheme::dark;
    const QString theme = s.value(QStringLiteral("gtk-theme-name"));
    if (!theme.isEmpty())
        return saysDark(theme) ? ColorScheme::dark : ColorScheme::light;
    if (prefer == QLatin1String("0") || prefer == QLatin1String("false"))
        return ColorScheme::light;
    return std::nullopt;
}

std::optional<ColorScheme> fromKdeGlobals(const QString& text)
{
    const QString name = iniGroup(text, QStringLiteral("General")).value(QStringLiteral("ColorScheme"));
    if (saysDark(name))
        return ColorScheme::dark;
    // A name without "dark" proves little, so the colour is tried before settling for light: a
    // scheme called "Ocean" with 35,38,41 has lightness 38 and comes out dark.
    const QStringList rgb
        = iniGroup(text, QStringLiteral("Colors:Window")).value(QStringLiteral("BackgroundNormal")).split(u',');
    if (rgb.size() >= 3) {
        bool ok[3] = {};
        const int r = rgb[0].trimmed().toInt(&ok[0]), g = rgb[1].trimmed().toInt(&ok[1]),
                  b = rgb[2].trimmed().toInt(&ok[2]);
        if (ok[0] && ok[1] && ok[2])
            return fromWindowColor(QColor(r, g, b));
    }
    if (!name.isEmpty())
        return ColorScheme::light;
    return std::nullopt;
}

ColorScheme fromWindowColor(const QColor& window)
{
    // Lightness runs from 0 to 255, so 127 is dark and 128 is light. An invalid colour counts as
    // light.
    return window.isValid() && window.lightness() < 128 ? ColorScheme::dark : ColorScheme::light;
}

ColorScheme detect(const Sources& sources)
{
    if (sources.portal)
        if (auto s = fromPortal(sources.portal()))
            return *s;
    if (!sources.configRoot.isEmpty()) {
        // gtk-4.0 goes first, and gtk-3.0 is read only when that file is missing or says nothing
        // useful. A missing file reads as empty text, for which both parsers have no answer.
        for (const char* file : {"/gtk-4.0/settings.ini", "/gtk-3.0/settings.ini"})
            if (auto s = fromGtkIni(readText(sources.configRoot + QLatin1String(file))))
                return *s;
        if (auto s = fromKdeGlobals(readText(sources.configRoot + QStringLiteral("/kdeglobals"))))
            return *s;
    }
    return fromWindowColor(sources.windowColor);
}

std::optional<uint> readPortal(int timeoutMs)
{
    if (!sessionBusLikely())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // The calling thread waits here, up to timeoutMs. A timeout or a portal that is not there
    // comes back as an error message, which the type check below turns into no answer.
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrap(reply.arguments().constFirst());
}

} // namespace colorscheme

SystemColorScheme::SystemColorScheme(QObject* parent) : QObject(parent)
{
    startWindow_ = QGuiApplication::palette().color(QPalette::Window);
    // The subscription is made only if the portal gives a number now, 0 included; otherwise this
    // object emits no changed() later.
    if (colorscheme::readPortal().has_value())
        QDBusConnection::sessionBus().connect(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"), this,
            SLOT(onSettingChanged(QString, QString, QDBusVariant)));
}

SystemColorScheme& SystemColorScheme::shared()
{
    // The first call needs a running application object, which becomes the parent and supplies the
    // palette the constructor reads.
    static SystemColorScheme* instance = new SystemColorScheme(qApp);
    return *instance;
}

ColorScheme SystemColorScheme::current() const
{
    return colorscheme::detect(
        {[] { return colorscheme::readPortal(); }, Folders::fromEnvironment().configRoot, startWindow_});
}

void SystemColorScheme::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
        return;
    const auto n = colorscheme::unwrap(QVariant::fromValue(value));
    // A notice of 0, or one that is no number, names no scheme, so current() goes through the
    // other sources for the one to report.
    emit changed(colorscheme::fromPortal(n).value_or(current()));
}

} // namespace platform

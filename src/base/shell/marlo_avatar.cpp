/*
 * Maps a look index to a colour and an emblem, paints both into a square picture and stores it as
 * a PNG. chooseLook() checks the index, saves it with its time and then redraws, while
 * writeAvatar() without arguments redraws whatever index the settings hold. An index read from the
 * settings is clamped; one passed to chooseLook() is refused when out of range.
 */
#include "base/shell/marlo_avatar.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/setting.h"
#include "base/look/palette.h"
#include "base/shell/avatar_shape.h"
#include "base/shell/shell_settings.h"
#include "base/shell/zephle.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace Marlo {

const QList<MarloLook>& looks()
{
    // The standard colours as drawn on a light ground: the picture is one file for both schemes.
    static const QList<MarloLook> all{
        {QStringLiteral("sparkles"), QStringLiteral("indigo"), Palette::indigo().light},
        {QStringLiteral("leaf.fill"), QStringLiteral("green"), Palette::green().light},
        {QStringLiteral("star.fill"), QStringLiteral("pink"), Palette::pink().light},
        {QStringLiteral("moon.stars.fill"), QStringLiteral("purple"), Palette::purple().light},
    };
    return all;
}

int lookIndex(const platform::Defaults& defaults)
{
    const qint64 stored = shell_settings::personaLook.get(defaults);
    // The clamp works on the 64-bit value before it is narrowed to int, so a huge stored number
    // gives 3 and a negative one 0 instead of wrapping. The bounds must match the length of
    // looks().
    return int(std::clamp<qint64>(stored, 0, 3));
}

int lookIndex() { return lookIndex(platform::Desktop::current().standardDefaults()); }

QString avatarFile()
{
    static const QString file = Zephle::home() + QStringLiteral("/marlo/avatar.png");
    return file;
}

QImage avatarImage(int look)
{
    const int index = std::clamp(look, 0, 3);
    QImage image(avatarSide, avatarSide, QImage::Format_ARGB32);
    image.setDevicePixelRatio(1.0);
    // A new QImage holds uninitialised pixels, so the colour has to cover the whole square before
    // the emblem is painted.
    image.fill(looks()[index].color);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(AvatarShape{index}.path(QRectF(0, 0, avatarSide, avatarSide)), Qt::white);
    return image;
}

bool writeAvatar(const QString& file, int look)
{
    const QImage image = avatarImage(look);
    if (image.isNull())
        return false;
    // The PNG is built in memory first, so a failed encoding returns before the file is touched.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG") || png.isEmpty())
        return false;
    // A reader never sees half a picture.
    return foundation::writeFileAtomically(file, png);
}

void writeAvatar() { writeAvatar(avatarFile(), lookIndex()); }

bool chooseLook(int look, platform::Defaults& defaults, double nowSeconds, const QString& avatar)
{
    if (look < 0 || look >= looks().size())
        return false;
    shell_settings::personaLook.set(defaults, qint64(look));
    shell_settings::personaUpdated.set(defaults, nowSeconds);
    writeAvatar(avatar, look);
    return true;
}

} // namespace Marlo

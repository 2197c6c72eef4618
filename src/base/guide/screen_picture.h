#pragma once
// The picture of the screen that goes to the guide agent beside the numbered controls: the
// display that holds the front window, without our own windows, at most 1280 pixels wide. When
// the display capture gives nothing, the rectangle is captured into a private file instead,
// which is read back and removed on every road.
#include "platform/geometry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Capture;
}

namespace Guide {

struct PictureDeps {
    platform::Capture* capture = nullptr;
    // The displays in guide coordinates, primary first.
    QList<platform::AxRect> displays;
    std::function<void(const QString&)> log; // the guide's log when empty
    // Where the fallback's file goes; the user's private temporary folder when empty.
    std::function<std::optional<QString>()> folder;
};

inline constexpr int pictureWidth = 1280;

// Returns at once; `done` runs once on the GUI thread with the PNG bytes, or none.
void snap(const PictureDeps& deps, const platform::AxRect& area, int width,
          std::function<void(std::optional<QByteArray>)> done);

} // namespace Guide

#pragma once
// What `--render <name> <out>` draws: a picture name is a base name, optionally followed by
// "-light" or "-dark" for the scheme, and the base name picks one fixed entry (its view, its
// size in points, how long the models get to settle, its ground and its pixel density). A
// name the catalogue does not hold draws the welcome window.
#include "base/look/palette.h"
#include "base/settings/settings_pane.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

enum class DocPicture {
    marlo,
    pair,
    avatars,
    marks,
    pin,
    dock,
    dockSite,
    history,
    settings,
    settingsSnippets,
    commands,
    dockIcon,
    highlightSample,
    menubarIcon,
    screenshots,
    teamwork,
    welcome,
};

struct DocPictureEntry {
    DocPicture picture = DocPicture::welcome;
    QSizeF size;                      // points; empty for "dock-site", drawn at its fitting size
    int settleMs = 2000;              // the run loop runs this long before the capture
    bool clear = false;               // a clear ground instead of the window's
    bool fixedDensity = false;        // 4 pixels per point instead of the screen's
    bool sheet = false;               // a composed sheet at its own size, centred; a window fills the picture
    std::optional<SettingsPane> pane; // the settings rows' pane
    bool operator==(const DocPictureEntry&) const = default;
};

struct DocPictureRequest {
    std::optional<Palette::Scheme> scheme; // none: the scheme the desktop draws in
    QString base;
    DocPictureEntry entry;
};

namespace PictureCatalogue {

// "-light" at the end asks for light, else "-dark" at the end for dark; the base name is the
// name with every "-light" and then every "-dark" taken out.
DocPictureRequest lookup(const QString& name);
// The base names that draw their own picture (the settings rows once per pane), in the
// catalogue's order, for whoever renders them all.
QStringList names();

} // namespace PictureCatalogue

#pragma once
// The displays, primary first (the one with the menu bar), in both screen spaces, and the
// pointer. A reading is an immutable snapshot, so a worker may keep one.
#include "platform/geometry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace platform {

struct ScreenInfo {
    QString name;
    NsRect frame;
    NsRect visibleFrame;
    AxRect axFrame;
    AxRect axVisibleFrame;
    double scale = 1;
    bool operator==(const ScreenInfo&) const = default;
};

class Screens : public QObject {
    Q_OBJECT
public:
    virtual QList<ScreenInfo> screens() const = 0;
    // The screen of our key window, else the primary one.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;
    virtual NsPoint mouseLocation() const = 0;
signals:
    void screensChanged();
};

// Qt's screens, converted once here.
class QtScreens final : public Screens {
    Q_OBJECT
public:
    QtScreens();
    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;
    NsPoint mouseLocation() const override;
};

} // namespace platform

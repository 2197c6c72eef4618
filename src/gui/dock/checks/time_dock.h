#pragma once
// "--time-dock": how long opening and closing the dock's view takes, over a model overlay of
// its own in a window that is never shown. Prints three lines.
#include <QString>
#include <functional>

namespace gui {

struct TimeDockIo {
    std::function<void(const QString&)> print;
    std::function<void(qint64 ms)> wait;
};

void timeDock(const TimeDockIo& io);

} // namespace gui

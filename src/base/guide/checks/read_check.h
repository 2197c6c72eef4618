#pragma once
// What the guide reads of the app in front, in numbers: the whole screen and then the front app
// alone, each with its time, its window groups and the controls of windows behind that lie under
// the front window. The reads are the guide's own, so the numbers are those its agent gets.
#include "base/guide/screen_reader.h"

#include <QStringList>
#include <functional>

namespace platform {
class Desktop;
class Defaults;
} // namespace platform

namespace Guide {

class ReadCheck {
public:
    using Print = std::function<void(const QString&)>;
    struct Deps {
        platform::Desktop* desktop = nullptr;
        platform::Defaults* defaults = nullptr; // the standard defaults when null
        Print print;
    };

    // Reads twice and prints both blocks, then whether the reads did what the setting promises;
    // the status is 1 when no app is in front, nothing of its window was read, or the front-only
    // read still held windows behind. "guide.frontOnly" is as it was afterwards.
    static int run(const Deps& deps);

    // The group of a window control: the front app's name, or the owner named in the window's
    // name, with where it lies.
    static QString groupKey(const GuideControl& control, const QString& frontName);
    // The summary, group and under-the-front-window lines of one read.
    static QStringList block(const QString& which, const ScreenReading& reading, const QString& frontName, qint64 ms);
    // The controls of windows behind whose centre lies inside the front window.
    static int underFront(const ScreenReading& reading);
};

} // namespace Guide

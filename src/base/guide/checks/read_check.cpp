/*
 * Reads the screen twice through GuideScreen, first whole and then with the front-app-only setting
 * on, and prints a block of counts for both. The setting is changed in the defaults themselves, so
 * run keeps the earlier value and puts it back before it judges the readings. The verdict asks for
 * at least one control of the front app in the first reading and none of a window behind in the
 * second. Its result serves as an exit code: 0 for a pass, 1 otherwise.
 */
#include "base/guide/checks/read_check.h"

#include "base/guide/guide_screen.h"
#include "base/guide/guide_settings.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>

namespace Guide {

namespace {
// A control without a window counts as the front app's further down, so Dock items and menu extras
// are sorted out by role before such counting.
bool aroundScreen(const GuideControl& c)
{
    return c.role == QLatin1String("dockitem") || c.role == QLatin1String("menuextra");
}

GuideControls windowControls(const ScreenReading& r)
{
    GuideControls out;
    for (const GuideControl& c : r.found)
        if (!aroundScreen(c))
            out << c;
    return out;
}

// One reading handed back on this thread; the loop turns meanwhile, so the app keeps working.
ScreenReading readNow(GuideScreen& screen, qint64 pid)
{
    QObject context;
    QEventLoop loop;
    ScreenReading out;
    bool back = false;
    screen.readScreen(&context, pid, [&](ScreenReading r) {
        out = std::move(r);
        back = true;
        loop.quit();
    });
    // The answer may come before readScreen returns. A quit sent before exec has no effect, so
    // entering the loop then would wait for an answer already given.
    if (!back)
        loop.exec();
    return out;
}
} // namespace

QString ReadCheck::groupKey(const GuideControl& control, const QString& frontName)
{
    if (!control.window)
        return (frontName.isEmpty() ? QStringLiteral("front") : frontName) + QStringLiteral(" (front)");
    // The text before the first colon names the group, so "Mail:Inbox" and "Mail:Drafts" both
    // count under "Mail (behind)". value(0) gives an empty name when no piece is left.
    const QStringList pieces = control.window->split(u':', Qt::SkipEmptyParts);
    return pieces.value(0) + QStringLiteral(" (behind)");
}

int ReadCheck::underFront(const ScreenReading& reading)
{
    if (!reading.window)
        return 0;
    const GuideControls controls = windowControls(reading);
    const bool frontRead
        = std::any_of(controls.cbegin(), controls.cend(), [](const GuideControl& c) { return !c.window; });
    // With no control read from the front app the count is 0, even if controls behind lie within
    // the window's rectangle.
    if (!frontRead)
        return 0;
    const platform::AxRect& w = *reading.window;
    // Left and top edges inside, right and bottom outside, as a point on a shared edge belongs
    // to one of the two rectangles only.
    return int(std::count_if(controls.cbegin(), controls.cend(), [&w](const GuideControl& c) {
        // The middle of a control decides, so one that sticks out a little from under the front
        // window still counts.
        const double x = c.frame.midX(), y = c.frame.midY();
        return c.window && x >= w.minX() && x < w.maxX() && y >= w.minY() && y < w.maxY();
    }));
}

QStringList ReadCheck::block(const QString& which, const ScreenReading& reading, const QString& frontName, qint64 ms)
{
    QList<std::pair<QString, int>> groups;
    for (const GuideControl& c : windowControls(reading)) {
        const QString key = groupKey(c, frontName);
        auto it = std::find_if(groups.begin(), groups.end(), [&key](const auto& g) { return g.first == key; });
        if (it == groups.end())
            groups.append({key, 1});
        else
            ++it->second;
    }
    // Largest group first. The stable sort keeps groups of equal size in the order they were first
    // met: counts 3, 5, 3 become 5, 3, 3 with the two threes unswapped.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList lines{QStringLiteral("%1: %2 controls in %3ms, %4 window title(s)")
                          .arg(which)
                          .arg(reading.found.size())
                          .arg(ms)
                          .arg(reading.titles.size())};
    for (const auto& [key, count] : groups)
        lines << QStringLiteral("  %1: %2").arg(key).arg(count);
    lines << QStringLiteral("  behind-window controls under the front window: %1").arg(underFront(reading));
    return lines;
}

int ReadCheck::run(const Deps& deps)
{
    platform::Desktop& desktop = *deps.desktop;
    platform::Defaults& defaults = deps.defaults ? *deps.defaults : desktop.standardDefaults();
    const std::optional<platform::RunningApp> front = desktop.workspace().frontmost();
    if (!front) {
        // Nothing was read, which is no pass: the check ends instead of leaving the app running.
        deps.print(QStringLiteral("no app in front"));
        return 1;
    }
    const QString name = front->localizedName.value_or(QString());
    // The raw value is kept, not the setting's effective one, so that a key that was not set can
    // be told from one set to its default.
    const std::optional<QVariant> kept = defaults.object(GuideSettings::frontOnly.key);

    GuideScreen::Deps screenDeps;
    screenDeps.desktop = &desktop;
    // The screen must look at the same defaults the loop below writes to, or the switch would not
    // reach the reading.
    screenDeps.defaults = &defaults;
    // Nothing of ours is left out: the read is of the screen as it stands.
    screenDeps.ourFrames = [] { return QList<platform::AxRect>(); };
    GuideScreen screen(std::move(screenDeps));

    QList<ScreenReading> reads;
    // The order is relied on below: reads[0] is the whole screen and reads[1] the front app alone.
    for (const bool frontOnly : {false, true}) {
        GuideSettings::frontOnly.set(defaults, frontOnly);
        QElapsedTimer t;
        t.start();
        const ScreenReading r = readNow(screen, front->pid);
        const QStringList lines = block(frontOnly ? QStringLiteral("front app only") : QStringLiteral("whole screen"),
                                        r, name, t.elapsed());
        for (const QString& line : lines)
            deps.print(line);
        reads << r;
    }
    // A key that was absent is removed again instead of being left with a value.
    if (kept)
        defaults.set(GuideSettings::frontOnly.key, *kept);
    else
        defaults.remove(GuideSettings::frontOnly.key);

    // The two promises the numbers stand on: the front window is read, and the setting keeps
    // every window behind out.
    const auto ofFront = [](const ScreenReading& r) {
        const GuideControls c = windowControls(r);
        return int(std::count_if(c.cbegin(), c.cend(), [](const GuideControl& x) { return !x.window; }));
    };
    const auto behind = [](const ScreenReading& r) {
        const GuideControls c = windowControls(r);
        return int(std::count_if(c.cbegin(), c.cend(), [](const GuideControl& x) { return x.window.has_value(); }));
    };
    const QString app = name.isEmpty() ? QStringLiteral("the app in front") : name;
    // Without this half the check could pass on an empty reading, which also holds no window
    // behind.
    const bool frontSeen = ofFront(reads[0]) > 0;
    const int leaked = behind(reads[1]);
    deps.print(frontSeen
                   ? QStringLiteral("PASS the whole screen holds %1 control(s) of %2").arg(ofFront(reads[0])).arg(app)
                   : QStringLiteral("FAIL the whole screen holds no control of %1").arg(app));
    deps.print(leaked == 0
                   ? QStringLiteral("PASS front app only reads no window behind")
                   : QStringLiteral("FAIL front app only still read %1 control(s) of windows behind").arg(leaked));
    const bool passed = frontSeen && leaked == 0;
    deps.print(passed ? QStringLiteral("all passed") : QStringLiteral("SOME FAILED"));
    return passed ? 0 : 1;
}

} // namespace Guide

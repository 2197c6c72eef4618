/*
 * Puts one canned screen to the engine and waits, giving nothing for a run that did not start or
 * did not end, but an empty answer for one that ended without a result.
 */
#include "base/guide/checks/mock_look.h"

#include "base/guide/guide_ask.h"

namespace Guide {

MockLook::Deps MockLook::Deps::process(std::function<void(const QString&)> print)
{
    Deps d;
    d.run = CheckRun::Deps::process();
    d.print = std::move(print);
    return d;
}

std::optional<MockLook::Answer> MockLook::look(const QString& prompt, const MockScreen& screen,
                                               const std::optional<QString>& follow, const Deps& deps)
{
    if (!deps.run.hasEngine())
        return std::nullopt;
    // Window and screen are the same rectangle, the size of the picture mockScreen paints, so
    // control frames and pixels match one to one.
    const platform::AxRect whole{0, 0, 1440, 900};
    // Written privately, and gone again on every way out.
    const CheckFiles files(QStringLiteral("dns"));
    files.writePicture(screen.png);
    files.writeContext(describe(deps.appName, whole, whole, screen.found));
    const CheckRun::Outcome run
        = CheckRun::run(CheckRun::arguments(prompt, files.picture(), files.context(), follow), deps.run);
    if (!run.id) {
        deps.print(QStringLiteral("zephle said: ") + run.printed);
        return std::nullopt;
    }
    if (!run.ended)
        return std::nullopt;
    deps.print(QStringLiteral("  answered in %1s").arg(run.waitedMs / 1000));
    return Answer{*run.id, run.answer().value_or(QString())};
}

} // namespace Guide

/*
 * Runs one guide look from start to end on the calling thread, blocking until it is over. The
 * canned picture and a written description of the screen go into private temporary files, whose
 * paths are passed to an engine command. That command prints a run id, and the run's state is then
 * polled under the data home until it leaves "working" or the wait runs out. Clock, sleep and
 * printing come in through Deps, so a caller can replace them.
 */
#include "base/guide/mock_look.h"

#include "base/agents/engine_launcher.h"
#include "base/agents/run_state.h"
#include "base/foundation/private_temp.h"
#include "base/guide/guide_ask.h"
#include "base/guide/guide_driver.h"
#include "base/shell/zephle.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

namespace Guide {

MockLook::Deps MockLook::Deps::process(std::function<void(const QString&)> print)
{
    Deps d;
    d.engine.engine = [] { return Zephle::program(); };
    d.engine.environment = [] { return Zephle::engineEnv(); };
    d.home = Zephle::home();
    d.print = std::move(print);
    d.sleep = [](qint64 ms) { QThread::msleep(ms); };
    d.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return d;
}

std::optional<MockLook::Answer> MockLook::look(const QString& prompt, const MockScreen& screen,
                                               const std::optional<QString>& follow, const Deps& deps)
{
    // The function is tested before its result, because calling an empty std::function throws.
    if (!deps.engine.engine || !deps.engine.engine())
        return std::nullopt;
    const platform::AxRect whole{0, 0, 1440, 900};
    // Written privately, and gone again on every way out.
    const std::optional<QString> picture
        = foundation::writePrivateTempFile(QStringLiteral("dns"), QStringLiteral("png"), screen.png);
    const std::optional<QString> context = foundation::writePrivateTempFile(
        QStringLiteral("dns"), QStringLiteral("md"), describe(deps.appName, whole, whole, screen.found).toUtf8());
    // Has to be called by hand on each return below. The files stay while the run is polled, since
    // the engine was given paths and not contents.
    const auto cleanUp = [&] {
        if (picture)
            QFile::remove(*picture);
        if (context)
            QFile::remove(*context);
    };
    const QString picturePath = picture.value_or(QString());
    const QString contextPath = context.value_or(QString());
    const QStringList args
        = follow
              ? QStringList{QStringLiteral("follow"),    *follow,    prompt, QStringLiteral("--image"), picturePath,
                            QStringLiteral("--context"), contextPath}
              : QStringList{QStringLiteral("run"), QStringLiteral("guide"),     prompt,     QStringLiteral("--image"),
                            picturePath,           QStringLiteral("--context"), contextPath};
    foundation::ProcessRunner::Request start = deps.engine(args, 64 * 1024, deps.waitMs);
    start.ownGroup = true;
    const foundation::ProcessRunner::Result started = foundation::ProcessRunner::runNow(start);
    const QString printed = QString::fromUtf8(started.out);
    // The id names a folder: only the engine's own form is taken.
    const std::optional<QString> id = EngineLauncher::runId(printed);
    // Output without a usable id is printed, so that the engine's own message is not lost with the
    // failed look.
    if (!id || !GuideDriver::runIdOk(*id)) {
        deps.print(QStringLiteral("zephle said: ") + printed);
        cleanUp();
        return std::nullopt;
    }
    // Counted from after the start command, so the time that command took is not part of the wait.
    const qint64 since = deps.nowMs();
    std::optional<RunState> ended;
    while (deps.nowMs() - since < deps.waitMs) {
        const std::optional<RunState> state = RunState::readIn(deps.home, QStringLiteral("guide"), *id);
        // A state that cannot be read yet counts as still running. Any status but "working" ends
        // the wait, failures included. With the default 180,000 ms and 500 ms between reads, that
        // is at most about 360 reads.
        if (state && state->status.trimmed() != QLatin1String("working")) {
            ended = state;
            break;
        }
        deps.sleep(deps.pollMs);
    }
    cleanUp();
    if (!ended)
        return std::nullopt;
    // Whole seconds, rounded down: 12,700 ms prints as 12s.
    deps.print(QStringLiteral("  answered in %1s").arg((deps.nowMs() - since) / 1000));
    return Answer{*id, ended->result.value_or(QString())};
}

} // namespace Guide

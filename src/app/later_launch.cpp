#include "app/later_launch.h"

#include "app/reopen_channel.h"
#include "base/shell/app_name.h"
#include "base/shell/flavor.h"
#include "base/shell/local_commands.h"
#include "base/shell/log.h"
#include "front/open_request.h"
#include "platform/bundle.h"
#include "platform/desktop.h"
#include "platform/folders.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QThread>

namespace LaterLaunch {

QString flagNames(const QList<devmodes::DevFlagLaunch>& flags)
{
    QStringList names;
    for (const devmodes::DevFlagLaunch& f : flags)
        names << f.name();
    return names.join(QStringLiteral(" "));
}

QString instanceId(const platform::Bundle& bundle) { return LocalCommands::instanceId(bundle); }

Self installed()
{
    return {instanceId(platform::Desktop::current().bundle()), AppName::shown(),
            [](const QString& line) { Log::line(line); }};
}

std::optional<Self> early(const QStringList& args)
{
    const QString desktop = qEnvironmentVariable("ZEPHLE_DESKTOP");
    if (!desktop.isEmpty() && desktop != QLatin1String("linux"))
        return std::nullopt;
    if (devmodes::selfTestMode(args) || !devmodes::unknownOptions(args).isEmpty())
        return std::nullopt;
    // What the installed desktop and the log will resolve to once they are made.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const platform::Bundle bundle
        = platform::Bundle::locate(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    const Flavor flavor = Flavor::resolve(bundle, env);
    const QString logFile = Log::resolve(env, flavor, platform::Folders::fromEnvironment(env));
    return Self{instanceId(bundle), AppName::from(bundle, flavor),
                [logFile](const QString& line) { Log::appendTo(logFile, line, QDateTime::currentMSecsSinceEpoch()); }};
}

Outcome handOver(const Self& self, const QStringList& args, devmodes::ProcessControl& io)
{
    // Self-tests run beside a running copy, never hand anything over and end by themselves.
    if (devmodes::selfTestMode(args))
        return {};
    // A copy that holds the claim but does not answer yet is starting: it is waited for, so two
    // launches at the same moment make one copy, not two.
    constexpr qint64 startingWaitMs = 10000;
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + startingWaitMs;
    for (;;) {
        QString refusal;
        if (ReopenChannel::running(self.id, &refusal))
            break;
        // A socket someone else may reach is neither talked to nor taken over.
        if (!refusal.isEmpty()) {
            io.printError(QStringLiteral("zephle: %1").arg(refusal));
            return {1};
        }
        if (ReopenChannel::claim(self.id) != ReopenChannel::Claim::another)
            return {};
        if (QDateTime::currentMSecsSinceEpoch() >= until) {
            io.printError(QStringLiteral("zephle: another copy is starting and did not answer within %1 s; "
                                         "nothing was opened")
                              .arg(startingWaitMs / 1000));
            return {1};
        }
        QThread::msleep(20);
    }
    // Read before the settings are in place, so no feature decides here: the running copy
    // applies its own gate to what it is handed.
    const auto anyFeature = [](Feature) { return true; };
    const QList<devmodes::DevFlagLaunch> opening = devmodes::openingFlags(args, anyFeature);
    const bool checks = !devmodes::checkFlags(args, anyFeature).isEmpty();
    // What opens something is the running copy's to open; what prints runs here.
    if (!opening.isEmpty()) {
        if (const std::optional<QString> why = ReopenChannel::tooLong(args)) {
            io.printError(QStringLiteral("zephle: %1").arg(*why));
            return {1};
        }
        const auto answers = ReopenChannel::open(self.id, args);
        if (!answers) {
            io.printError(QStringLiteral("zephle: %1").arg(QString::fromStdString(front::noAnswer())));
            return {1};
        }
        int status = 0;
        for (const ReopenChannel::Answer& a : *answers)
            if (!a.refused.isEmpty()) {
                io.printError(QStringLiteral("zephle: %1").arg(a.refused));
                status = std::max(status, 1);
            } else if (!a.taken) {
                io.print(devmodes::notAvailable(a.flag));
                status = devmodes::notAvailableStatus;
            }
        self.log(QStringLiteral("app: %1 already runs; handed it %2").arg(self.shown, flagNames(opening)));
        if (!checks)
            return {status};
        return {std::nullopt, true};
    }
    if (checks)
        return {std::nullopt, true};
    if (ReopenChannel::send(self.id, "reopen")) {
        self.log(QStringLiteral("app: %1 already runs; handed it reopen").arg(self.shown));
        return {0};
    }
    // Otherwise the copy went away meanwhile: this one starts in its place.
    return {};
}

} // namespace LaterLaunch

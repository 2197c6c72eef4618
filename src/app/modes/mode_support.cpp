#include "app/modes/mode_support.h"

#include "base/agents/agent_store.h"
#include "base/dock/checks/overlay_checks.h"
#include "base/settings/settings_nav.h"
#include "base/shell/shell_settings.h"
#include "base/snippets/checks/lens_checks.h"
#include "platform/defaults.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

using namespace devmodes;

namespace modes {

// The snippet checks delete, overwrite and save snippets, so they run on a scratch library:
// the bundle's built-in set with a user root and switched-off sets of their own, gone after.
// Where it lies is said on standard error, apart from the check's own lines.
SelfTestHandler onScratchLibrary(void (*check)(const LensStore&, const LensChecks::Print&))
{
    return [check](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            io.print(QStringLiteral("snippets: no scratch folder for the check"));
            return 1;
        }
        platform::Defaults offSets(QStringLiteral("snippets-check"), dir.path() + QStringLiteral("/defaults.json"));
        LensStore::Env env;
        env.userRoot = dir.path() + QStringLiteral("/lenses");
        env.defaults = &offSets;
        env.log = [](const QString&) {};
        io.printError(QStringLiteral("snippets: on a scratch library in %1, removed at the end").arg(dir.path()));
        check(LensStore(LensStore::locate().folder(), env), [&io](const QString& line) { io.print(line); });
        return 0;
    };
}

// The checks on the running overlay wait with the event loop turning, inside the main loop.
void spin(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

OverlayChecks::Io checkIo(ProcessControl& io)
{
    return {[&io](const QString& line) { io.print(line); }, spin};
}

// The guide checks' canned scenes as a test breaks them on purpose: the JSON object in the file
// ZEPHLE_GUIDE_CHECK_SCENE names, read by the guide's check modes alone; unset, the checks run
// as they are.
QJsonObject guideCheckScene()
{
    QFile f(qEnvironmentVariable("ZEPHLE_GUIDE_CHECK_SCENE"));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > (1 << 20))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The missions are known once the store's first read is in: one still under way is overtaken by
// a read at once (only when a flag comes within the start's first moments).
AgentStore& loadedStore()
{
    AgentStore& store = AgentStore::shared();
    if (!store.loaded())
        store.refresh();
    return store;
}

// Why the word after "--settings" opens no pane of this edition; none when it names one or
// there is no word.
std::optional<QString> unknownPane(const DevFlagLaunch& launch)
{
    if (launch.values.isEmpty())
        return std::nullopt;
    const QString word = launch.values.first();
    const std::optional<SettingsPane> pane = SettingsPanes::fromName(word);
    const Flavor edition = Flavor::current();
    const bool chiefOn = shell_settings::chief.get();
    if (pane && SettingsPanes::reachable(edition, chiefOn).contains(*pane))
        return std::nullopt;
    const QString panes = SettingsPanes::names(edition, chiefOn).join(QStringLiteral(", "));
    return pane ? QStringLiteral("this edition's Settings have no %1 pane (panes: %2)")
                      .arg(SettingsPanes::title(*pane), panes)
                : QStringLiteral("Settings have no pane named %1 (panes: %2)").arg(word, panes);
}

} // namespace modes

// How long the settings window holds the GUI thread: opening it (the view made over the app's
// state objects, laid out and drawn at the General pane) and switching to each pane of this
// build (the pane built, laid out and drawn), in milliseconds, medians of rounds. The desktop is
// the simulated one, the settings a scratch file; a snippet library of 40 snippets in 4 sets;
// the Highlight pane with its troubleshooting section, the Voice pane over the app's voice.
// A frame is 16.7 ms.
// Run: build/benchmarks/bench_settings_window_bench [--rounds N]   (QT_QPA_PLATFORM=offscreen)
#include "base/dock/overlay.h"
#include "base/foundation/clock.h"
#include "base/highlight/highlighter.h"
#include "base/live/voice_agent.h"
#include "base/look/appearance.h"
#include "base/settings/settings_nav.h"
#include "base/shell/features.h"
#include "base/shell/policy.h"
#include "base/snippets/expander.h"
#include "base/snippets/lens_store.h"
#include "base/speech/desktop_voice.h"
#include "gui/settings/settings_view.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

double settingsBenchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 15;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());

    QTemporaryDir dir;
    QString reason;
    auto sim = platform::sim::SimDesktop::builtIn();
    std::shared_ptr<platform::Desktop> desktop = sim->desktop();
    platform::Defaults defaults("bench", dir.filePath("defaults.json"));
    Policy policy;
    Features features({Flavor::hobbet, &policy, &defaults, &desktop->workspace()});
    Appearance::Deps a;
    a.defaults = &defaults;
    Appearance appearance(a);
    Overlay::Deps o;
    o.desktop = desktop.get();
    o.defaults = &defaults;
    o.log = [](const QString&) {};
    o.featureOn = [&features](Feature f) { return features.isOn(f); };
    o.lastOtherApp = [] { return std::optional<platform::RunningApp>(); };
    Overlay overlay(o, false);
    Highlighter::Deps h;
    h.desktop = desktop.get();
    h.defaults = &defaults;
    h.log = [](const QString&) {};
    Highlighter highlighter(h);
    const QString lenses = dir.filePath("lenses");
    for (int s = 0; s < 4; ++s)
        for (int n = 0; n < 10; ++n) {
            const QString folder = s == 0 ? lenses : lenses + QStringLiteral("/Set %1").arg(s);
            QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/snippet-%1-%2.md").arg(s).arg(n));
            if (f.open(QIODevice::WriteOnly))
                f.write("# A snippet\n\nIts text.\n");
        }
    LensStore::Env env;
    env.userRoot = lenses;
    env.defaults = &defaults;
    env.log = [](const QString&) {};
    Expander::Deps x;
    x.privacy = &desktop->privacy();
    x.defaults = &defaults;
    x.log = [](const QString&) {};
    Expander expander(LensStore(dir.filePath("built-in"), env), false, x);
    VoiceAgent::Deps v;
    v.defaults = &defaults;
    v.log = [](const QString&) {};
    VoiceAgent voiceAgent(v);

    SettingsSources sources;
    sources.edition = Flavor::hobbet;
    sources.appName = [] { return QStringLiteral("Hobbet"); };
    sources.personaName = [] { return QStringLiteral("Marlo"); };
    sources.features = &features;
    sources.policy = &policy;
    sources.policyFolder = QStringLiteral("/etc/zephle");
    sources.defaults = &defaults;
    sources.appearance = &appearance;
    sources.expander = &expander;
    sources.overlay = &overlay;
    sources.highlighter = &highlighter;
    sources.voiceAgent = &voiceAgent;
    sources.dataHome = dir.path();
    // The Highlight pane's troubleshooting section and the Voice pane's voice section, as the
    // app has them.
    sources.diagnostic = [&desktop, &highlighter] {
        CaptureDiagnostic::Deps d;
        d.privacy = &desktop->privacy();
        d.scheduler = &foundation::Scheduler::main();
        d.highlighter.monitorsInstalled = [&highlighter] { return highlighter.monitorsInstalled(); };
        d.highlighter.keysLabel = [&highlighter] { return highlighter.keysLabel(); };
        d.highlighter.keysSeenAt = [&highlighter] { return highlighter.keysSeenAt(); };
        d.appName = QStringLiteral("Hobbet");
        return d;
    };
    DesktopVoice::Deps vd;
    vd.defaults = &defaults;
    vd.dataHome = [&dir] { return dir.path(); };
    vd.log = [](const QString&) {};
    DesktopVoice voice(vd);
    sources.voice = &voice;
    sources.settingsPanes = false;

    const QList<SettingsPane> panes{SettingsPane::features, SettingsPane::screenshots, SettingsPane::lenses,
                                    SettingsPane::dock,     SettingsPane::voice,       SettingsPane::general};
    std::vector<double> open;
    std::map<SettingsPane, std::vector<double>> switched, back;
    for (int r = 0; r < rounds; ++r) {
        SettingsNav nav;
        QElapsedTimer t;
        t.start();
        auto* view = new gui::SettingsView(sources, nav);
        view->resize(760, 560);
        view->show();
        view->repaint();
        QCoreApplication::sendPostedEvents();
        open.push_back(t.nsecsElapsed() / 1e6);
        // The window idles a moment, as it does once open, before the first switch.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        for (SettingsPane p : panes) {
            t.restart();
            nav.setPane(p);
            // One turn of the event loop: the layout settles and the window is drawn once.
            QCoreApplication::sendPostedEvents();
            switched[p].push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        // Back to each pane while nothing it shows has moved: the one drawn before comes back.
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        for (SettingsPane p : panes) {
            t.restart();
            nav.setPane(p);
            QCoreApplication::sendPostedEvents();
            back[p].push_back(t.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        delete view;
        QCoreApplication::processEvents();
    }
    std::printf("settings window bench: the simulated desktop, 40 snippets in 4 sets; %d rounds\n", rounds);
    std::printf("%-44s %9.1f ms\n", "open (made, laid out, drawn at General)", settingsBenchMedian(open));
    for (SettingsPane p : panes)
        std::printf("%-44s %9.1f ms   back to it %5.1f ms\n",
                    qPrintable(QStringLiteral("switched to ") + SettingsPanes::title(p)),
                    settingsBenchMedian(switched[p]), settingsBenchMedian(back[p]));
    return 0;
}

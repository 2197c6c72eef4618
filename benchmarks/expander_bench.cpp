// What the snippet expander costs per key press in another application, the feature gate's
// question included: it runs for every key the user types anywhere.
// Run: build/benchmarks/bench_expander_bench --benchmark_repetitions=5
#include "base/snippets/expander.h"
#include "base/shell/features.h"
#include "base/shell/policy.h"
#include "platform/defaults.h"
#include "platform/keys.h"
#include "platform/linux/proc_workspace.h"
#include "platform/sim/sim_desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// 200 snippets in 4 sets, the Claude app in front of a simulated desktop, the real feature
// gate over the /proc table.
struct Fixture {
    QTemporaryDir dir;
    platform::Defaults defaults{"bench", dir.path() + "/d.json"};
    platform::lnx::ProcWorkspace procs;
    Policy policy;
    std::unique_ptr<Features> gate;
    std::shared_ptr<platform::sim::SimDesktop> sim;
    std::shared_ptr<platform::Desktop> desktop;
    std::unique_ptr<Expander> expander;

    Fixture()
    {
        for (int i = 0; i < 85; ++i) // about as many keys as the app keeps
            defaults.set(QStringLiteral("some.setting.%1").arg(i), qint64(i));
        defaults.set("feature.lenses", true);
        gate = std::make_unique<Features>(Features::Deps{Flavor(Flavor::hobbet), &policy, &defaults, &procs});
        const QString root = dir.path() + "/lenses";
        for (int s = 0; s < 4; ++s) {
            const QString folder = s == 0 ? root : root + QStringLiteral("/set%1").arg(s);
            QDir().mkpath(folder);
            for (int i = 0; i < 50; ++i) {
                QFile f(folder + QStringLiteral("/snippet%1x%2.md").arg(s).arg(i));
                f.open(QIODevice::WriteOnly);
                f.write("# s\n\n> a summary\n\nSome body text.\n");
            }
        }
        QFile abbrevs(root + "/abbreviations.json");
        abbrevs.open(QIODevice::WriteOnly);
        abbrevs.write(R"({"snippet0x1": "cc", "snippet1x2": "//c", "snippet2x3": ";chill"})");
        abbrevs.close();
        QString reason;
        sim = platform::sim::SimDesktop::fromScene(QJsonDocument::fromJson(R"({"scene": 1, "apps": [
                {"template": "claude", "pid": 4101, "front": true},
                {"template": "browser", "bundle": "com.apple.Safari", "name": "Safari", "pid": 4102}]})")
                                                       .object(),
                                                   dir.path(), &reason);
        desktop = sim->desktop();
        LensStore::Env env;
        env.userRoot = root;
        env.defaults = &defaults;
        env.log = [](const QString&) {};
        Expander::Deps d;
        d.workspace = &desktop->workspace();
        d.defaults = &defaults;
        d.lensesOn = [this] { return gate->isOn(Feature::lenses); };
        d.promptApps = [] {
            return QStringList{QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("com.anysphere.sand")};
        };
        d.paste = [](const QString&, int, qint64) {};
        expander = std::make_unique<Expander>(LensStore(dir.path() + "/builtin", env), false, d);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

platform::InputEvent keyDown(int code, const QString& chars)
{
    platform::InputEvent e;
    e.keyCode = code;
    e.characters = chars;
    e.charactersIgnoringModifiers = chars;
    return e;
}

// A letter typed into Claude that ends no trigger: the gate, the front app, the buffer, the
// trigger list and a suffix test against each of the 200 triggers.
void BM_LetterInClaude(benchmark::State& state)
{
    Fixture& fx = fixture();
    fx.sim->activate(QStringLiteral("com.anthropic.claudefordesktop"));
    const platform::InputEvent e = keyDown(platform::MacKey::x, QStringLiteral("x"));
    for (auto _ : state)
        fx.expander->handle(e);
}

// A letter typed into another application: the gate and the front app, then the buffer cleared.
void BM_LetterElsewhere(benchmark::State& state)
{
    Fixture& fx = fixture();
    fx.sim->activate(QStringLiteral("com.apple.Safari"));
    const platform::InputEvent e = keyDown(platform::MacKey::x, QStringLiteral("x"));
    for (auto _ : state)
        fx.expander->handle(e);
}

// An accented letter, which is measured in characters as a person counts them.
void BM_AccentedLetterInClaude(benchmark::State& state)
{
    Fixture& fx = fixture();
    fx.sim->activate(QStringLiteral("com.anthropic.claudefordesktop"));
    const platform::InputEvent e = keyDown(platform::MacKey::e, QStringLiteral("é"));
    for (auto _ : state)
        fx.expander->handle(e);
}

} // namespace

BENCHMARK(BM_LetterInClaude);
BENCHMARK(BM_LetterElsewhere);
BENCHMARK(BM_AccentedLetterInClaude);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

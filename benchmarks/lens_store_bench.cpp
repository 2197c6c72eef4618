// What the snippet expander pays on a key press: the active snippets and the trigger table of
// a library of 2000 snippets in 50 sets, once the listings are known, against reading every
// set's folder again at each call.
// Run: build/benchmarks/bench_lens_store_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include "base/snippets/lens_store.h"
#include "base/foundation/file_stamp.h"
#include "platform/defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

constexpr int sets = 50;
constexpr int perSet = 40;

struct Library {
    QTemporaryDir tmp;
    QString root = tmp.path() + "/lenses";
    platform::Defaults defaults{"bench", tmp.path() + "/defaults.json"};
    LensStore store = make();

    Library()
    {
        QString abbrevs = "{";
        for (int s = 0; s < sets; ++s) {
            const QString dir = s == 0 ? root : root + QStringLiteral("/set%1").arg(s, 2, 10, QChar(u'0'));
            QDir().mkpath(dir);
            for (int i = 0; i < perSet; ++i) {
                QFile f(dir + QStringLiteral("/snippet-%1-%2.md").arg(s).arg(i));
                f.open(QIODevice::WriteOnly);
                f.write("# s\n\n> summary\n\nSome body text of a snippet.\n");
                if (i % 4 == 0)
                    abbrevs += QStringLiteral("\"snippet-%1-%2\":\";s%1x%2\",").arg(s).arg(i);
            }
        }
        abbrevs.chop(1);
        QFile a(root + "/abbreviations.json");
        a.open(QIODevice::WriteOnly);
        a.write((abbrevs + "}").toUtf8());
        a.close();
        defaults.set("lens.sets.off", QStringList{"set07", "set21"});
        // Listings younger than two seconds are not trusted (file times are coarse).
        QThread::msleep(2100);
    }
    LensStore make()
    {
        LensStore::Env env;
        env.userRoot = root;
        env.defaults = &defaults;
        return LensStore(tmp.path() + "/builtin", env);
    }
};

Library& library()
{
    static Library l;
    return l;
}

void BM_ActiveKnownListings(benchmark::State& state)
{
    const LensStore& store = library().store;
    store.active();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.active().size());
}
BENCHMARK(BM_ActiveKnownListings)->Unit(benchmark::kMicrosecond);

void BM_TriggersKnownListings(benchmark::State& state)
{
    const LensStore& store = library().store;
    store.triggers();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.triggers().size());
}
BENCHMARK(BM_TriggersKnownListings)->Unit(benchmark::kMicrosecond);

// The floor of a call that trusts nothing it has not looked at: one stat per folder.
void BM_StatEverySet(benchmark::State& state)
{
    Library& lib = library();
    QList<QByteArray> dirs{QFile::encodeName(lib.root)};
    for (const QString& s : QDir(lib.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        dirs.append(QFile::encodeName(lib.root + u'/' + s));
    for (auto _ : state)
        for (const QByteArray& d : dirs)
            benchmark::DoNotOptimize(foundation::stampOf(d).mtimeNs);
}
BENCHMARK(BM_StatEverySet)->Unit(benchmark::kMicrosecond);

// The same table from a fresh listing of every set at each call, as without the kept listings.
void BM_ActiveListingEverySet(benchmark::State& state)
{
    Library& lib = library();
    const QStringList off{"set07", "set21"};
    for (auto _ : state) {
        QMap<QString, QString> active;
        QStringList dirs{lib.root};
        for (const QString& s : QDir(lib.root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
            if (!off.contains(s))
                dirs.append(lib.root + u'/' + s);
        for (const QString& dir : dirs)
            for (const QString& f : QDir(dir).entryList({"*.md"}, QDir::Files | QDir::Hidden, QDir::Name)) {
                const QString name = f.chopped(3).toLower();
                if (!active.contains(name))
                    active.insert(name, dir + u'/' + f);
            }
        benchmark::DoNotOptimize(active.size());
    }
}
BENCHMARK(BM_ActiveListingEverySet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

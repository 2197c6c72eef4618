// The provider token a push carries: made anew (the key file read and parsed, an ES256
// signature) against taken from the cache, as every push within 40 minutes does.
#include "base/foundation/clock.h"
#include "base/phone/apns.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct KeyFolder {
    QTemporaryDir dir;
    foundation::ManualClock clock{1'800'000'000'000};
    std::unique_ptr<APNs> apns;
    KeyFolder()
    {
        QProcess p;
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                 QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-out"),
                 dir.filePath(QStringLiteral("AuthKey_BENCH1.p8"))});
        p.waitForFinished(30'000);
        APNs::Deps d;
        d.dir = dir.path();
        d.topic = QStringLiteral("com.corvane.pippet.voip");
        d.issuer = [] { return QStringLiteral("TEAM4X9Z2Q"); };
        d.clock = &clock;
        apns = std::make_unique<APNs>(std::move(d));
    }
};

KeyFolder& folder()
{
    static KeyFolder k;
    return k;
}

void tokenMadeAnew(benchmark::State& state)
{
    KeyFolder& k = folder();
    for (auto _ : state) {
        // Past the token's life, so each one is made from the key file.
        k.clock.advance(APNs::tokenLifetimeSeconds * 1000);
        benchmark::DoNotOptimize(k.apns->token());
    }
}
BENCHMARK(tokenMadeAnew);

void tokenFromTheCache(benchmark::State& state)
{
    KeyFolder& k = folder();
    k.apns->token();
    for (auto _ : state)
        benchmark::DoNotOptimize(k.apns->token());
}
BENCHMARK(tokenFromTheCache);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

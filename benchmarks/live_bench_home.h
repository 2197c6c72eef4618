#pragma once
// What the benchmarks of spoken turns share: a scratch home with the fake claude on its path,
// the built engine beside the benchmark, the engine's environment over them, and the waiting and
// medians of their rounds.
#include "base/shell/zephle.h"
#include "bench_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchsupport {

// Turns the event loop until `done`, or false after `ms`.
inline bool until(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline int rounds(const QStringList& args, int fallback)
{
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at > 0 && at + 1 < args.size())
        return std::max(1, args[at + 1].toInt());
    return fallback;
}

struct LiveBenchHome {
    QTemporaryDir dir;
    QString user = dir.filePath(QStringLiteral("user"));
    QString data = user + QStringLiteral("/.zephle");
    QString temp = dir.filePath(QStringLiteral("temp"));
    QString script = dir.filePath(QStringLiteral("script"));
    QString root, fake;

    // The engine built beside the benchmark and the fake claude (ZEPHLE_FAKE_CLAUDE, else the
    // one in tests/fixtures); the fake answers with `script` the moment a question arrives.
    explicit LiveBenchHome(const QByteArray& scriptText)
    {
        const QString build = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
        root = build + QStringLiteral("/bundle/Resources/zephle");
        fake = qEnvironmentVariable("ZEPHLE_FAKE_CLAUDE");
        if (fake.isEmpty())
            fake = benchsupport::fixturesDir() + QStringLiteral("/fake_claude/fake_claude");
        QDir().mkpath(user + QStringLiteral("/.local/bin"));
        QDir().mkpath(data + QStringLiteral("/agents"));
        QDir().mkpath(temp);
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::copy(fake, user + QStringLiteral("/.local/bin/claude"));
        QFile::setPermissions(user + QStringLiteral("/.local/bin/claude"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile f(script);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(scriptText);
    }
    // False, with the reason on standard error, when the engine or the fake is missing.
    bool ready() const
    {
        if (QFile::exists(root + QStringLiteral("/bin/zephle")) && QFile::exists(fake))
            return true;
        std::fprintf(stderr, "no engine at %s or no fake claude at %s\n", qPrintable(root), qPrintable(fake));
        return false;
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
        for (const QString& k : base.keys())
            if (k.startsWith(QLatin1String("ZEPHLE_")) || k.startsWith(QLatin1String("FAKE_CLAUDE")))
                base.remove(k);
        base.insert(QStringLiteral("HOME"), user);
        base.insert(QStringLiteral("FAKE_CLAUDE_SCRIPT"), script);
        return Zephle::engineEnvFrom(base, user + QStringLiteral("/.local/bin:/usr/bin:/bin"), data);
    }
    static void log(const QString& line)
    {
        if (qEnvironmentVariableIsSet("ZEPHLE_BENCH_LOG"))
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
};

} // namespace benchsupport

// What `history 150` costs the stand-in engine over a corpus of Claude Code transcripts the size
// of a busy machine's: 10 projects x 20 sessions x 400 lines (about 56 MB), written here in the
// shapes Claude Code writes (prompts, answers in several lines repeating their usage, tool calls
// and results, side tasks, now and then a pasted picture). Figures are medians of one engine
// process, launch to exit, and its peak resident memory:
//   cold       no kept index: every transcript is read
//   unchanged  the index of the run before: nothing is read again
//   one grown  one transcript has grown by a line since the run before
// and, for comparison, the start of any engine process (`app-accounts`, which reads nothing).
// Run: build/benchmarks/bench_history_bench [--engine <path>] [--rounds N]
// (ZEPHLE_BENCH_DIR picks the folder the corpus is generated in; the system temp folder else.)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kProjects = 10;
constexpr int kSessions = 20;
constexpr int kLines = 400;

QByteArray filler(int n, int seed)
{
    static const QByteArray words = "the login page breaks when the session cookie expires and the server answers with "
                                    "a redirect that the client does not follow so we check the handler and its tests ";
    QByteArray out;
    out.reserve(n);
    for (int i = 0; out.size() < n; ++i)
        out += words.mid((i * 7 + seed) % 40, 24);
    return out.left(n);
}

QByteArray picture(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        raw[i] = char((i * 131) & 0xff);
    return raw.toBase64();
}

// One session: `lines` records, a turn every 8 lines.
QByteArray transcript(const QString& cwd, const QString& id, int lines, int day, int seed)
{
    QByteArray out;
    const QByteArray c = cwd.toUtf8(), s = id.toUtf8();
    auto head = [&](int n, const char* type, bool side = false) {
        const int minute = n / 4;
        return QByteArray(R"({"parentUuid":"p)") + QByteArray::number(n) + R"(","isSidechain":)"
               + (side ? "true" : "false") + R"(,"userType":"external","cwd":")" + c + R"(","sessionId":")" + s
               + R"(","version":"1.0.98","gitBranch":"main","type":")" + type + R"(","uuid":"u)" + QByteArray::number(n)
               + R"(","timestamp":"2025-09-)" + QByteArray::number(10 + day % 18).rightJustified(2, '0') + "T"
               + QByteArray::number(8 + minute / 60).rightJustified(2, '0') + ":"
               + QByteArray::number(minute % 60).rightJustified(2, '0') + R"(:00.000Z",)";
    };
    const QByteArray usage
        = R"("usage":{"input_tokens":12,"cache_creation_input_tokens":3400,"cache_read_input_tokens":42000,"output_tokens":260,"service_tier":"standard"})";
    for (int n = 0; n < lines; ++n) {
        const int step = n % 8;
        const QByteArray msg = "msg_" + QByteArray::number(seed) + "_" + QByteArray::number(n / 2);
        QByteArray line;
        if (step == 0) {
            QByteArray content = R"("content":")" + filler(300 + seed % 200, n) + R"(")";
            if (seed % 9 == 0 && n == 8)
                content
                    = R"("content":[{"type":"text","text":"what is this?"},{"type":"image","source":{"type":"base64","media_type":"image/png","data":")"
                      + picture(30000) + R"("}}])";
            line = head(n, "user") + R"("message":{"role":"user",)" + content + "}}";
        } else if (step == 1 || step == 5) {
            line
                = head(n, "assistant") + R"("message":{"id":")" + msg
                  + R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"text","text":")"
                  + filler(300, n) + R"("}],"stop_reason":null,"stop_sequence":null,)" + usage
                  + R"(},"requestId":"req_)" + msg + "\"}";
        } else if (step == 2 || step == 6) {
            line
                = head(n, "assistant") + R"("message":{"id":")" + msg
                  + R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[{"type":"tool_use","id":"toolu_)"
                  + QByteArray::number(n)
                  + R"(","name":"Read","input":{"file_path":"/src/login.js"}}],"stop_reason":null,)" + usage
                  + R"(},"requestId":"req_)" + msg + "\"}";
        } else if (step == 3 || step == 7) {
            line = head(n, "user") + R"("message":{"role":"user","content":[{"tool_use_id":"toolu_)"
                   + QByteArray::number(n - 1) + R"(","type":"tool_result","content":")" + filler(560, n)
                   + R"("}]},"toolUseResult":{"type":"text"}})";
        } else {
            line = head(n, "assistant", true) + R"("message":{"id":"side_)" + msg
                   + R"(","type":"message","role":"assistant","content":[{"type":"text","text":")" + filler(250, n)
                   + R"("}],)" + usage + R"(},"requestId":"req_side_)" + msg + "\"}";
        }
        out += line + "\n";
    }
    return out;
}

struct Run {
    double ms = 0;    // wall
    double cpuMs = 0; // user and system
    long rssKb = 0;
};

Run run(const QString& engine, const QString& home, const QString& data, const char* sub = "history")
{
    const QByteArray program = QFile::encodeName(engine);
    std::vector<QByteArray> env{"HOME=" + QFile::encodeName(home), "ZEPHLE_HOME=" + QFile::encodeName(data),
                                "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    QByteArray subcommand(sub);
    char arg0[] = "zephle", arg2[] = "150";
    char* argv[] = {arg0, subcommand.data(), qstrcmp(sub, "history") == 0 ? arg2 : nullptr, nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), &files, nullptr, argv, envp.data()) != 0)
        return {};
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&files);
    const auto ms = [](const timeval& tv) { return tv.tv_sec * 1e3 + tv.tv_usec / 1e3; };
    return {t.nsecsElapsed() / 1e6, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss};
}

template <class T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString engine = QDir::cleanPath(app.applicationDirPath() + "/../bundle/Resources/zephle/bin/zephle");
    int rounds = 9;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--engine")
            engine = args[i + 1];
        else if (args[i] == "--rounds")
            rounds = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir dir(qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-history-bench-XXXXXX");
    // ZEPHLE_BENCH_KEEP=1 leaves the corpus in place, for a profiler.
    dir.setAutoRemove(qEnvironmentVariable("ZEPHLE_BENCH_KEEP") != QLatin1String("1"));
    const QString home = dir.path() + "/home", data = home + "/.zephle";
    qint64 bytes = 0;
    QString grown;
    for (int p = 0; p < kProjects; ++p) {
        const QString cwd = QStringLiteral("/home/ann/project-%1").arg(p);
        const QString folder = home + "/.claude/projects/" + QString(cwd).replace('/', '-');
        QDir().mkpath(folder);
        for (int s = 0; s < kSessions; ++s) {
            const QString id
                = QStringLiteral("%1-%2-4c1b-9e8f-0a1b2c3d4e5f").arg(p, 8, 10, QChar('0')).arg(s, 4, 10, QChar('0'));
            const QByteArray t = transcript(cwd, id, kLines, s, p * kSessions + s);
            QFile f(folder + "/" + id + ".jsonl");
            if (!f.open(QIODevice::WriteOnly))
                return 1;
            f.write(t);
            bytes += t.size();
            grown = f.fileName();
        }
    }
    const QString index = data + "/cache/history-index.json";
    std::printf("history bench: %d projects x %d sessions x %d lines, %.1f MB; %d rounds (%s)\n", kProjects, kSessions,
                kLines, bytes / 1e6, rounds, qPrintable(dir.path()));
    // Per case: wall times, CPU times and peak resident sizes of each round.
    struct Figures {
        std::vector<double> wall, cpu;
        std::vector<long> rss;
        void add(const Run& r)
        {
            wall.push_back(r.ms);
            cpu.push_back(r.cpuMs);
            rss.push_back(r.rssKb);
        }
    };
    Figures cold, unchanged, oneNew, start;
    for (int r = 0; r < rounds; ++r) {
        QFile::remove(index);
        cold.add(run(engine, home, data));
        unchanged.add(run(engine, home, data));
        QFile f(grown);
        if (f.open(QIODevice::Append))
            f.write(
                R"({"type":"user","isSidechain":false,"cwd":"/x","message":{"role":"user","content":"one more"},"timestamp":"2025-09-28T10:00:00.000Z"})"
                "\n");
        f.close();
        oneNew.add(run(engine, home, data));
        // Any engine process costs its start: the smallest subcommand shows what that is.
        start.add(run(engine, home, data, "app-accounts"));
    }
    std::printf("%-22s %12s %12s %10s\n", "case (medians)", "wall", "cpu", "peak RSS");
    auto line = [](const char* name, const Figures& f) {
        std::printf("%-22s %9.1f ms %9.1f ms %7.1f MB\n", name, median(f.wall), median(f.cpu), median(f.rss) / 1024.0);
    };
    line("history 150, cold", cold);
    line("history 150, unchanged", unchanged);
    line("history 150, one grown", oneNew);
    line("app-accounts (start)", start);
    return 0;
}

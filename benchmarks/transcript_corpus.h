/*
 * Builds synthetic session logs from a few integers, with no random source, so equal arguments
 * give equal bytes and rounds can be compared. A caller writes the returned text to files itself,
 * then starts a process over them. Each start yields one record of measurements, which is
 * collected per case and reduced to medians at the end. Nothing is shared between calls except
 * constant text.
 */
#pragma once
// Claude Code transcripts for the engine's benchmarks, in the shapes Claude Code writes them
// (prompts, answers in several lines repeating their usage, tool calls and results, side tasks,
// now and then a pasted picture), and one engine (or other) process run to its end with its wall
// time, CPU time and peak resident memory.
#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace benchcorpus {

// Joins 24-byte slices taken at shifting offsets and cuts the surplus: n = 560 takes 24 slices,
// 576 bytes, trimmed to 560. The words hold no quotes, backslashes or newlines, so callers can
// paste the result into a JSON string unescaped.
inline QByteArray filler(int n, int seed)
{
    static const QByteArray words = "the login page breaks when the session cookie expires and the server answers with "
                                    "a redirect that the client does not follow so we check the handler and its tests ";
    QByteArray out;
    out.reserve(n);
    for (int i = 0; out.size() < n; ++i)
        out += words.mid((i * 7 + seed) % 40, 24);
    return out.left(n);
}

// The bytes are a fixed pattern, not a drawn image; base64 makes them a third longer, so 30000
// become 40000 characters.
inline QByteArray picture(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        raw[i] = char((i * 131) & 0xff);
    return raw.toBase64();
}

// One session: `lines` records, a turn every 8 lines, on day `day % 18` after `first`.
inline QByteArray transcript(const QString& cwd, const QString& id, int lines, int day, int seed,
                             const QDate& first = QDate(2025, 9, 10))
{
    // Days wrap: with 18 days, day 17 is the last date and day 18 lands on `first` again.
    const QByteArray date = first.addDays(day % 18).toString("yyyy-MM-dd").toUtf8();
    QByteArray out;
    const QByteArray c = cwd.toUtf8(), s = id.toUtf8();
    auto head = [&](int n, const char* type, bool side = false) {
        const int minute = n / 4;
        return QByteArray(R"({"parentUuid":"p)") + QByteArray::number(n) + R"(","isSidechain":)"
               + (side ? "true" : "false") + R"(,"userType":"external","cwd":")" + c + R"(","sessionId":")" + s
               + R"(","version":"1.0.98","gitBranch":"main","type":")" + type + R"(","uuid":"u)" + QByteArray::number(n)
               + R"(","timestamp":")" + date + "T" + QByteArray::number(8 + minute / 60).rightJustified(2, '0') + ":"
               + QByteArray::number(minute % 60).rightJustified(2, '0') + R"(:00.000Z",)";
    };
    // Five of every eight lines carry this same usage, so 400 lines hold it 250 times.
    const QByteArray usage
        = R"("usage":{"input_tokens":12,"cache_creation_input_tokens":3400,"cache_read_input_tokens":42000,"output_tokens":260,"service_tier":"standard"})";
    for (int n = 0; n < lines; ++n) {
        const int step = n % 8;
        const QByteArray msg = "msg_" + QByteArray::number(seed) + "_" + QByteArray::number(n / 2);
        QByteArray line;
        if (step == 0) {
            QByteArray content = R"("content":")" + filler(300 + seed % 200, n) + R"(")";
            // The picture replaces the second turn's prompt in every ninth seed, so a session
            // needs at least nine lines to have one.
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
        // Records are newline-terminated and contain no newline inside, which lets a caller split
        // the text and append a single record to an existing file.
        out += line + "\n";
    }
    return out;
}

struct Run {
    double ms = 0;    // wall
    double cpuMs = 0; // user and system
    long rssKb = 0;
    // Stays -1 when the process could not be started or was ended by a signal.
    int status = -1;
};

// Runs `program` with `args` (argv[1] on) in exactly the environment `env`, output to /dev/null.
inline Run runProcess(const QString& program, const QStringList& args, const QStringList& env)
{
    const QByteArray path = QFile::encodeName(program);
    // These vectors own the bytes that argv and envp point into, so they must live until the spawn
    // call returns.
    std::vector<QByteArray> argBytes{path}, envBytes;
    for (const QString& a : args)
        argBytes.push_back(a.toUtf8());
    for (const QString& e : env)
        envBytes.push_back(e.toUtf8());
    std::vector<char*> argv, envp;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (QByteArray& e : envBytes)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    QElapsedTimer t;
    // Started after the arguments are converted, so the wall time covers launch to exit and not
    // that preparation.
    t.start();
    pid_t pid = 0;
    // Does not search PATH, so `program` has to be a path. Failure comes back as the return value,
    // not through errno.
    const int spawned = posix_spawn(&pid, path.constData(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return {};
    int status = 0;
    rusage usage{};
    // Reaps the child and takes its own resource figures; RUSAGE_CHILDREN would instead give the
    // peak memory of the largest child so far.
    wait4(pid, &status, 0, &usage);
    const auto ms = [](const timeval& tv) { return tv.tv_sec * 1e3 + tv.tv_usec / 1e3; };
    return {t.nsecsElapsed() / 1e6, ms(usage.ru_utime) + ms(usage.ru_stime), usage.ru_maxrss,
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The engine with a home and data home of its own.
inline Run runEngine(const QString& engine, const QString& home, const QString& data, const QStringList& args)
{
    return runProcess(engine, args, {"HOME=" + home, "ZEPHLE_HOME=" + data, "PATH=/usr/bin:/bin"});
}

// Takes a copy, so sorting leaves the caller's round order alone. Needs at least one value. An
// even count averages the middle two: 1, 2, 3, 4 gives 2.5, while for whole-number types the
// fraction is dropped.
template <class T> T median(std::vector<T> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Per case: wall times, CPU times and peak resident sizes of each round.
struct Figures {
    std::vector<double> wall, cpu;
    std::vector<long> rss;
    // Keeps the three lists the same length, one entry per round; their medians are taken
    // separately and may come from different rounds.
    void add(const Run& r)
    {
        wall.push_back(r.ms);
        cpu.push_back(r.cpuMs);
        rss.push_back(r.rssKb);
    }
};

} // namespace benchcorpus

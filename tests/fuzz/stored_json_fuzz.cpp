// A seeded random driver over the readers and writers of stored JSON: the JSON reader and both
// written forms, the mission codec and its schedule rules, the run decoders and the settings
// file. Built with the address and undefined-behaviour sanitizers, so an overflow or a bad
// access aborts the run; a round trip that does not come back byte for byte is reported too.
//
//   fuzz_stored_json <corpus folder> [--seconds N] [--seed S] [--runs N]
//
// Each input is a corpus file or a mutation of one. The end line gives the inputs run and the
// rate. Exit status 1 names the failing input (escaped) on standard error.
#include "base/agents/mission.h"
#include "base/agents/run.h"
#include "base/agents/schedule_time.h"
#include "base/foundation/strict_json.h"
#include "platform/defaults_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>

#include <cstdio>
#include <random>

namespace {

// Pieces that reach the edges the readers must survive: huge and tiny numbers, lone
// surrogates, the schedule and date keys.
const char* const kTokens[] = {
    "1.7e52",
    "-1e15",
    "8.64e12",
    "1e308",
    "1e400",
    "-0",
    "-0.0",
    "0.1",
    "4.9e-324",
    "9007199254740993",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775808",
    "-9223372036854775809",
    "123456789012345678901234567890",
    "\"\\ud800\"",
    "\"a\\udc00b\"",
    "\"\\ud83d\\ude00\"",
    "\"\\u0000\"",
    "\"\xff\"",
    "null",
    "true",
    "[]",
    "{}",
    "\"onceAt\":",
    "\"startAt\":",
    "\"endAt\":",
    "\"everyDays\":",
    "\"everyHours\":",
    "\"everyMinutes\":",
    "\"dailyAt\":\"25:99\"",
    "\"weekdays\":[",
    "\"date\":",
    "{\"date\":",
    "{\"int\":",
    "{\"double\":",
    "{\"array\":[",
    "{\"dict\":{",
    "\"usage\":{\"input_tokens\":",
    "\"total_cost_usd\":",
    "\"duration_ms\":",
};

class Mutator {
public:
    explicit Mutator(quint64 seed) : random_(seed) {}

    QByteArray mutate(QByteArray in)
    {
        const int steps = 1 + int(below(4));
        for (int i = 0; i < steps; ++i)
            step(in);
        return in;
    }

    quint64 below(quint64 n) { return n ? random_() % n : 0; }

private:
    void step(QByteArray& in)
    {
        const qsizetype at = qsizetype(below(quint64(in.size()) + 1));
        switch (below(6)) {
        case 0:
            if (!in.isEmpty())
                in[qMin(at, in.size() - 1)] = char(below(256));
            break;
        case 1:
            in.insert(at, char(below(256)));
            break;
        case 2:
            in.remove(at, qsizetype(below(8)));
            break;
        case 3:
        case 4:
            in.insert(at, kTokens[below(std::size(kTokens))]);
            break;
        default:
            replaceNumber(in, at);
        }
    }

    // The first number at or after `at` becomes a token: the likeliest way to a big value in
    // a field that decodes.
    void replaceNumber(QByteArray& in, qsizetype at)
    {
        qsizetype start = at;
        while (start < in.size() && !(std::isdigit(uchar(in[start])) || in[start] == '-'))
            ++start;
        qsizetype end = start;
        while (end < in.size() && (std::isdigit(uchar(in[end])) || QByteArray("-+.eE").contains(in[end])))
            ++end;
        if (start < in.size())
            in.replace(start, end - start, kTokens[below(10)]);
    }

    std::mt19937_64 random_;
};

QByteArray escaped(const QByteArray& in)
{
    QByteArray out;
    for (const char c : in) {
        if (c >= 0x20 && c < 0x7f && c != '\\')
            out += c;
        else
            out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return out;
}

// Each check gives the problem, or empty.
QByteArray checkJson(const QByteArray& in)
{
    const auto object = foundation::parseObject(in);
    if (!object)
        return {};
    for (const bool pretty : {true, false}) {
        const auto write = [pretty](const QJsonObject& o) {
            return pretty ? foundation::toSortedPrettyJson(o) : foundation::compactJson(o);
        };
        const QByteArray first = write(*object);
        const auto back = foundation::parseObject(first);
        if (!back)
            return "the written JSON does not read back";
        if (write(*back) != first)
            return "a second write differs: " + escaped(first) + " / " + escaped(write(*back));
    }
    return {};
}

QByteArray checkMission(const QByteArray& in)
{
    const auto mission = Mission::decode(in);
    if (!mission)
        return {};
    const QByteArray first = mission->encode();
    const auto back = Mission::decode(first);
    if (!back)
        return "the written mission does not decode: " + escaped(first);
    if (!(*back == *mission))
        return "the written mission decodes to another one";
    if (back->encode() != first)
        return "a second write of the mission differs";
    if (mission->schedule) {
        const Mission::Schedule& s = *mission->schedule;
        Mission::Schedule::LabelContext c;
        c.now = QDateTime::fromSecsSinceEpoch(1'760'000'000);
        c.locale = QLocale::c();
        s.label(c);
        const QTimeZone zone = QTimeZone::utc();
        ScheduleTime::Moment m{c.now, c.now.addSecs(-60), c.now.addDays(-3), true};
        ScheduleTime::due(s, m, zone);
        m.anyPull = false;
        m.lastPull = ScheduleTime::distantPast();
        ScheduleTime::due(s, m, zone);
    }
    return {};
}

QByteArray checkRun(const QByteArray& in)
{
    Run::stepsFrom(in);
    Run::logFrom(in);
    for (const QByteArray& line : in.split('\n'))
        Run::stepOf(line);
    if (const auto meta = foundation::parseObject(in)) {
        Run::costIn(*meta);
        Run::tokensIn(*meta);
    }
    Run::cleanResult(QString::fromUtf8(in));
    return {};
}

QByteArray checkSettings(const QByteArray& in)
{
    bool partial = false;
    const auto values = platform::DefaultsFile::decode(in, &partial);
    if (!values)
        return {};
    const QByteArray first = platform::DefaultsFile::encode(*values);
    const auto back = platform::DefaultsFile::decode(first, &partial);
    if (!back || partial)
        return "the written settings do not read back whole: " + escaped(first);
    if (platform::DefaultsFile::encode(*back) != first)
        return "a second write of the settings differs: " + escaped(first);
    return {};
}

QByteArray check(const QByteArray& in)
{
    for (auto* one : {checkJson, checkMission, checkRun, checkSettings}) {
        if (QByteArray problem = one(in); !problem.isEmpty())
            return problem;
    }
    return {};
}

QList<QByteArray> loadCorpus(const QString& dir)
{
    QList<QByteArray> out;
    const QStringList names = QDir(dir).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile f(dir + "/" + name);
        if (f.open(QIODevice::ReadOnly))
            out << f.readAll();
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: fuzz_stored_json <corpus folder> [--seconds N] [--seed S] [--runs N]\n", stderr);
        return 2;
    }
    double seconds = 3;
    quint64 seed = 1;
    qint64 runs = -1;
    for (int i = 2; i + 1 < argc; i += 2) {
        const QByteArray option = argv[i], value = argv[i + 1];
        if (option == "--seconds")
            seconds = value.toDouble();
        else if (option == "--seed")
            seed = value.toULongLong();
        else if (option == "--runs")
            runs = value.toLongLong();
    }
    const QList<QByteArray> corpus = loadCorpus(QString::fromLocal8Bit(argv[1]));
    if (corpus.isEmpty()) {
        std::fprintf(stderr, "fuzz_stored_json: no corpus in %s\n", argv[1]);
        return 2;
    }
    Mutator mutator(seed);
    QElapsedTimer clock;
    clock.start();
    qint64 done = 0;
    for (;; ++done) {
        if (runs >= 0 ? done >= runs : clock.elapsed() >= qint64(seconds * 1000))
            break;
        // The corpus itself first, then mutations of it (sometimes two inputs spliced).
        QByteArray in = corpus[done % corpus.size()];
        if (done >= corpus.size()) {
            if (mutator.below(8) == 0) {
                const QByteArray& other = corpus[mutator.below(quint64(corpus.size()))];
                in = in.left(qsizetype(mutator.below(quint64(in.size()) + 1)))
                     + other.mid(qsizetype(mutator.below(quint64(other.size()) + 1)));
            }
            in = mutator.mutate(in);
        }
        if (const QByteArray problem = check(in); !problem.isEmpty()) {
            std::fprintf(stderr, "fuzz_stored_json: %s\n  input: %s\n", problem.constData(), escaped(in).constData());
            return 1;
        }
    }
    const double s = double(clock.elapsed()) / 1000.0;
    std::printf("fuzz_stored_json: %lld inputs in %.1f s, %.0f inputs/s (seed %llu)\n", static_cast<long long>(done), s,
                s > 0 ? double(done) / s : 0.0, static_cast<unsigned long long>(seed));
    return 0;
}

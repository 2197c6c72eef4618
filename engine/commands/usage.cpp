// usage today|7
// The token report of the usage window, counted from the Claude Code transcripts of this
// computer (UsageCorpus: every reply once, by its time, model, project folder and source) and
// from this engine's own runs whose transcript is not among them (the "usage" of a run folder's
// meta.json, by the run's start, its model and its agent; only the folders named for the
// period's days are opened). Requests are the distinct request ids of the replies over the last
// 24 hours, the last 7 days and the period. The newest limits reading (usage/limits-last.json,
// as `limits` kept it) and the saved readings of usage/limits.jsonl go with it.
// The report is written to usage/last-<period>.json before it is printed. The counted figures
// are kept in cache/usage-count-<period>.json with what they rest on (each transcript's place,
// size and time, the period's run files, the day and its bounds in the time zone, the engine
// program) and until when their request counts hold: a report asked for again with nothing
// changed reads no transcript, and its report file, the same as the one there, is left alone.
#include "commands.h"

#include "../few_threads.h"
#include "../files.h"
#include "../kept_report.h"
#include "../local_days.h"
#include "../usage_corpus.h"
#include "../usage_id_set.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

namespace engine {

namespace {

struct Tokens {
    qint64 input = 0, output = 0, cacheWrite = 0, cacheRead = 0;

    Tokens& operator+=(const Tokens& o)
    {
        input += o.input;
        output += o.output;
        cacheWrite += o.cacheWrite;
        cacheRead += o.cacheRead;
        return *this;
    }
    bool operator==(const Tokens&) const = default;
    QJsonObject toJson() const
    {
        return {{QStringLiteral("input"), input},
                {QStringLiteral("output"), output},
                {QStringLiteral("cache_write"), cacheWrite},
                {QStringLiteral("cache_read"), cacheRead}};
    }
};

// A whole, non-negative JSON number; anything else counts as nothing.
qint64 count(const QJsonValue& v)
{
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    if (!(d >= 0) || d != std::floor(d) || d > 9.0e15)
        return 0;
    return qint64(d);
}

// The "usage" of a finished run's meta.json; none when the run recorded none.
std::optional<Tokens> runTokens(const QString& runDir)
{
    const auto bytes = readBytes(runDir + "/meta.json");
    if (!bytes)
        return std::nullopt;
    const QJsonValue usage = QJsonDocument::fromJson(*bytes).object().value(QLatin1String("usage"));
    if (!usage.isObject())
        return std::nullopt;
    const QJsonObject u = usage.toObject();
    Tokens t;
    t.input = count(u.value(QLatin1String("input_tokens")));
    t.output = count(u.value(QLatin1String("output_tokens")));
    t.cacheWrite = count(u.value(QLatin1String("cache_creation_input_tokens")));
    t.cacheRead = count(u.value(QLatin1String("cache_read_input_tokens")));
    return t;
}

QJsonObject breakdown(const QMap<QString, Tokens>& parts)
{
    QJsonObject o;
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it)
        o.insert(it.key(), it->toJson());
    return o;
}

bool addsUp(const QMap<QString, Tokens>& parts, const Tokens& total)
{
    Tokens sum;
    for (const Tokens& t : parts)
        sum += t;
    return sum == total;
}

// One saved reading: "at" and one percentage per window, all numbers.
std::optional<QJsonObject> reading(const QByteArray& line)
{
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (!o.value(QLatin1String("at")).isDouble())
        return std::nullopt;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it)
        if (!it->isDouble())
            return std::nullopt;
    return o;
}

// usage/limits-last.json when it is the reading taken at `at` and has the report's shape:
// {"at", "windows": [{"name", "pct" (whole), "resets"}], "notes"?: [text]}.
std::optional<QJsonObject> keptReading(const QString& path, double at)
{
    const auto bytes = readBytes(path);
    const QJsonObject o = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    if (!o.value(QLatin1String("at")).isDouble() || o.value(QLatin1String("at")).toDouble() != at
        || !o.value(QLatin1String("windows")).isArray())
        return std::nullopt;
    QJsonArray windows;
    for (const QJsonValue& v : o.value(QLatin1String("windows")).toArray()) {
        const QJsonObject w = v.toObject();
        const double pct = w.value(QLatin1String("pct")).toDouble(-1);
        if (!w.value(QLatin1String("name")).isString() || !w.value(QLatin1String("resets")).isString() || pct < 0
            || pct != std::floor(pct) || pct > 1e6)
            return std::nullopt;
        windows.append(QJsonObject{{QStringLiteral("name"), w.value(QLatin1String("name"))},
                                   {QStringLiteral("pct"), qint64(pct)},
                                   {QStringLiteral("resets"), w.value(QLatin1String("resets"))}});
    }
    QJsonObject out{{QStringLiteral("at"), at}, {QStringLiteral("windows"), windows}};
    const QJsonValue notes = o.value(QLatin1String("notes"));
    if (notes.isArray()) {
        QJsonArray lines;
        for (const QJsonValue& n : notes.toArray()) {
            if (!n.isString())
                return std::nullopt;
            lines.append(n);
        }
        out.insert(QStringLiteral("notes"), lines);
    }
    return out;
}

// What the period's count rests on besides the transcripts: the period's days and their bounds
// in this time zone, and each of the period's run folders with its record and session files.
void countRestsOn(KeptReport& kept, const DataHome& home, const QList<FoundTranscript>& found, const QString& period,
                  const QDate& first, const QDate& today, const QStringList& dayPatterns)
{
    kept.restsOn(UsageCorpus::stamp(home, found));
    kept.restsOnPeriod(period, today, LocalDays::startOf(first), LocalDays::startOf(today.addDays(1)));
    for (const QString& agent : QDir(home.agentsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString runs = home.runsDir(agent);
        for (const QString& id : QDir(runs).entryList(dayPatterns, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            for (const char* file : {"/meta.json", "/session_id", "/model"})
                kept.restsOnFile(runs + u'/' + id + QLatin1String(file));
    }
}

// The names of the period's run folders, as run ids begin: "yyyyMMdd-*" for each of its days.
QStringList periodRuns(const QDate& first, const QDate& today)
{
    QStringList out;
    for (QDate d = first; d <= today; d = d.addDays(1))
        out << d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-*");
    return out;
}

struct Requests {
    qint64 day = 0, week = 0, period = 0;              // distinct requests of the last 24 hours, 7 days, the period
    qint64 until = std::numeric_limits<qint64>::max(); // when a reply leaves a span or a later one enters
};

// The requests of the replies with a time in the spans (Claude Code's own stand-in answers are
// never a model call). The replies are in time order, so only those of the last days are
// walked (their times and requests, kept on their own), each request counted in the spans it
// was met in.
Requests countRequests(const UsageCorpus& corpus, qint64 now, qint64 startMs, qint64 endMs)
{
    constexpr qint64 dayMs = 24 * 3600'000LL, weekMs = 7 * dayMs;
    struct Recent {
        std::span<const UsageAsk> asks; // from the first that may be in a span
        size_t skipped = 0;             // the replies before them
        const char* again = nullptr;
        // The transcript's replies when it names "<synthetic>" (its place among the models), to
        // leave those out; most name none, and their replies are not walked.
        const UsageReply* replies = nullptr;
        qint32 synthetic = -2;
        // The places of the replies whose request another reply may hold, from the first here.
        const quint32* shared = nullptr;
        const quint32* sharedEnd = nullptr;
        const UsageEntry* entry = nullptr;
    };
    const qint64 recent = std::min(now - weekMs, startMs);
    std::vector<Recent> spans;
    size_t count = 0;
    for (const UsageTranscript& t : corpus.transcripts) {
        const std::span<const UsageAsk> asks = t.figures->asks;
        const auto from = std::lower_bound(asks.begin(), asks.end(), recent,
                                           [](const UsageAsk& a, qint64 ms) { return a.atMs < ms; });
        if (from == asks.end())
            continue;
        Recent r{asks.subspan(size_t(from - asks.begin())), size_t(from - asks.begin()), t.again};
        r.entry = t.figures;
        const qsizetype synthetic = t.figures->models.indexOf(QLatin1String("<synthetic>"));
        if (synthetic >= 0) {
            r.replies = t.figures->replies.data();
            r.synthetic = qint32(synthetic);
        }
        const std::vector<quint32>& shared = t.figures->shared;
        r.shared
            = shared.data() + (std::lower_bound(shared.begin(), shared.end(), quint32(r.skipped)) - shared.begin());
        r.sharedEnd = shared.data() + shared.size();
        count += size_t(r.sharedEnd - r.shared);
        spans.push_back(r);
    }
    // A reply whose request no other reply holds (the index keeps which may) counts at once.
    // The marks of each other request met, shared out by the top bits of its id into buckets small
    // enough that each is counted in a set that stays in the nearest cache: one walk of the
    // week's times and requests, on this thread (a set of the whole week would miss the caches
    // at every look, and threads of their own cost more to start than this walk).
    enum : quint8 { inDay = 1, inWeek = 2, inPeriod = 4 };
    // Each bucket's requests and their marks apart: the memory made for them is half as much.
    struct Bucket {
        std::vector<quint64> requests;
        std::vector<quint8> marks;
    };
    constexpr int bucketBits = 8;
    std::vector<Bucket> buckets(size_t(1) << bucketBits);
    for (Bucket& b : buckets) {
        b.requests.reserve((count >> bucketBits) + (count >> (bucketBits + 2)) + 8);
        b.marks.reserve(b.requests.capacity());
    }
    Requests all;
    for (size_t s = 0; s < spans.size(); ++s) {
        const Recent& span = spans[s];
        if (s + prefetchAhead < spans.size())
            prefetch(spans[s + prefetchAhead].asks, 512);
        const quint32* shared = span.shared;
        for (size_t i = 0; i < span.asks.size(); ++i) {
            const UsageAsk& r = span.asks[i];
            const bool alone = shared == span.sharedEnd || *shared != span.skipped + i;
            shared += alone ? 0 : 1;
            if (!usageSound(r)) {
                UsageIndex::distrust(*span.entry);
                continue;
            }
            if (r.atMs < 0 || (span.again && span.again[span.skipped + i])
                || (span.replies && span.replies[span.skipped + i].model == span.synthetic))
                continue;
            quint8 marks = 0;
            // The count holds until a reply leaves a window or a later one enters it.
            if (r.atMs > now)
                all.until = std::min(all.until, r.atMs);
            if (r.atMs > now - dayMs && r.atMs <= now) {
                marks |= inDay;
                all.until = std::min(all.until, r.atMs + dayMs);
            }
            if (r.atMs > now - weekMs && r.atMs <= now) {
                marks |= inWeek;
                all.until = std::min(all.until, r.atMs + weekMs);
            }
            if (r.atMs >= startMs && r.atMs < endMs)
                marks |= inPeriod;
            if (marks && alone) {
                // No other reply holds its request: it counts in each span it was met in.
                all.day += marks & inDay ? 1 : 0;
                all.week += marks & inWeek ? 1 : 0;
                all.period += marks & inPeriod ? 1 : 0;
            } else if (marks) {
                Bucket& b = buckets[size_t(r.request >> (64 - bucketBits))];
                b.requests.push_back(r.request);
                b.marks.push_back(marks);
            }
        }
    }
    // A request counts in a span when the span's mark is first set on it.
    size_t largest = 0;
    for (const Bucket& b : buckets)
        largest = std::max(largest, b.requests.size());
    UsageIdSet seen(largest);
    for (const Bucket& b : buckets) {
        seen.clear();
        for (size_t i = 0; i < b.requests.size(); ++i) {
            const quint8 fresh = seen.mark(b.requests[i], b.marks[i]);
            all.day += fresh & inDay ? 1 : 0;
            all.week += fresh & inWeek ? 1 : 0;
            all.period += fresh & inPeriod ? 1 : 0;
        }
    }
    return all;
}

// The period's token figures and request counts, counted from the transcripts and the period's
// runs; `until` is when the request counts change without any file changing.
QJsonObject countUsage(const DataHome& home, const QList<FoundTranscript>& found, const QString& period, int days,
                       const QDate& first, const QDate& today, const QStringList& dayPatterns, qint64 now,
                       qint64* until, bool keptIndex)
{
    Tokens total;
    QMap<QString, Tokens> byDay, bySource, byModel, byProject;
    QHash<QString, QString> dayKeys; // "yyyyMMdd", as run ids begin, to "yyyy-MM-dd"
    for (QDate d = first; d <= today; d = d.addDays(1)) {
        byDay.insert(d.toString(QStringLiteral("yyyy-MM-dd")), {});
        dayKeys.insert(d.toString(QStringLiteral("yyyyMMdd")), d.toString(QStringLiteral("yyyy-MM-dd")));
    }

    const qint64 startMs = LocalDays::startOf(first);
    const qint64 endMs = LocalDays::startOf(today.addDays(1));
    *until = endMs;
    // No reply before the first moment of a span counts: a request is counted over the last 7
    // days whatever the period, and its tokens over the period.
    constexpr qint64 weekMs = 7 * 24 * 3600'000LL;
    UsageCorpus corpus = UsageCorpus::read(home, found, keptIndex, std::min(now - weekMs, startMs));
    LocalDays localDays;
    QSet<QString> transcriptIds;
    DayEntries dayTokens(byDay);
    std::vector<Tokens> perModel;
    std::vector<char> synthetic;
    // The requests are counted and the tokens added up side by side, on two threads: both only
    // read the corpus.
    Requests requests;
    const auto addUp = [&] {
        for (size_t i = 0; i < corpus.transcripts.size(); ++i) {
            const UsageTranscript& t = corpus.transcripts[i];
            if (i + prefetchAhead < corpus.transcripts.size())
                prefetch(corpus.transcripts[i + prefetchAhead].sums, 256);
            transcriptIds.insert(t.id);
            // The sums are in time order: a transcript of the days before the period adds nothing.
            const auto from = std::lower_bound(t.sums.begin(), t.sums.end(), startMs,
                                               [](const UsageSum& s, qint64 ms) { return s.atMs < ms; });
            if (from == t.sums.end() || from->atMs >= endMs)
                continue;
            // Summed by the transcript's own models and days first: a map of names per reply would
            // cost more than all the rest of a report.
            const QStringList& models = t.figures->models;
            perModel.assign(size_t(models.size()) + 1, Tokens()); // the last: no model named
            synthetic.assign(size_t(models.size()) + 1, 0);
            for (qsizetype m = 0; m < models.size(); ++m)
                synthetic[size_t(m)] = models.at(m) == QLatin1String("<synthetic>");
            const auto modelOf = [&](qint32 model) { return model >= 0 ? size_t(model) : size_t(models.size()); };
            Tokens all, day;
            QString dayKey; // a copy: finding a new day may move those kept
            int dayOrdinal = -1;
            const auto flushDay = [&] {
                if (dayKey.isEmpty())
                    return;
                dayTokens(dayOrdinal, dayKey) += day;
            };
            for (auto it = from; it != t.sums.end(); ++it) {
                const UsageSum& s = *it;
                if (!usageSound(s, models.size())) {
                    UsageIndex::distrust(*t.figures);
                    continue;
                }
                const size_t m = modelOf(s.model);
                if (synthetic[m] || s.atMs < startMs || s.atMs >= endMs)
                    continue;
                const Tokens tokens{s.input, s.output, s.cacheWrite, s.cacheRead};
                const QString* key = nullptr;
                const int ordinal = localDays.ordinalOf(s.atMs, &key);
                if (ordinal != dayOrdinal || (ordinal < 0 && *key != dayKey)) {
                    flushDay();
                    dayKey = *key;
                    dayOrdinal = ordinal;
                    day = {};
                }
                day += tokens;
                all += tokens;
                perModel[m] += tokens;
            }
            flushDay();
            if (all == Tokens())
                continue;
            total += all;
            bySource[t.ours ? QStringLiteral("zephle") : QStringLiteral("claude-code")] += all;
            byProject[t.folder] += all;
            for (size_t m = 0; m < perModel.size(); ++m)
                if (!(perModel[m] == Tokens()))
                    byModel[m < size_t(models.size()) ? models.at(qsizetype(m)) : QStringLiteral("unknown")]
                        += perModel[m];
        }
    };
    // A transcript left unread as too old still names its session: a run of the period whose
    // session it holds is not counted from the run's own record.
    for (const QString& id : corpus.passedOver)
        transcriptIds.insert(id);
    onFewThreads(2, [&](size_t part) {
        if (part == 1)
            requests = countRequests(corpus, now, startMs, endMs);
        else
            addUp();
    });
    *until = std::min(*until, requests.until);

    const QStringList agents = QDir(home.agentsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& agent : agents) {
        if (!validAgentName(agent) || agent.startsWith(u'_'))
            continue; // the app's shelf of deleted missions, not an agent
        const QString runs = home.runsDir(agent);
        // Only the period's runs are looked at, picked by name: the cost follows the period,
        // not the length of the history.
        for (const QString& id : QDir(runs).entryList(dayPatterns, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const auto day = dayKeys.constFind(id.left(8));
            if (!validRunId(id) || day == dayKeys.constEnd())
                continue;
            const QString dir = runs + "/" + id;
            // A run whose session Claude Code kept a transcript of is counted from it.
            const QString session = readAttribute(dir + "/session_id").value_or(QString());
            if (!session.isEmpty() && transcriptIds.contains(session))
                continue;
            const auto tokens = runTokens(dir);
            if (!tokens)
                continue;
            const QString model = readAttribute(dir + "/model").value_or(QString());
            total += *tokens;
            byDay[*day] += *tokens;
            bySource[QStringLiteral("zephle")] += *tokens;
            byModel[model.isEmpty() ? QStringLiteral("unknown") : model] += *tokens;
            // Claude Code's project key of the folder the agent works in.
            byProject[UsageCorpus::projectKey(home.agentHome(agent))] += *tokens;
        }
    }

    QJsonObject report{
        {QStringLiteral("days"), days},
        {QStringLiteral("from"), first.toString(QStringLiteral("yyyy-MM-dd"))},
        {QStringLiteral("total"), total.toJson()},
        {QStringLiteral("by_day"), breakdown(byDay)},
        {QStringLiteral("by_source"), breakdown(bySource)},
        {QStringLiteral("by_model"), breakdown(byModel)},
        {QStringLiteral("by_project"), breakdown(byProject)},
        {QStringLiteral("ties_out"),
         addsUp(byDay, total) && addsUp(bySource, total) && addsUp(byModel, total) && addsUp(byProject, total)},
        {QStringLiteral("period"), period},
    };
    // Requests are counted from transcripts only: without Claude Code's folder there is no count.
    if (corpus.found) {
        report.insert(QStringLiteral("requests_24h"), requests.day);
        report.insert(QStringLiteral("requests_7d"), requests.week);
        report.insert(QStringLiteral("period_requests"), requests.period);
    }
    UsageCorpus::dropAtExit(std::move(corpus));
    return report;
}

} // namespace

int usageCommand(const QStringList& args)
{
    LocalDays::readZoneOnce();
    Failure failure;
    const auto cl = CommandLine::parse(QStringLiteral("usage"), args, 1, {QStringLiteral("today|7")}, {}, &failure);
    if (!cl)
        return refuse(failure);
    const QString period = cl->operands.at(0);
    if (period != QLatin1String("today") && period != QLatin1String("7"))
        return refuse({2, "unknown usage period " + period});
    const DataHome home = DataHome::fromEnvironment();

    const int days = period == QLatin1String("today") ? 1 : 7;
    const QDate today = QDate::currentDate();
    const QDate first = today.addDays(1 - days);

    const QStringList dayPatterns = periodRuns(first, today);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The window left open asks every minute: the transcripts are read and counted again only
    // when one of them, or one of the period's runs, changed.
    KeptReport keptCount(home, "usage-count-" + period);
    const QList<FoundTranscript> found = UsageCorpus::list(home);
    countRestsOn(keptCount, home, found, period, first, today, dayPatterns);
    std::optional<QJsonObject> kept = keptCount.kept(now);
    QJsonObject report;
    if (kept) {
        report = *kept;
    } else {
        qint64 until = 0;
        report = countUsage(home, found, period, days, first, today, dayPatterns, now, &until, true);
        // A part of the index cut short while this report read it: counted again without it. A
        // part that held a number out of bounds: counted again with its transcripts read afresh.
        if (cacheMappingLost())
            report = countUsage(home, found, period, days, first, today, dayPatterns, now, &until, false);
        else if (UsageIndex::anyDistrusted())
            report = countUsage(home, found, period, days, first, today, dayPatterns, now, &until, true);
        keptCount.keep(report, until);
    }

    const QString usageDir = home.home + "/usage";
    QJsonArray history;
    std::optional<QJsonObject> newest;
    if (const auto saved = readBytes(usageDir + "/limits.jsonl")) {
        for (const QByteArray& line : saved->split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            // A line that is not a reading would fail the whole report in the app: left out.
            if (const auto r = reading(line)) {
                history.append(*r);
                newest = r;
            }
        }
    }
    if (!history.isEmpty())
        report.insert(QStringLiteral("history"), history);
    if (newest) {
        // The newest reading whole, as `limits` kept it: windows with their reset times, and
        // /usage's notes. A reading saved without it gives its windows alone.
        const auto reading = keptReading(usageDir + "/limits-last.json", newest->value(QLatin1String("at")).toDouble());
        QJsonArray windows;
        for (auto it = newest->constBegin(); it != newest->constEnd(); ++it) {
            if (it.key() == QLatin1String("at") || !(std::fabs(it->toDouble()) < 1e15))
                continue;
            windows.append(QJsonObject{{QStringLiteral("name"), it.key()},
                                       {QStringLiteral("pct"), qint64(std::llround(it->toDouble()))},
                                       {QStringLiteral("resets"), QString()}});
        }
        report.insert(QStringLiteral("limits"),
                      reading ? *reading
                              : QJsonObject{{QStringLiteral("at"), newest->value(QLatin1String("at"))},
                                            {QStringLiteral("windows"), windows}});
    }

    const QByteArray bytes = QJsonDocument(report).toJson(QJsonDocument::Compact) + "\n";
    const QString last = usageDir + "/last-" + period + ".json";
    if (readBytes(last) != bytes && (!QDir().mkpath(usageDir) || !writeAtomic(last, bytes)))
        return refuse({1, "cannot write usage/last-" + period + ".json"});
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace engine

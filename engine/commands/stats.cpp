// stats all|30|7
// The activity statistics, worked out from the Claude Code transcripts of this computer
// (UsageCorpus), over all time or the last 30 or 7 local days, today included:
// - sessions: the transcripts begun in the period, neither a side task's own file nor one of
//   `limits`' checks; those checks are counted in checks, and their lines in check_messages;
// - messages: the user's and Claude's transcript lines of the period, the checks' left out (the
//   way Claude's own stats card counts them: a line each, whatever it holds); active_days the
//   local days with any; peak_hour the local hour in which most sessions began (the earliest of
//   equals);
// - tokens_once: input plus output of every reply once; tokens_claude: a reply's input plus
//   output once for every line it is written on, as Claude's card counts; models and days split
//   them (days by the reply's local day), favorite is the model with most tokens_once;
// - saved_tokens and saved_until: Claude Code's own saved statistics (<config>/stats-cache.json,
//   "dailyModelTokens") for the period's days before the first day any transcript covers, which
//   Claude Code has since deleted; 0 and absent when there are none.
// Replies without a time and Claude Code's "<synthetic>" stand-in answers are left out.
#include "commands.h"

#include "../claude_code_lists.h"
#include "../files.h"
#include "../kept_report.h"
#include "../local_days.h"
#include "../usage_corpus.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

namespace {

struct ModelTally {
    qint64 input = 0, output = 0, claude = 0;
};

struct DayTally {
    qint64 messages = 0;
    QMap<QString, qint64> tokens;
};

struct SavedStats {
    qint64 tokens = 0;
    QString until;
};

// Claude Code's saved per-day tokens of the days from `from` (inclusive) up to `before`
// (exclusive); what does not read is left out.
SavedStats savedStats(const QString& config, const QDate& from, const QDate& before)
{
    SavedStats saved;
    const auto bytes = readBytes(config + QStringLiteral("/stats-cache.json"));
    if (!bytes)
        return saved;
    const QJsonArray daily
        = QJsonDocument::fromJson(*bytes).object().value(QLatin1String("dailyModelTokens")).toArray();
    QDate last;
    for (const QJsonValue& v : daily) {
        const QJsonObject day = v.toObject();
        const QString text = day.value(QLatin1String("date")).toString();
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid() || (from.isValid() && date < from) || (before.isValid() && date >= before))
            continue;
        const QJsonObject byModel = day.value(QLatin1String("tokensByModel")).toObject();
        for (auto it = byModel.constBegin(); it != byModel.constEnd(); ++it) {
            const double n = it->toDouble(-1);
            if (n >= 0 && n == std::floor(n) && n < 9.0e15)
                saved.tokens += qint64(n);
        }
        if (!last.isValid() || date > last) {
            last = date;
            saved.until = text;
        }
    }
    return saved;
}

// The period's figures, counted from the transcripts and Claude Code's saved statistics.
QJsonObject countStats(const DataHome& home, const QList<FoundTranscript>& found, const QString& config,
                       const QString& period, const QDate& first, const QDate& today, qint64 startMs, qint64 endMs,
                       bool keptIndex)
{
    const auto inPeriod = [&](qint64 ms) { return ms >= 0 && ms >= startMs && ms < endMs; };
    UsageCorpus corpus = UsageCorpus::read(home, found, keptIndex);
    LocalDays days;
    qint64 sessions = 0, messages = 0, checks = 0, checkMessages = 0, once = 0, claude = 0;
    std::array<qint64, 24> starts{};
    QMap<QString, ModelTally> models;
    QMap<QString, DayTally> byDay;
    // The maps' entries met so far, found again by number (a day's from LocalDays, a model's
    // given here at its first meeting): thousands of transcripts each add to a few days and
    // models, and a look-up by name for each cost more than the rest of the count. A map's
    // entries stay where they are while it grows.
    DayEntries dayTally(byDay);
    const QString unknown = QStringLiteral("unknown");
    struct ModelMet {
        QString name;
        bool synthetic = false;
        ModelTally* tally = nullptr;
    };
    std::vector<ModelMet> modelsMet;
    QHash<QString, int> modelIds;
    const auto modelId = [&](const QString& name) {
        const auto it = modelIds.constFind(name);
        if (it != modelIds.constEnd())
            return *it;
        modelsMet.push_back({name, name == QLatin1String("<synthetic>")});
        return *modelIds.insert(name, int(modelsMet.size() - 1));
    };
    QHash<quint64, qint64*> dayModelTokens; // by day ordinal and model id
    const auto dayTokens = [&](int ordinal, const QString& key, int model) -> qint64& {
        if (ordinal < 0)
            return byDay[key].tokens[modelsMet[size_t(model)].name];
        qint64*& into = dayModelTokens[quint64(quint32(ordinal)) << 32 | quint32(model)];
        if (!into)
            into = &dayTally(ordinal, key).tokens[modelsMet[size_t(model)].name];
        return *into;
    };
    std::vector<ModelTally> perModel;
    std::vector<qint64> perDay;
    std::vector<int> modelIdOf; // a transcript's models' ids, the last its replies without one
    qint64 firstMs = -1;        // the earliest moment any transcript covers, in any period
    for (size_t i = 0; i < corpus.transcripts.size(); ++i) {
        const UsageTranscript& t = corpus.transcripts[i];
        if (i + prefetchAhead < corpus.transcripts.size()) {
            const UsageTranscript& ahead = corpus.transcripts[i + prefetchAhead];
            __builtin_prefetch(ahead.figures);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead.figures) + 64);
            prefetch(ahead.lines);
            prefetch(ahead.sums);
        }
        const UsageEntry& f = *t.figures;
        if (f.startMs >= usageLatestMs) {
            UsageIndex::distrust(f);
            continue;
        }
        if (f.startMs >= 0 && (firstMs < 0 || f.startMs < firstMs))
            firstMs = f.startMs;
        if (!f.sideTask && inPeriod(f.startMs)) {
            if (t.check) {
                ++checks;
            } else {
                ++sessions;
                ++starts[size_t(LocalDays::hourOf(f.startMs))];
            }
        }
        // Summed by the transcript's own days and models first, then into the maps by name.
        qint64 dayLines = 0;
        int dayOrdinal = -1;
        QString dayKey; // a copy: finding a new day may move those kept
        const auto flushLines = [&] {
            if (!dayKey.isEmpty() && dayLines > 0)
                dayTally(dayOrdinal, dayKey).messages += dayLines;
            dayLines = 0;
        };
        for (const UsageMinute& m : t.lines) {
            if (!usageSound(m)) {
                UsageIndex::distrust(f);
                continue;
            }
            const qint64 ms = m.minute * 60000;
            if (!inPeriod(ms))
                continue;
            if (t.check) {
                checkMessages += m.lines;
                continue;
            }
            messages += m.lines;
            const QString* key = nullptr;
            const int ordinal = days.ordinalOf(ms, &key);
            if (ordinal != dayOrdinal || (ordinal < 0 && *key != dayKey)) {
                flushLines();
                dayOrdinal = ordinal;
                dayKey = *key;
            }
            dayLines += m.lines;
        }
        flushLines();
        if (t.check)
            continue; // a check reads /usage: no model call
        const qsizetype named = f.models.size();
        perModel.assign(size_t(named) + 1, ModelTally()); // the last: no model named
        perDay.assign(size_t(named) + 1, 0);
        modelIdOf.resize(size_t(named) + 1);
        for (qsizetype m = 0; m <= named; ++m)
            modelIdOf[size_t(m)] = modelId(m < named ? f.models.at(m) : unknown);
        dayOrdinal = -1;
        dayKey.clear();
        const auto flushDay = [&] {
            for (size_t m = 0; m < perDay.size(); ++m) {
                if (perDay[m] != 0)
                    dayTokens(dayOrdinal, dayKey, modelIdOf[m]) += perDay[m];
                perDay[m] = 0;
            }
        };
        for (const UsageSum& s : t.sums) {
            if (!usageSound(s, named)) {
                UsageIndex::distrust(f);
                continue;
            }
            const size_t m = s.model >= 0 ? size_t(s.model) : size_t(named);
            if (!inPeriod(s.atMs) || modelsMet[size_t(modelIdOf[m])].synthetic)
                continue;
            const QString* key = nullptr;
            const int ordinal = days.ordinalOf(s.atMs, &key);
            if (ordinal != dayOrdinal || (ordinal < 0 && *key != dayKey)) {
                flushDay();
                dayOrdinal = ordinal;
                dayKey = *key;
            }
            const qint64 tokens = s.input + s.output;
            perModel[m].input += s.input;
            perModel[m].output += s.output;
            perModel[m].claude += s.claude;
            perDay[m] += tokens;
            once += tokens;
            claude += s.claude;
        }
        flushDay();
        for (size_t m = 0; m < perModel.size(); ++m) {
            if (perModel[m].input == 0 && perModel[m].output == 0 && perModel[m].claude == 0)
                continue;
            ModelMet& met = modelsMet[size_t(modelIdOf[m])];
            if (!met.tally)
                met.tally = &models[met.name];
            met.tally->input += perModel[m].input;
            met.tally->output += perModel[m].output;
            met.tally->claude += perModel[m].claude;
        }
    }

    // Saved statistics stand for the days no transcript covers any more.
    const QDate before = firstMs >= 0 ? days.dayOf(firstMs) : today.addDays(1);
    const SavedStats saved = savedStats(config, first, before);

    QJsonObject modelsJson;
    qint64 modelSum = 0, favoriteTokens = -1;
    QString favorite;
    for (auto it = models.constBegin(); it != models.constEnd(); ++it) {
        modelsJson.insert(it.key(), QJsonObject{{QStringLiteral("input"), it->input},
                                                {QStringLiteral("output"), it->output},
                                                {QStringLiteral("claude"), it->claude}});
        modelSum += it->input + it->output;
        if (it->input + it->output > favoriteTokens) {
            favoriteTokens = it->input + it->output;
            favorite = it.key();
        }
    }
    QJsonObject daysJson;
    qint64 daySum = 0, activeDays = 0;
    for (auto it = byDay.constBegin(); it != byDay.constEnd(); ++it) {
        QJsonObject tokens;
        for (auto m = it->tokens.constBegin(); m != it->tokens.constEnd(); ++m) {
            tokens.insert(m.key(), *m);
            daySum += *m;
        }
        daysJson.insert(it.key(),
                        QJsonObject{{QStringLiteral("messages"), it->messages}, {QStringLiteral("tokens"), tokens}});
        if (it->messages > 0 || !it->tokens.isEmpty())
            ++activeDays;
    }

    QJsonObject report{{QStringLiteral("period"), period},
                       {QStringLiteral("sessions"), sessions},
                       {QStringLiteral("messages"), messages},
                       {QStringLiteral("active_days"), activeDays},
                       {QStringLiteral("checks"), checks},
                       {QStringLiteral("check_messages"), checkMessages},
                       {QStringLiteral("tokens_once"), once},
                       {QStringLiteral("tokens_claude"), claude},
                       {QStringLiteral("saved_tokens"), saved.tokens},
                       {QStringLiteral("models"), modelsJson},
                       {QStringLiteral("days"), daysJson},
                       {QStringLiteral("ties_out"), modelSum == once && daySum == once}};
    if (!saved.until.isEmpty())
        report.insert(QStringLiteral("saved_until"), saved.until);
    if (sessions > 0) {
        const auto peak = std::max_element(starts.begin(), starts.end());
        report.insert(QStringLiteral("peak_hour"), qint64(peak - starts.begin()));
    }
    if (favoriteTokens > 0)
        report.insert(QStringLiteral("favorite"), favorite);
    UsageCorpus::dropAtExit(std::move(corpus));
    return report;
}

} // namespace

int statsCommand(const QStringList& args)
{
    LocalDays::readZoneOnce();
    Failure failure;
    const auto cl = CommandLine::parse(QStringLiteral("stats"), args, 1, {QStringLiteral("all|30|7")}, {}, &failure);
    if (!cl)
        return refuse(failure);
    const QString period = cl->operands.at(0);
    if (period != QLatin1String("all") && period != QLatin1String("30") && period != QLatin1String("7"))
        return refuse({2, "unknown stats period " + period});
    const DataHome home = DataHome::fromEnvironment();

    const QDate today = QDate::currentDate();
    const QDate first = period == QLatin1String("all") ? QDate() : today.addDays(1 - period.toInt());
    const qint64 startMs = first.isValid() ? LocalDays::startOf(first) : std::numeric_limits<qint64>::min();
    const qint64 endMs = LocalDays::startOf(today.addDays(1));

    // Counted again only when a transcript, Claude Code's saved statistics, the day or the time
    // zone changed: the activity view asks at each opening.
    const QString config = ClaudeSetup::fromEnvironment(home).config;
    KeptReport kept(home, "stats-count-" + period);
    const QList<FoundTranscript> found = UsageCorpus::list(home);
    kept.restsOn(UsageCorpus::stamp(home, found));
    kept.restsOnFile(config + QStringLiteral("/stats-cache.json"));
    kept.restsOnPeriod(period, today, startMs, endMs);
    std::optional<QJsonObject> report = kept.kept(QDateTime::currentMSecsSinceEpoch());
    if (!report) {
        report = countStats(home, found, config, period, first, today, startMs, endMs, true);
        // A part of the index cut short while this report read it: counted again without it. A
        // part that held a number out of bounds: counted again with its transcripts read afresh.
        if (cacheMappingLost())
            report = countStats(home, found, config, period, first, today, startMs, endMs, false);
        else if (UsageIndex::anyDistrusted())
            report = countStats(home, found, config, period, first, today, startMs, endMs, true);
        kept.keep(*report, endMs);
    }

    const QByteArray bytes = QJsonDocument(*report).toJson(QJsonDocument::Compact) + "\n";
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace engine

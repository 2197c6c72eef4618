#include "usage_figures.h"

#include "transcript_line.h"
#include "transcript_reader.h"

#include <algorithm>
#include <cstddef>
#include <memory_resource>
#include <string>
#include <unordered_map>

namespace engine {

quint64 usageHash(std::string_view bytes)
{
    quint64 h = 14695981039346656037ULL;
    for (const char c : bytes) {
        h ^= quint64(static_cast<unsigned char>(c));
        h *= 1099511628211ULL;
    }
    return h;
}

std::vector<UsageSum> usageSumsOf(const UsageReply* replies, size_t count, const char* skip)
{
    std::vector<UsageSum> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const UsageReply& r = replies[i];
        if (r.atMs < 0 || (skip && skip[i]))
            continue;
        UsageSum s;
        s.atMs = r.atMs;
        s.model = r.model;
        s.input = r.input;
        s.output = r.output;
        s.cacheWrite = r.cacheWrite;
        s.cacheRead = r.cacheRead;
        s.claude = (r.input + r.output) * r.lines;
        out.push_back(s);
    }
    return out;
}

std::vector<UsageSum> usageQuarters(std::vector<UsageSum> sums)
{
    const auto quarter = [](qint64 ms) { return ms - ms % usageQuarterMs; }; // times are never negative
    std::stable_sort(sums.begin(), sums.end(), [&](const UsageSum& a, const UsageSum& b) {
        const qint64 qa = quarter(a.atMs), qb = quarter(b.atMs);
        return qa != qb ? qa < qb : a.model < b.model;
    });
    std::vector<UsageSum> out;
    for (const UsageSum& s : sums) {
        const qint64 q = quarter(s.atMs);
        if (out.empty() || out.back().atMs != q || out.back().model != s.model) {
            out.push_back(s);
            out.back().atMs = q;
            continue;
        }
        UsageSum& into = out.back();
        into.input += s.input;
        into.output += s.output;
        into.cacheWrite += s.cacheWrite;
        into.cacheRead += s.cacheRead;
        into.claude += s.claude;
    }
    return out;
}

std::optional<UsageFigures> UsageFigures::read(const QString& path)
{
    UsageFigures f;
    bool decided = false;
    // Its nodes from a pool dropped whole, starting in room the thread keeps from file to file
    // (one read at a time on a thread): a transcript has hundreds of replies, each a node made
    // and freed.
    constexpr size_t poolBytes = 64 * 1024;
    alignas(std::max_align_t) thread_local char poolRoom[poolBytes];
    std::pmr::monotonic_buffer_resource pool(poolRoom, poolBytes);
    std::pmr::unordered_map<quint64, size_t> byMessage(&pool);
    qint64 ordinal = 0;
    // The models as their bytes, beside f.models: a reply's model is found without making a
    // string of it (a transcript names one or two models over thousands of replies).
    std::vector<std::string> modelBytes;
    const quint64 pathHash = usageHash(path.toStdString());
    const auto modelIndex = [&f, &modelBytes](std::string_view model) -> qint32 {
        if (model.empty())
            return -1;
        for (size_t at = 0; at < modelBytes.size(); ++at)
            if (modelBytes[at] == model)
                return qint32(at);
        modelBytes.emplace_back(model);
        f.models.append(QString::fromUtf8(model.data(), qsizetype(model.size())));
        return qint32(f.models.size() - 1);
    };
    const TranscriptWalk walk = walkTranscript(path, LineDetail::usage, [&](const TranscriptLine& line) {
        ++ordinal;
        const bool conversation
            = line.kind == TranscriptLine::Kind::user || line.kind == TranscriptLine::Kind::assistant;
        if (!conversation)
            return;
        if (!decided) {
            decided = true;
            f.sideTask = line.sidechain;
        }
        if (f.cwd.isEmpty() && !line.cwd.empty())
            f.cwd = QString::fromUtf8(line.cwd.data(), qsizetype(line.cwd.size()));
        const qint64 at = line.timestamp.empty() ? -1 : transcriptTime(line.timestamp);
        if (at >= 0) {
            if (f.startMs < 0 || at < f.startMs)
                f.startMs = at;
            const qint64 minute = at >= 0 ? at / 60000 : 0;
            if (!f.minutes.empty() && f.minutes.back().minute == minute)
                ++f.minutes.back().lines;
            else
                f.minutes.push_back({minute, 1, 0});
        }
        if (line.kind != TranscriptLine::Kind::assistant)
            return;
        // A line without a message id is a reply of its own.
        const quint64 id
            = line.messageId.empty()
                  ? usageHash(std::string_view(reinterpret_cast<const char*>(&ordinal), sizeof ordinal)) ^ pathHash
                  : usageHash(line.messageId);
        // The lines of one answer come one after another: its reply is most often the last one.
        const bool last = !f.replies.empty() && f.replies.back().id == id;
        const auto known = last ? byMessage.end() : byMessage.find(id);
        if (last || known != byMessage.end()) {
            UsageReply& r = last ? f.replies.back() : f.replies[known->second];
            ++r.lines;
            if (line.hasUsage) {
                r.input = line.usage.input;
                r.output = line.usage.output;
                r.cacheWrite = line.usage.cacheWrite;
                r.cacheRead = line.usage.cacheRead;
            }
            if (r.model < 0)
                r.model = modelIndex(line.model);
            if (r.atMs < 0)
                r.atMs = at;
            return;
        }
        if (!line.hasUsage)
            return;
        UsageReply r;
        r.id = id;
        r.request = line.requestId.empty() ? id : usageHash(line.requestId);
        r.atMs = at;
        r.model = modelIndex(line.model);
        r.lines = 1;
        r.input = line.usage.input;
        r.output = line.usage.output;
        r.cacheWrite = line.usage.cacheWrite;
        r.cacheRead = line.usage.cacheRead;
        byMessage.emplace(id, f.replies.size());
        f.replies.push_back(r);
    });
    if (!walk.ok)
        return std::nullopt;
    f.cut = walk.cut;
    // Lines out of time order (a clock set back) are merged into ascending minutes.
    std::sort(f.minutes.begin(), f.minutes.end(),
              [](const UsageMinute& a, const UsageMinute& b) { return a.minute < b.minute; });
    std::vector<UsageMinute> merged;
    for (const UsageMinute& m : f.minutes) {
        if (!merged.empty() && merged.back().minute == m.minute)
            merged.back().lines += m.lines;
        else
            merged.push_back(m);
    }
    f.minutes = std::move(merged);
    for (const UsageMinute& m : f.minutes) {
        const qint64 quarter = m.minute - m.minute % (usageQuarterMs / 60'000);
        if (!f.quarters.empty() && f.quarters.back().minute == quarter)
            f.quarters.back().lines += m.lines;
        else
            f.quarters.push_back({quarter, m.lines, 0});
    }
    // By time, so a report finds the replies of its last days without walking the rest.
    std::stable_sort(f.replies.begin(), f.replies.end(),
                     [](const UsageReply& a, const UsageReply& b) { return a.atMs < b.atMs; });
    f.sums = usageQuarters(usageSumsOf(f.replies.data(), f.replies.size(), nullptr));
    f.ids.reserve(f.replies.size());
    f.asks.reserve(f.replies.size());
    for (const UsageReply& r : f.replies) {
        f.ids.push_back(r.id);
        f.asks.push_back({r.atMs, r.request});
    }
    return f;
}

} // namespace engine

#pragma once
// What one Claude Code transcript holds for the usage report and the activity statistics: each
// reply that carries a usage, once (Claude Code writes an answer's usage on every line of the
// answer, one line per content block, and the last line has the final counts), with the lines it
// is written on, its model, its request and its time; and the conversation's lines counted by
// the minute they were written. Read through the bounded transcript walk, so a cut line, a line
// that is not UTF-8 or past the line cap, and a file that is no regular file cost nothing.
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

struct UsageReply {
    quint64 id = 0;      // the message id, hashed (usageHash)
    quint64 request = 0; // the request id, hashed; the message's when the line has none
    qint64 atMs = -1;    // the time of its first line
    qint32 model = -1;   // its place in UsageFigures::models; -1 when the line named none
    qint32 lines = 0;    // the transcript lines it is written on
    qint64 input = 0, output = 0, cacheWrite = 0, cacheRead = 0;
};

// The tokens of replies (one reply, or those of one quarter of an hour and one model), summed
// as the reports sum them: a report over a long history adds these up instead of every reply.
// A quarter of an hour lies within one local day in every time zone in use today; a report
// checks that, and counts reply by reply where it does not hold.
struct UsageSum {
    qint64 atMs = 0;   // the reply's time, or the start of its quarter of an hour
    qint32 model = -1; // as UsageReply::model
    qint32 spare = 0;  // kept 0: the records are written as they lie in memory
    qint64 input = 0, output = 0, cacheWrite = 0, cacheRead = 0;
    qint64 claude = 0; // input plus output once for each line a reply is written on
};

// A reply's time and request on their own: the request count of a week walks these, a quarter of
// the bytes of the replies.
struct UsageAsk {
    qint64 atMs = -1;
    quint64 request = 0;
};

// The user's and Claude's lines written in one minute (minutes since 1970, UTC).
struct UsageMinute {
    qint64 minute = 0;
    qint32 lines = 0;
    qint32 spare = 0; // kept 0: the records are written as they lie in memory
};

struct UsageFigures {
    QString cwd; // the first folder a line names
    QStringList models;
    std::vector<UsageReply> replies;  // by time (those without one first), else as written
    std::vector<UsageSum> sums;       // the replies with a time by quarter hour and model
    std::vector<quint64> ids;         // the replies' ids, in their order: walked without the rest
    std::vector<UsageAsk> asks;       // the replies' times and requests, in their order
    std::vector<UsageMinute> minutes; // ascending; lines without a time are not counted
    // The same lines by quarter hour (`minute` its first): a report over a long history adds
    // these up instead of every minute, where each quarter lies within one local day.
    std::vector<UsageMinute> quarters;
    qint64 startMs = -1;   // the earliest time of a conversation line
    bool sideTask = false; // the file is a side task's own conversation
    bool cut = false;

    // None when the file cannot be opened or is not a regular file.
    static std::optional<UsageFigures> read(const QString& path);
};

// The replies with a time, each one's sum, without those `skip` marks (when given).
std::vector<UsageSum> usageSumsOf(const UsageReply* replies, size_t count, const char* skip);
// Those sums by quarter hour and model, in time order.
std::vector<UsageSum> usageQuarters(std::vector<UsageSum> sums);
inline constexpr qint64 usageQuarterMs = 15 * 60'000;

// The moments a transcript's time can name, from 1970 to the end of the year 9999 with a day to
// spare for its offset. The figures kept in the index are numbers on disk: one used as a place
// or a time is checked against these bounds where it is used, whatever its checksum said, and
// one outside them is damage.
inline constexpr qint64 usageLatestMs = 253'402'387'200'000;
inline bool usageMoment(qint64 ms) { return ms >= 0 && ms < usageLatestMs; }
// A sum's model is one of the transcript's `models` or none, and its time a moment.
inline bool usageSound(const UsageSum& s, qsizetype models)
{
    return s.model >= -1 && s.model < models && usageMoment(s.atMs);
}
inline bool usageSound(const UsageMinute& m) { return m.minute >= 0 && m.minute < usageLatestMs / 60'000; }
// A reply's time is a moment or none (below 0).
inline bool usageSound(const UsageAsk& a) { return a.atMs < usageLatestMs; }

// A 64-bit FNV-1a hash: the same in every run, so the kept figures of one run serve the next.
quint64 usageHash(std::string_view bytes);

} // namespace engine

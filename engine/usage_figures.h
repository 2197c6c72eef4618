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

// The user's and Claude's lines written in one minute (minutes since 1970, UTC).
struct UsageMinute {
    qint64 minute = 0;
    qint32 lines = 0;
    qint32 spare = 0; // kept 0: the records are written as they lie in memory
};

struct UsageFigures {
    QString cwd; // the first folder a line names
    QStringList models;
    std::vector<UsageReply> replies;  // in the order they were first written
    std::vector<UsageMinute> minutes; // ascending; lines without a time are not counted
    qint64 startMs = -1;              // the earliest time of a conversation line
    bool sideTask = false;            // the file is a side task's own conversation
    bool cut = false;

    // None when the file cannot be opened or is not a regular file.
    static std::optional<UsageFigures> read(const QString& path);
};

// A 64-bit FNV-1a hash: the same in every run, so the kept figures of one run serve the next.
quint64 usageHash(std::string_view bytes);

} // namespace engine

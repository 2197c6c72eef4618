#pragma once
// Reads one Claude Code transcript into its turns (a prompt with what came back) and the
// figures of the whole session. Each file is read once, in slices, so a transcript of any size
// costs no more memory than its longest line.
//
// What counts as a prompt: a user record of the main conversation (not a side task's, not one of
// Claude Code's own notes) holding words or pictures of the user's, not only tool results and not
// the output of a local command. A slash command reads as "/name arguments". A prompt sent while
// Claude was still working (a tool call not answered yet, or a tool result Claude has not
// answered) belongs to the turn under way, as one of its further messages; an interruption
// always opens a turn of its own.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace engine {

struct TranscriptTokens {
    qint64 in = 0, out = 0, cacheWrite = 0, cacheRead = 0;
};

struct TranscriptImageData {
    QString mediaType;
    QByteArray base64;
};

struct TranscriptTurn {
    QString at; // the prompt's time as "yyyy-MM-ddTHH:mm:ss.zzzZ"; empty when it has none
    QString prompt;
    QString answer;
    QList<TranscriptImageData> images; // only when pictures were asked for
    qint64 imageCount = 0;
    qint64 tools = 0;
    qint64 out = 0;
    qint64 in = 0; // plain input and both caches
    QStringList also;
    bool working = false;
    QString uuid;
};

struct TranscriptSummary {
    QString cwd;
    QString title; // Claude Code's own title for it, empty when it has none
    QString first; // the first prompt, cut to a few thousand characters
    qint64 prompts = 0;
    qint64 images = 0;
    qint64 requests = 0;
    TranscriptTokens tokens;
    qint64 startMs = -1, endMs = -1;
};

struct TranscriptRead {
    bool ok = false; // false when the file could not be opened
    TranscriptSummary summary;
    QList<TranscriptTurn> turns; // only when turns were asked for
};

enum class TranscriptDetail {
    summary, // figures only
    turns,   // and every turn with its texts
    pictures // and the pictures' data
};

TranscriptRead readTranscript(const QString& path, TranscriptDetail detail);

// Milliseconds since 1970 of an internet date-time text, or -1.
qint64 transcriptTime(std::string_view text);
QString transcriptTimeText(qint64 ms);

} // namespace engine

#pragma once
// Reads one Claude Code transcript into its turns (a prompt with what came back) and the
// figures of the whole session. Each file is read once, in slices, and only so far: a line of
// transcriptLineCap bytes or more is passed over (said once on standard error), and no more than
// transcriptFileCap bytes of a file are read (the read says it was cut), so neither a huge line
// nor a huge file costs more than a few slices of memory and a bounded time.
//
// What counts as a prompt: a user record of the main conversation (not a side task's, not one of
// Claude Code's own notes) holding words or pictures of the user's, not only tool results and not
// the output of a local command. A slash command reads as "/name arguments". A prompt sent while
// Claude was still working (a tool call not answered yet, or a tool result Claude has not
// answered) belongs to the turn under way, as one of its further messages; an interruption
// always opens a turn of its own.
//
// A reply counts (its tokens and its request) as the usage report counts it: once per message,
// with its last line's usage, and neither Claude Code's own stand-in answers (model
// "<synthetic>") nor a reply none of whose lines carries a time.
//
// A transcript whose conversation is a side task's (every record marked as a sidechain: Claude
// Code writes the conversation of a task one session hands another in a file of its own) reads
// as a session another session started: its records are its conversation, and its prompts are
// the instructions that session was given.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace engine {

// Lines of this many bytes or more are passed over: the app's transcript readers hold no more.
inline constexpr size_t transcriptLineCap = 16 << 20;
// The most read of one transcript; the figures of a longer one are those of its first part.
inline constexpr qint64 transcriptFileCap = 256LL << 20;
// A prompt, an answer or a further message is kept to this many UTF-16 units; the rest is only
// counted (TranscriptText::dropped).
inline constexpr qsizetype transcriptTextChars = 256 * 1024;

// A text kept to transcriptTextChars, with the count of what was left out.
struct TranscriptText {
    QString text;
    qint64 dropped = 0; // UTF-16 units beyond the kept part
    void append(QStringView separator, QStringView piece);
};

struct TranscriptTokens {
    qint64 in = 0, out = 0, cacheWrite = 0, cacheRead = 0;
};

struct TranscriptImageData {
    QString mediaType;
    QByteArray base64;
};

struct TranscriptTurn {
    QString at; // the prompt's time as "yyyy-MM-ddTHH:mm:ss.zzzZ"; empty when it has none
    TranscriptText prompt;
    TranscriptText answer;
    QList<TranscriptImageData> images; // only when pictures were asked for
    qint64 imageCount = 0;
    qint64 tools = 0;
    qint64 out = 0;
    qint64 in = 0; // plain input and both caches
    QList<TranscriptText> also;
    // Claude was still at work on it when the transcript was read: a tool call not answered, a
    // tool result not answered, or a prompt nothing has come back to yet.
    bool working = false;
    QString uuid;
    bool byClaude = false; // the prompt is another session's instructions
    // Replies whose recorded output is far below what their text must have taken (some Claude
    // Code versions write a few tokens for thousands of characters): how many, their recorded
    // output and the characters of their text. `out` keeps the recorded figures.
    qint64 shortReplies = 0, shortOut = 0, shortChars = 0;
};

// A title Claude Code wrote for a conversation, into whichever transcript was open at the time:
// the record it names (its leafUuid, hashed with usageHash) and its words.
struct TranscriptTitle {
    quint64 leaf = 0;
    QString text;
};

// A record of a transcript that a summary may name, by its uuid hashed with usageHash; `tip` when
// no record of the file follows it (the end of a conversation or of a branch).
struct TranscriptMark {
    quint64 uuid = 0;
    bool tip = false;
};

struct TranscriptSummary {
    QString cwd;
    // The name the session was given (a custom-title record), empty when none. Claude Code's
    // summaries title the session holding the record they name, which the listing finds.
    QString title;
    QString first; // the first prompt, cut to a few thousand characters
    qint64 prompts = 0;
    qint64 images = 0;
    qint64 requests = 0;
    TranscriptTokens tokens;
    qint64 startMs = -1, endMs = -1;
    // How the transcript links to the others of its folder (session_list.h): the id of its first
    // record and of the record that one follows, and the id of its conversation's last record.
    QString head, headParent, leaf;
    bool byClaude = false;         // a side task's own transcript: another session started it
    bool cut = false;              // longer than transcriptFileCap: these are the figures of its first part
    QList<TranscriptTitle> titles; // the summaries the file carries, of whichever session, in order
    // The records a summary may name: the last few tips, and those a summary known when the
    // file was read names.
    QList<TranscriptMark> marks;
};

struct TranscriptRead {
    bool ok = false; // false when the file could not be opened
    TranscriptSummary summary;
    QList<TranscriptTurn> turns; // only when turns were asked for
    qint64 skippedLines = 0;     // lines passed over for their length
    // The hash of every record of the conversation, sorted, for the listing to find what
    // summaries name; the summary keeps only the tips.
    std::vector<quint64> records;
};

enum class TranscriptDetail {
    summary, // figures only
    turns,   // and every turn with its texts
    pictures // and the pictures' data
};

TranscriptRead readTranscript(const QString& path, TranscriptDetail detail);

struct TranscriptLine;
enum class LineDetail;
struct TranscriptWalk {
    bool ok = false;  // false when the file could not be opened or is not a regular file
    bool cut = false; // longer than transcriptFileCap: only its first part was read
    qint64 skippedLines = 0;
};
// Hands every line of the transcript that reads to `take`, in order, with the bounds above;
// readTranscript and the usage figures both read through it, each taking of a line what
// `detail` says.
TranscriptWalk walkTranscript(const QString& path, LineDetail detail,
                              const std::function<void(const TranscriptLine&)>& take);

// Milliseconds since 1970 of an internet date-time text, or -1.
qint64 transcriptTime(std::string_view text);
QString transcriptTimeText(qint64 ms);

} // namespace engine

#pragma once
// Every Claude Code transcript of this computer with its usage figures, for `usage` and `stats`:
// the files under <config>/projects/ (findTranscripts), their figures kept in cache/usage-index/
// so only changed files are read, each reply counted once across all of them (a session forked or
// copied into a second file repeats the replies of the first, which keep them), and each file told
// as the user's, this engine's agents' or one of `limits`' own checks.
#include "data_home.h"
#include "session_list.h"
#include "usage_figures.h"
#include "usage_index.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <span>
#include <thread>
#include <vector>

namespace engine {

struct UsageTranscript {
    QString folder; // its project folder: Claude Code's key of the project
    QString id;     // the file name without ".jsonl"
    const UsageEntry* figures = nullptr;
    // Its replies' tokens, those counted in an earlier transcript left out: by quarter hour and
    // model where each quarter lies within one local day, else reply by reply.
    std::span<const UsageSum> sums;
    // Its lines by quarter hour where each quarter lies within one local day, else by minute.
    std::span<const UsageMinute> lines;
    // Per reply (figures->replies): counted in an earlier transcript. Null when none is.
    const char* again = nullptr;
    bool ours = false;  // Claude Code ran it for this engine: its folder is inside the data home
    bool check = false; // one of `limits`' own sessions (in <data home>/usage/limits-check)
};

// Asks the memory for what a walk of the transcripts reaches a few transcripts later: each one's
// figures lie apart from the others', and a walk of thousands spent most of its time waiting for
// them.
inline constexpr size_t prefetchAhead = 4;
template <typename T> void prefetch(std::span<const T> records, size_t most = 1024)
{
    const char* bytes = reinterpret_cast<const char*>(records.data());
    for (size_t at = 0; at < std::min(records.size_bytes(), most); at += 64)
        __builtin_prefetch(bytes + at);
}

struct UsageCorpus {
    UsageCorpus() = default;
    UsageCorpus(UsageCorpus&&) = default;
    UsageCorpus& operator=(UsageCorpus&&) = default;
    ~UsageCorpus();

    std::vector<UsageTranscript> transcripts;
    bool found = false; // the projects folder is there: what it holds was counted
    // The ids of the transcripts left unread as older than the count needs (read's `neededFrom`).
    QStringList passedOver;

    // The transcripts of the projects folder of `home`'s Claude Code.
    static QList<FoundTranscript> list(const DataHome& home);
    // `keptIndex` false: every transcript is read again and the index written afresh.
    // `neededFrom` (ms since 1970), when given: a count that needs no reply before it. A transcript
    // the index holds nothing of (not even of an earlier version of it), last written a day or
    // more before it, is then not read (nor put in the index): a file's lines are written before
    // its last write, and the day is kept for a clock set back meanwhile. Its replies lie before
    // the count's first moment, and so do those of its that a later copy repeats.
    static UsageCorpus read(const DataHome& home, const QList<FoundTranscript>& found, bool keptIndex = true,
                            qint64 neededFrom = -1);
    static constexpr qint64 writtenAfterMs = 24 * 3600'000LL; // the day kept for a clock set back
    // What a count of the corpus rests on, without reading a transcript or the index: the
    // projects folder and each transcript's place, size and modification time. Equal stamps,
    // equal corpora.
    static QByteArray stamp(const DataHome& home, const QList<FoundTranscript>& found);
    // Claude Code's key of a project folder: the path with every character other than an ASCII
    // letter or digit written as "-" ("/home/ann/.zephle" reads "-home-ann--zephle").
    static QString projectKey(const QString& path);
    // Waits for the index's changed parts to be written and leaves the corpus to the process's
    // exit: a report's process ends right after it, and freeing the index's thousands of entries
    // and mapped parts piece by piece first cost more than the count of a changed transcript.
    static void dropAtExit(UsageCorpus corpus);

private:
    // What the transcripts' figures lie in.
    std::shared_ptr<UsageIndex> index_;
    std::shared_ptr<std::vector<std::vector<char>>> again_;
    std::shared_ptr<std::thread> saving_; // the index's changed parts being written
    std::shared_ptr<std::vector<std::vector<UsageSum>>> exact_;
};

} // namespace engine

#include "transcript_reader.h"

#include "transcript_line.h"
#include "usage_figures.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Slices of this size are read at a time; a longer line grows the buffer to hold it, up to the
// line cap.
constexpr size_t sliceBytes = 4 * 1024 * 1024;
// The first prompt as the list carries it: enough to show and search, without a pasted log.
constexpr qsizetype firstPromptChars = 2000;
// A title and a folder as the list keeps them: far beyond a real one, and a bound on what the
// index holds for each session.
constexpr qsizetype titleChars = 1000;
constexpr qsizetype folderChars = 4096;
// Record ids are UUIDs; anything longer is not one and links nothing.
constexpr size_t idBytes = 128;
// The summaries one file carries and the tips it keeps for them: far beyond what Claude Code
// writes, and a bound on what the index holds.
constexpr qsizetype titlesKept = 256;
constexpr qsizetype tipsKept = 8;
// A reply of at least this many characters whose recorded output is below one token for this
// many of them was under-recorded: text takes about one token for every three or four
// characters, and no tokenizer packs twenty into one.
constexpr qint64 shortAtChars = 200;
constexpr qint64 charsPerTokenAtMost = 20;

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The text between <tag> and </tag>, or none.
std::optional<std::string_view> tagged(std::string_view s, std::string_view tag)
{
    const std::string open = "<" + std::string(tag) + ">", close = "</" + std::string(tag) + ">";
    const size_t from = s.find(open);
    if (from == std::string_view::npos)
        return std::nullopt;
    const size_t start = from + open.size();
    const size_t end = s.find(close, start);
    if (end == std::string_view::npos)
        return std::nullopt;
    return s.substr(start, end - start);
}

// The user's words of a prompt record: its text blocks without Claude Code's reminders. None for
// a record that holds no words of the user's (a local command's output). The text is made only
// when `wanted`: a listing needs the first prompt's alone.
std::optional<QString> promptText(const TranscriptLine& line, bool wanted, bool& interrupt)
{
    interrupt = false;
    std::vector<std::string_view> parts;
    for (std::string_view t : line.texts) {
        if (startsWith(trimmed(t), "<system-reminder>"))
            continue;
        parts.push_back(t);
    }
    const std::string_view head = parts.empty() ? std::string_view() : trimmed(parts.front());
    // What Claude Code itself puts in the user's place: a local command's output, and the notice
    // of a background task that ended.
    for (std::string_view noise : {"<local-command-stdout>", "<local-command-stderr>", "<bash-stdout>", "<bash-stderr>",
                                   "<local-command-caveat>", "<task-notification>"}) {
        if (startsWith(head, noise))
            return std::nullopt;
    }
    if (const auto name = tagged(head, "command-name")) {
        std::string command(trimmed(*name));
        if (!startsWith(command, "/"))
            command.insert(0, "/");
        const auto args = tagged(head, "command-args");
        const bool bare = !args || trimmed(*args).empty();
        // "/clear" opens the file Claude Code starts afresh: it asks nothing of Claude.
        if (bare && command == "/clear")
            return std::nullopt;
        if (!wanted)
            return QString();
        if (!bare)
            command += " " + std::string(trimmed(*args));
        return QString::fromStdString(command);
    }
    if (const auto input = tagged(head, "bash-input"))
        return wanted ? QStringLiteral("!") + qs(trimmed(*input)) : QString();
    bool words = false;
    for (std::string_view p : parts)
        words = words || !trimmed(p).empty();
    if (!words && line.images.empty())
        return std::nullopt;
    // The first words that are not blank open the text.
    for (std::string_view p : parts) {
        if (!trimmed(p).empty()) {
            interrupt = startsWith(trimmed(p), "[Request interrupted");
            break;
        }
    }
    if (!wanted)
        return QString();
    QString out;
    for (std::string_view p : parts) {
        if (trimmed(p).empty())
            continue;
        if (!out.isEmpty())
            out += u'\n';
        out += qs(trimmed(p));
    }
    return out;
}

// The first `n` UTF-16 units of `text`, never half a surrogate pair.
qsizetype cutAt(QStringView text, qsizetype n)
{
    if (text.size() <= n)
        return text.size();
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return n;
}

QString cut(const QString& text, qsizetype n) { return text.left(cutAt(text, n)); }

// The first prompt as the list carries it, with "…" where it was cut.
QString firstPrompt(const QString& prompt)
{
    return prompt.size() <= firstPromptChars ? prompt : cut(prompt, firstPromptChars) + QStringLiteral("…");
}

QString idText(std::string_view id) { return id.size() <= idBytes ? qs(id) : QString(); }

// The characters of UTF-8 text: its bytes but those that go on a character.
qint64 characters(std::string_view text)
{
    qint64 n = 0;
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// One reply (the lines of one message), as the usage report counts it.
struct Reply {
    TranscriptUsage usage; // its last line's
    bool hasUsage = false;
    bool timed = false;     // a line of it carries a time
    bool synthetic = false; // Claude Code's own stand-in answer, no model's
    bool modelSeen = false;
    quint64 request = 0; // its request id, else its message id, hashed; 0 for none
    qint64 chars = 0;    // of its text blocks, when turns are read
    bool counts() const { return hasUsage && timed && !synthetic; }
    void take(const TranscriptLine& line)
    {
        if (line.hasUsage) {
            usage = line.usage;
            hasUsage = true;
        }
        timed = timed || !line.timestamp.empty();
        if (!modelSeen && !line.model.empty()) {
            modelSeen = true;
            synthetic = line.model == "<synthetic>";
        }
        if (request == 0 && !(line.requestId.empty() && line.messageId.empty()))
            request = usageHash(!line.requestId.empty() ? line.requestId : line.messageId);
    }
};

class Builder {
public:
    explicit Builder(TranscriptDetail detail) : detail_(detail), pool_(poolRoom(), poolBytes) {}

    void take(const TranscriptLine& line)
    {
        const bool conversation
            = line.kind == TranscriptLine::Kind::user || line.kind == TranscriptLine::Kind::assistant;
        // A summary names a record of the conversation: Claude Code's progress and system
        // records, thousands in a long session, are no conversation's end.
        if (conversation && detail_ == TranscriptDetail::summary && !line.uuid.empty()) {
            records_.push_back(usageHash(line.uuid));
            if (!line.parentUuid.empty())
                parents_.push_back(usageHash(line.parentUuid));
        }
        if (conversation && !decided_) {
            // The first record tells whose conversation the file holds.
            decided_ = true;
            sideFile_ = line.sidechain;
            s_.head = idText(line.uuid);
            s_.headParent = idText(line.parentUuid);
        }
        if (conversation && !aside(line) && !line.uuid.empty())
            leaf_.assign(line.uuid.size() <= idBytes ? line.uuid : std::string_view());
        if (!line.timestamp.empty()) {
            const qint64 t = transcriptTime(line.timestamp);
            if (t >= 0) {
                if (s_.startMs < 0 || t < s_.startMs)
                    s_.startMs = t;
                if (t > s_.endMs)
                    s_.endMs = t;
            }
        }
        if (s_.cwd.isEmpty() && !line.cwd.empty() && !aside(line))
            s_.cwd = cut(qs(line.cwd), folderChars);
        switch (line.kind) {
        case TranscriptLine::Kind::summary:
            if (!line.title.empty() && !line.leaf.empty())
                summary(line);
            break;
        case TranscriptLine::Kind::customTitle:
            if (!line.title.empty())
                customTitle_ = cut(qs(line.title), titleChars);
            break;
        case TranscriptLine::Kind::assistant:
            assistant(line);
            break;
        case TranscriptLine::Kind::user:
            user(line);
            break;
        case TranscriptLine::Kind::other:
            break;
        }
    }

    TranscriptRead finish()
    {
        close(true);
        s_.leaf = qs(leaf_);
        std::pmr::unordered_set<quint64> requests(&pool_); // from the pool too: a node a request
        const auto count = [&](const Reply& r) {
            if (!r.counts())
                return;
            add(s_.tokens, r.usage);
            if (r.request == 0 || requests.insert(r.request).second)
                ++s_.requests;
        };
        for (const auto& [id, r] : replies_)
            count(r);
        for (const Reply& r : loneReplies_)
            count(r);
        s_.title = customTitle_;
        s_.byClaude = sideFile_ && s_.prompts > 0;
        TranscriptRead r;
        r.ok = true;
        if (detail_ == TranscriptDetail::summary)
            r.records = tips();
        r.summary = std::move(s_);
        r.turns = std::move(turns_);
        return r;
    }

private:
    static void add(TranscriptTokens& t, const TranscriptUsage& u)
    {
        t.in += u.input;
        t.out += u.output;
        t.cacheWrite += u.cacheWrite;
        t.cacheRead += u.cacheRead;
    }

    // A summary, of whichever session: the last one of each record named is kept.
    void summary(const TranscriptLine& line)
    {
        const quint64 leaf = usageHash(line.leaf);
        s_.titles.removeIf([leaf](const TranscriptTitle& t) { return t.leaf == leaf; });
        if (s_.titles.size() >= titlesKept)
            s_.titles.removeFirst();
        s_.titles.append({leaf, cut(qs(line.title), titleChars)});
    }

    // Every record, sorted by its uuid's hash; the summary keeps the last tips.
    std::vector<quint64> tips()
    {
        std::sort(parents_.begin(), parents_.end());
        for (auto r = records_.rbegin(); r != records_.rend() && s_.marks.size() < tipsKept; ++r)
            if (!std::binary_search(parents_.begin(), parents_.end(), *r))
                s_.marks.prepend({*r, true});
        std::sort(records_.begin(), records_.end());
        return std::move(records_);
    }

    void assistant(const TranscriptLine& line)
    {
        // Every line of an answer repeats the usage of its message: it is counted once per
        // message, and each request once, side tasks' included. A line without a message id is
        // a reply of its own.
        Reply* reply = nullptr;
        if (line.messageId.empty())
            reply = &loneReplies_.emplace_back();
        else
            reply = &replies_[usageHash(line.messageId)];
        reply->take(line);
        if (aside(line) || !current_)
            return;
        replied_ = true;
        if (line.hasUsage || !line.messageId.empty())
            // The lines of one reply come one after another: a reply met again later in the
            // turn is dropped when the turn closes.
            if (turnReplies_.empty() || turnReplies_.back() != reply)
                turnReplies_.push_back(reply);
        current_->tools += qint64(line.toolUses.size());
        for (std::string_view id : line.toolUses)
            if (const quint64 h = usageHash(id); std::find(open_.cbegin(), open_.cend(), h) == open_.cend())
                open_.push_back(h);
        answered_ = false;
        if (detail_ == TranscriptDetail::summary)
            return;
        for (std::string_view t : line.texts) {
            const std::string_view words = trimmed(t);
            reply->chars += characters(words);
            if (!words.empty())
                current_->answer.append(u"\n\n", qs(words));
        }
    }

    void user(const TranscriptLine& line)
    {
        if (aside(line) || line.meta)
            return;
        if (!line.toolResults.empty()) {
            for (std::string_view id : line.toolResults)
                if (const auto at = std::find(open_.begin(), open_.end(), usageHash(id)); at != open_.end()) {
                    *at = open_.back();
                    open_.pop_back();
                }
            answered_ = true;
            return;
        }
        // A listing keeps only the first prompt's text.
        bool interrupt = false;
        const std::optional<QString> prompt
            = promptText(line, detail_ != TranscriptDetail::summary || s_.prompts == 0, interrupt);
        if (!prompt) {
            // A local command's output: what the prompt (a command) gets back.
            replied_ = true;
            return;
        }
        s_.images += qint64(line.images.size());
        if (current_ && working() && !interrupt) {
            TranscriptText more;
            more.append({}, *prompt);
            current_->also.append(std::move(more));
            addImages(line);
            return;
        }
        close(false);
        current_.emplace();
        if (detail_ != TranscriptDetail::summary) {
            current_->at = line.timestamp.empty() ? QString() : transcriptTimeText(transcriptTime(line.timestamp));
            current_->prompt.append({}, *prompt);
            current_->uuid = qs(line.uuid);
        }
        current_->byClaude = sideFile_;
        addImages(line);
        if (s_.prompts == 0)
            s_.first = firstPrompt(*prompt);
        ++s_.prompts;
        open_.clear();
        answered_ = false;
        // An interruption is the end of its turn: nothing more is awaited.
        replied_ = interrupt;
    }

    void addImages(const TranscriptLine& line)
    {
        current_->imageCount += qint64(line.images.size());
        if (detail_ != TranscriptDetail::pictures)
            return;
        for (const TranscriptImage& image : line.images)
            current_->images.append({qs(image.mediaType), QByteArray(image.data.data(), qsizetype(image.data.size()))});
    }

    bool working() const { return !open_.empty() || answered_; }

    // Whether the record belongs to a conversation other than the file's own (a side task's, in
    // the file of the session that started it).
    bool aside(const TranscriptLine& line) const { return line.sidechain != sideFile_; }

    // A turn is closed by the next one (which never comes while Claude works on it, except for an
    // interruption) or by the end of the transcript, where Claude may still be at work.
    void close(bool last)
    {
        if (!current_)
            return;
        current_->working = last && (working() || !replied_);
        std::sort(turnReplies_.begin(), turnReplies_.end());
        turnReplies_.erase(std::unique(turnReplies_.begin(), turnReplies_.end()), turnReplies_.end());
        for (const Reply* r : turnReplies_) {
            if (!r->counts())
                continue;
            current_->in += r->usage.input + r->usage.cacheWrite + r->usage.cacheRead;
            current_->out += r->usage.output;
            if (r->chars >= shortAtChars && r->usage.output * charsPerTokenAtMost < r->chars) {
                ++current_->shortReplies;
                current_->shortOut += r->usage.output;
                current_->shortChars += r->chars;
            }
        }
        if (detail_ != TranscriptDetail::summary)
            turns_.append(std::move(*current_));
        current_.reset();
        turnReplies_.clear();
    }

    // The replies' nodes are made from a pool the builder drops whole: a transcript has hundreds,
    // and making and freeing each one cost 4 to 7 % of a cold listing's processor time. The pool
    // starts in room kept by the thread from file to file (one builder at a time on a thread).
    static constexpr size_t poolBytes = 64 * 1024;
    static void* poolRoom()
    {
        alignas(std::max_align_t) thread_local char room[poolBytes];
        return room;
    }

    TranscriptDetail detail_;
    std::pmr::monotonic_buffer_resource pool_;
    TranscriptSummary s_;
    QString customTitle_;
    // The replies by message id; the node of each stays where it is, so a turn points at it.
    std::pmr::unordered_map<quint64, Reply> replies_{&pool_}; // by message id, hashed
    std::deque<Reply> loneReplies_;
    std::optional<TranscriptTurn> current_;
    // The current turn's replies: a few, in a vector that keeps its room from turn to turn.
    std::vector<const Reply*> turnReplies_;
    // The records (by uuid) and the records they follow, to find the tips.
    std::vector<quint64> records_;
    std::vector<quint64> parents_;
    std::string leaf_; // the last record's id, kept as bytes until the end
    // Tool calls not answered yet (by id, hashed; a few at a time), and whether the last word
    // was a tool result Claude has not answered: either means Claude is still working on the turn.
    std::vector<quint64> open_;
    bool answered_ = false;
    // Anything came back to the turn's prompt (an answer, a tool call, a command's output).
    bool replied_ = false;
    bool decided_ = false;
    bool sideFile_ = false;
    QList<TranscriptTurn> turns_;
};

// What a read passed over is said on standard error, once per file and kind of thing (the app
// logs the engine's standard error).
void sayOnce(const QString& path, const QString& what)
{
    static QMutex mutex;
    static QSet<QString> told;
    QMutexLocker lock(&mutex);
    const QString key = path + u'\n' + what.section(u' ', 0, 1);
    if (told.size() > 4096 || told.contains(key))
        return;
    told.insert(key);
    std::fprintf(stderr, "zephle: transcript %s: %s\n", qPrintable(path), qPrintable(what));
}

int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return int64_t(era) * 146097 + int64_t(doe) - 719468;
}

} // namespace

qint64 transcriptTime(std::string_view s)
{
    auto num = [&](size_t at, size_t n) -> int {
        if (at + n > s.size())
            return -1;
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return -1;
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    const int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), se = num(17, 2);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 60
        || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
        return -1;
    size_t i = 19;
    int ms = 0;
    if (i < s.size() && s[i] == '.') {
        int place = 100;
        ++i;
        const size_t from = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ms += (s[i] - '0') * place;
            place /= 10;
            ++i;
        }
        if (i == from)
            return -1;
    }
    int offset = 0;
    if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
        ++i;
    } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        const int oh = num(i + 1, 2), om = num(i + 4, 2);
        if (oh < 0 || om < 0 || i + 3 >= s.size() || s[i + 3] != ':')
            return -1;
        offset = (oh * 60 + om) * (s[i] == '-' ? -1 : 1);
        i += 6;
    } else {
        return -1;
    }
    if (i != s.size())
        return -1;
    const int64_t days = daysFromCivil(y, unsigned(mo), unsigned(d));
    return ((days * 24 + h) * 60 + mi - offset) * 60000 + int64_t(se) * 1000 + ms;
}

QString transcriptTimeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

void TranscriptText::append(QStringView separator, QStringView piece)
{
    if (dropped > 0 || text.size() >= transcriptTextChars) {
        dropped += (text.isEmpty() ? 0 : separator.size()) + piece.size();
        return;
    }
    if (!text.isEmpty())
        text += separator;
    const qsizetype room = transcriptTextChars - text.size();
    const qsizetype kept = cutAt(piece, std::max<qsizetype>(0, room));
    text += piece.left(kept);
    dropped += piece.size() - kept;
}

TranscriptWalk walkTranscript(const QString& path, LineDetail detail,
                              const std::function<void(const TranscriptLine&)>& take)
{
    // Opened without blocking and taken only when it is a regular file: a transcript swapped
    // for a named pipe or a link to a device between the listing and the read is passed over.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        ::close(fd);
        return {};
    }
    // One parser and one buffer per thread, kept from file to file: a listing reads hundreds.
    thread_local TranscriptLineReader reader;
    thread_local std::unique_ptr<char[]> buffer;
    thread_local size_t room = 0; // the buffer holds room + padding bytes
    const size_t pad = TranscriptLineReader::padding();
    if (!buffer) {
        room = sliceBytes;
        buffer.reset(new char[room + pad]);
    }
    TranscriptLine line;
    size_t have = 0;
    qint64 total = 0;
    qint64 skipped = 0;
    bool skipping = false; // inside a line past the cap, dropped up to its line break
    bool cut = false;
    auto one = [&](size_t start, size_t length) {
        if (length > 0 && reader.read(buffer.get() + start, length, room + pad - start, line, detail))
            take(line);
    };
    for (;;) {
        const size_t want = size_t(std::min<qint64>(qint64(room - have), transcriptFileCap - total));
        const size_t n = want > 0 ? std::fread(buffer.get() + have, 1, want, f) : 0;
        total += qint64(n);
        have += n;
        size_t start = 0;
        if (skipping) {
            const void* nl = std::memchr(buffer.get(), '\n', have);
            if (nl) {
                start = size_t(static_cast<const char*>(nl) - buffer.get()) + 1;
                skipping = false;
            } else {
                start = have;
            }
        }
        while (start < have) {
            const void* nl = std::memchr(buffer.get() + start, '\n', have - start);
            if (!nl)
                break;
            const size_t end = size_t(static_cast<const char*>(nl) - buffer.get());
            one(start, end - start);
            start = end + 1;
        }
        if (n == 0) {
            // At the end of the file, or at the cap: a file that goes on was cut, and its last
            // line read is left out as a line cut short would be.
            cut = total >= transcriptFileCap && std::fgetc(f) != EOF;
            if (!cut && !skipping)
                one(start, have - start); // the last line, without a line break (perhaps cut short)
            break;
        }
        std::memmove(buffer.get(), buffer.get() + start, have - start);
        have -= start;
        if (have == room) {
            if (room >= transcriptLineCap) {
                // A line past the cap: what is held goes, and so does the rest of it.
                ++skipped;
                skipping = true;
                have = 0;
                continue;
            }
            // A long line: the buffer grows to hold it.
            std::unique_ptr<char[]> bigger(new char[room * 2 + pad]);
            std::memcpy(bigger.get(), buffer.get(), have);
            buffer = std::move(bigger);
            room *= 2;
        }
    }
    std::fclose(f);
    if (skipped > 0)
        sayOnce(path,
                QStringLiteral("passed over %1 line(s) of %2 MiB or more").arg(skipped).arg(transcriptLineCap >> 20));
    if (cut)
        sayOnce(path, QStringLiteral("read only its first %1 MiB").arg(transcriptFileCap >> 20));
    return {true, cut, skipped};
}

TranscriptRead readTranscript(const QString& path, TranscriptDetail detail)
{
    Builder builder(detail);
    const TranscriptWalk walk
        = walkTranscript(path, detail == TranscriptDetail::pictures ? LineDetail::pictures : LineDetail::content,
                         [&](const TranscriptLine& line) { builder.take(line); });
    if (!walk.ok)
        return {};
    TranscriptRead r = builder.finish();
    r.summary.cut = walk.cut;
    r.skippedLines = walk.skippedLines;
    return r;
}

} // namespace engine

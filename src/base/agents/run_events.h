#pragma once
// A run folder's events.jsonl followed by byte offset: the steps and the tool log of the lines
// read so far are kept, and each update reads only what was appended since. A working run's
// step list and log redraw every second, and their event streams grow to tens of megabytes, so
// reading the whole file on every tick would stall the window.
//
// An unterminated last line waits for its newline while the run works; once the run has ended
// it counts as a line, and then only the file's stamp is looked at: a file that appears, grows
// or is replaced after that is read on as before. A file that shrank, was replaced
// or rewritten (the bytes before the offset differ) is read again from the start. The results
// are exactly what Run::stepsFrom and Run::logFrom give for the complete lines read, including
// their rule that a file that is not valid UTF-8 yields nothing.
//
// GUI thread only.
#include "base/agents/run.h"
#include "base/foundation/line_carry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct stat;

class RunEvents {
public:
    explicit RunEvents(QString dir);

    // Reads what the file gained since the last call, at most budget() bytes of it; true when
    // the steps or the log changed. `finished`: the run has ended, so the file is complete.
    bool update(bool finished);
    // More is there than one update reads: call again soon. A huge stream is taken in several
    // updates so that the event loop runs between them.
    bool behind() const { return behind_; }
    qint64 budget() const { return budget_; }
    void setBudget(qint64 bytes) { budget_ = std::max<qint64>(1, bytes); }
    static constexpr qint64 defaultBudget = 8LL << 20;

    const QStringList& steps() const { return steps_; }
    const QList<Run::LogEntry>& log() const { return invalid_ ? none_ : reader_.entries(); }
    // Grow whenever the steps, or the log, change, so views sharing one follower can tell
    // whether there is anything new for them to draw.
    quint64 stepsVersion() const { return stepsVersion_; }
    quint64 logVersion() const { return logVersion_; }
    // The bytes taken from the file so far, a waiting partial line included.
    qint64 offset() const { return offset_; }
    // How often the file had to be read again from the start.
    int restarts() const { return restarts_; }
    // The run has ended and its file was read to the end: updates only check its stamp.
    bool complete() const { return complete_; }
    const QString& dir() const { return dir_; }

    // The follower of a run folder shared by every view of that run; followers no view holds
    // any more are dropped once many have gathered.
    static std::shared_ptr<RunEvents> of(const QString& dir);
    // A run's steps so far through its shared follower (none without a folder): panels redraw
    // every second, and only what the stream gained since is read.
    static QStringList stepsOf(const Run& run);

private:
    struct Stamp {
        qint64 device = -1, inode = -1, size = -1, mtimeNs = -1;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stamp(const struct stat& st);
    bool reset();
    // Takes the complete lines of `bytes`; the rest waits for its line feed.
    bool take(QByteArrayView bytes);
    bool line(QByteArrayView line);

    QString dir_;
    QString path_;
    Stamp stamp_;
    qint64 offset_ = 0;
    // The partial last line; one longer than lineCap (a stream with no line ends) is dropped,
    // not held in memory.
    static constexpr qsizetype lineCap = 16 << 20;
    foundation::LineCarry carry_{lineCap};
    QByteArray tail_; // the file's last bytes before offset_, to notice a rewrite
    bool invalid_ = false;
    bool behind_ = false;
    qint64 budget_ = defaultBudget;
    bool complete_ = false;
    int restarts_ = 0;
    quint64 stepsVersion_ = 0;
    quint64 logVersion_ = 0;
    // What the update under way changed.
    bool stepsMoved_ = false;
    bool logMoved_ = false;
    QStringList steps_;
    Run::LogReader reader_;
    static inline const QList<Run::LogEntry> none_;
};

#pragma once
// One run folder, agents/<agent>/runs/<id>/, as a value. The engine writes the folder one small
// file per attribute; the store reads the stored fields once per version of the record, and
// every other attribute is an accessor that reads its file afresh on each call (views call them
// while drawing, and the app writes `seen` and `rating` between refreshes). A file that is
// missing or is not valid UTF-8 means "not set".
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct Run {
    // One tool call of a run.
    struct LogEntry {
        QString call;   // the tool's short name and its text arguments
        QString result; // at most 1500 characters, or "(no answer)"
        bool error = false;
        bool operator==(const LogEntry&) const = default;
    };

    QString id;  // the folder's name, "yyyyMMdd-HHmmss" (maybe with "-NN")
    QString dir; // the run folder's absolute path
    // The status of a run still going on.
    static inline const QString working = QStringLiteral("working");

    QString status;   // "working", "done", ...; "died" when its process is gone
    QString question; // input.md
    bool seen = false;
    std::optional<QString> resume;
    std::optional<QString> sessionID;
    std::optional<QString> kind;
    // What the satellite file said when the store read the record: every publish asks it of
    // every unread run, so it is not opened again per question. Empty in a record made by hand,
    // whose satellite() reads the file.
    std::optional<std::optional<QString>> satelliteRead;

    bool operator==(const Run&) const = default;

    // The start time from the first 15 characters of the id, in local time.
    std::optional<QDateTime> date() const;
    // result.md without the call-end mark, blank runs squeezed, trimmed, one newline added.
    std::optional<QString> result() const;
    // The last 600 characters of stderr.txt, trimmed; none when nothing is left.
    std::optional<QString> errorText() const;
    // From meta.json: dollars, seconds, and the sum of the usage token counts.
    std::optional<double> cost() const;
    std::optional<double> seconds() const;
    std::optional<qint64> tokens() const;
    // The model file, else the first line of events.jsonl (only its first 4000 bytes are read).
    std::optional<QString> model() const;
    // One line per assistant event with tool uses, its steps joined by "\n".
    QStringList steps() const;
    QList<LogEntry> log() const;
    // input.png's path when the file exists (the picture is not read).
    std::optional<QString> image() const;
    // The team member that made the run; none for the lead's own.
    std::optional<QString> satellite() const;
    std::optional<QString> rating() const;
    std::optional<QString> watchStatus() const;
    std::optional<QString> heard() const;
    std::optional<QString> mode() const;
    // A pull: kind "pull", "report" or "check".
    bool isReport() const;

    static bool isPullKind(const std::optional<QString>& kind);

    // Every read goes through the bounded stored-file reader: regular files only, opened
    // without blocking, and refused (none) past their kind's size.
    // The shared attribute reader: the one-word file `name` in `dir` as UTF-8, trimmed of white
    // space at both ends; none when it is missing, unreadable, not valid UTF-8 or longer than an
    // attribute can be (an empty file gives the empty text).
    static std::optional<QString> attribute(const QString& dir, const QString& name);
    // The file as UTF-8 text without trimming, read whole up to a record's size; none when
    // missing, unreadable, larger or not UTF-8.
    static std::optional<QString> readText(const QString& path);
    // The start of a text body a view shows (a report, a question), up to the shown size.
    static std::optional<QString> shownText(const QString& path);
    // At most `limit` bytes from the start of a file; with no limit, the whole file up to a
    // record's size. None when it cannot be read.
    static std::optional<QByteArray> readBytes(const QString& path, qint64 limit = -1);

    // The readers behind steps() and log(), over the bytes of an events.jsonl.
    static QStringList stepsFrom(const QByteArray& events);
    static QList<LogEntry> logFrom(const QByteArray& events);
    // The same rules one line at a time (the line without its newline), for readers that
    // follow a growing file: the step a line yields, if any.
    static std::optional<QString> stepOf(QByteArrayView line);
    // Tool calls and their results gathered line by line; a result may come lines after its call.
    class LogReader {
    public:
        // Whether the line added a call or a result.
        bool add(QByteArrayView line);
        // The calls so far, each with its result when one has come.
        const QList<LogEntry>& entries() const { return entries_; }

    private:
        struct Result {
            QString text;
            bool error = false;
        };
        QList<LogEntry> entries_;
        QHash<QString, QList<qsizetype>> calls_; // call id -> its positions in entries_
        QHash<QString, Result> results_;
    };
    // meta.json as an object; none when missing, unreadable or not an object.
    std::optional<QJsonObject> meta() const;
    // meta.json's dollars and token sum, over its parsed object.
    static std::optional<double> costIn(const QJsonObject& meta);
    static std::optional<qint64> tokensIn(const QJsonObject& meta);
    // The rule behind result() over the text of a result.md.
    static QString cleanResult(QString text);
};

size_t qHash(const Run::LogEntry& e, size_t seed = 0);
size_t qHash(const Run& r, size_t seed = 0);

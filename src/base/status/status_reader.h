#pragma once
// Follows one Claude Code session's JSON Lines transcript while it runs, by byte offset: each
// update reads only what the file gained and turns each complete line into changes of the
// session's task list (its task tools, or its todo tool), this turn's steps (one row per other
// tool call, ended by its result) and the user's latest ask.
//
// A line cut by a read waits for its line feed and is taken once, whole; one that outgrows the
// line cap (a huge or binary file) is dropped up to its line feed instead of being held. A file
// shorter than what was read (cut or replaced) is read again from its start. The file is opened
// without blocking and only when it is a regular file, so a named pipe in its place cannot hold
// the caller up.
//
// No lock: one thread at a time.
#include "base/foundation/line_carry.h"
#include "base/status/status_row.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class StatusReader {
public:
    // Transcript lines carry whole tool results and pictures; a line past this is dropped.
    static constexpr qsizetype defaultLineCap = 16 << 20;
    // The most one read takes from the file at a time, so the first read of a long transcript
    // never holds it whole.
    static constexpr qint64 chunkBytes = 1 << 20;

    explicit StatusReader(QString path, qsizetype lineCap = defaultLineCap);

    // Reads what the file gained since the last call and takes each complete line. True when at
    // least one line feed was read (also when it only ended empty lines); false without a file,
    // with nothing new, or with only part of a line.
    bool update();

    // The todo list when there is one, else the created tasks in the order they were created.
    QList<StatusRow> taskRows() const;

    const QString& path() const { return path_; }
    quint64 offset() const { return offset_; }
    // The start of the line not yet ended (empty while an overlong line is skipped).
    const QByteArray& carry() const { return carry_.held(); }
    const QStringList& taskOrder() const { return taskOrder_; }
    const QList<StatusRow>& todos() const { return todos_; }
    const QList<StatusRow>& steps() const { return steps_; }
    // The first 140 characters of the user's latest prompt.
    const QString& ask() const { return ask_; }
    // The newest time stamp of any line read.
    const std::optional<QDateTime>& lastAt() const { return lastAt_; }
    // Every byte taken from the file since the reader was made.
    quint64 bytesRead() const { return bytesRead_; }

    // A step's label from its tool's name and input.
    static QString describe(const QString& name, const QJsonObject& input);

private:
    void take(QByteArrayView line);
    void assistant(const QJsonArray& blocks, const std::optional<QDateTime>& at);
    void user(const QJsonObject& line, const QJsonValue& content, const QJsonArray& blocks,
              const std::optional<QDateTime>& at);
    void updateTask(const QJsonObject& input, const std::optional<QDateTime>& at);
    void writeTodos(const QJsonObject& input, const std::optional<QDateTime>& at);

    QString path_;
    quint64 offset_ = 0;
    foundation::LineCarry carry_;
    QHash<QString, StatusRow> tasks_;
    QStringList taskOrder_;
    QHash<QString, QString> creating_; // task creations awaiting their result: call id → subject
    QList<StatusRow> todos_;
    QList<StatusRow> steps_;
    QString ask_;
    std::optional<QDateTime> lastAt_;
    quint64 bytesRead_ = 0;
};

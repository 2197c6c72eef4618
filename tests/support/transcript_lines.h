/*
 * Builds transcript records as JSON bytes and appends them to a scratch file. The record builders
 * set the fixed fields first, then a time stamp unless it is empty, then any extra fields, and
 * json() ends the record with a line break. call() is the short way to an assistant record with a
 * single toolUse() block.
 */
#pragma once
// Claude Code transcript lines for the live status tests, and a transcript file to append to.
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace lines {

// A time stamp of 2025-06-01 09:30 UTC plus `seconds`, with a fraction as the transcripts write it.
inline QString at(int seconds)
{
    // Whole minutes carry over from the seconds: at(75) gives 09:31:15.250Z. The hour is fixed, so
    // `seconds` must stay within 0 to 1799; 1800 would write minute 60.
    return QStringLiteral("2025-06-01T09:%1:%2.250Z")
        .arg(30 + seconds / 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

// Compact form keeps a record on one line; indented JSON would spread it over several.
inline QByteArray json(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

inline QJsonObject toolUse(const QString& name, const QString& id, const QJsonObject& input = {})
{
    return {{"type", "tool_use"}, {"name", name}, {"id", id}, {"input", input}};
}

inline QByteArray assistant(const QJsonArray& blocks, const QString& stamp, const QJsonObject& extra = {})
{
    QJsonObject o{{"type", "assistant"}, {"message", QJsonObject{{"role", "assistant"}, {"content", blocks}}}};
    if (!stamp.isEmpty())
        o.insert("timestamp", stamp);
    // Goes last, so an extra key replaces a field of the same name whole: an extra "message" drops
    // `blocks`.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return json(o);
}

inline QByteArray call(const QString& name, const QString& id, const QJsonObject& input, const QString& stamp)
{
    return assistant(QJsonArray{toolUse(name, id, input)}, stamp);
}

inline QByteArray result(const QString& id, bool error, const QString& stamp, const QJsonObject& extra = {})
{
    QJsonObject block{{"type", "tool_result"}, {"tool_use_id", id}, {"content", "ok"}};
    // A success has no is_error key at all, rather than a false one.
    if (error)
        block.insert("is_error", true);
    QJsonObject o{{"type", "user"}, {"message", QJsonObject{{"role", "user"}, {"content", QJsonArray{block}}}}};
    if (!stamp.isEmpty())
        o.insert("timestamp", stamp);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return json(o);
}

inline QByteArray prompt(const QJsonValue& content, const QString& stamp, const QJsonObject& extra = {})
{
    QJsonObject o{{"type", "user"}, {"message", QJsonObject{{"role", "user"}, {"content", content}}}};
    if (!stamp.isEmpty())
        o.insert("timestamp", stamp);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return json(o);
}

// A transcript in a scratch folder that the test writes as Claude Code would, by appends.
struct Transcript {
    // Must stay declared before `path`, whose initializer uses it; the folder goes when the struct
    // does.
    QTemporaryDir dir;
    QString path = dir.filePath("session.jsonl");

    void append(const QByteArray& bytes) const
    {
        // Opened anew for each call, so the bytes are written out when `f` closes on return. No
        // line break is added, so a test can append half a record.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void cut(qint64 size) const { ASSERT_TRUE(QFile::resize(path, size)); }
};

} // namespace lines

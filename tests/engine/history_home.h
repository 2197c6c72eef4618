#pragma once
// A data home whose $HOME holds Claude Code's projects folder, for the tests of `history`,
// `session` and the Claude app's records: the fixture transcript in place, and writers of
// transcripts in the shapes Claude Code gives them.
#include "engine_home.h"
#include "support/transcript_lines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace enginetest {

inline const QString shopId = QStringLiteral("5b3f0c1e-7a2d-4c1b-9e8f-0a1b2c3d4e5f");

struct HistoryHome : EngineHome {
    HistoryHome()
    {
        setEnv("CLAUDE_CONFIG_DIR", QString());
        setEnv("XDG_CONFIG_HOME", home() + "/.config");
        place("-home-ann-shop", support::fixture("/transcripts/") + shopId + ".jsonl");
    }
    QString projects() const { return home() + "/.claude/projects"; }
    QString shop() const { return projects() + "/-home-ann-shop/" + shopId + ".jsonl"; }

    void place(const QString& folder, const QString& from)
    {
        QDir().mkpath(projects() + "/" + folder);
        ASSERT_TRUE(QFile::copy(from, projects() + "/" + folder + "/" + QFileInfo(from).fileName()));
    }
    // A transcript of one prompt and one answer, ending at `end`, run in `cwd`.
    QString write(const QString& folder, const QString& id, const QString& cwd, const QString& end,
                  const QString& prompt = QStringLiteral("Hello"))
    {
        const QString line1 = QStringLiteral(R"({"type":"user","isSidechain":false,"cwd":"%1","sessionId":"%2",)"
                                             R"("message":{"role":"user","content":"%3"},"uuid":"u1",)"
                                             R"("timestamp":"2025-09-01T10:00:00.000Z"})")
                                  .arg(cwd, id, prompt);
        const QString line2 = QStringLiteral(R"({"type":"assistant","isSidechain":false,"cwd":"%1","sessionId":"%2",)"
                                             R"("message":{"id":"m1","role":"assistant","content":[{"type":"text",)"
                                             R"("text":"Hi"}],"usage":{"input_tokens":1,"output_tokens":2,)"
                                             R"("cache_creation_input_tokens":0,"cache_read_input_tokens":0}},)"
                                             R"("requestId":"r1","uuid":"u2","timestamp":"%3"})")
                                  .arg(cwd, id, end);
        const QString path = projects() + "/" + folder + "/" + id + ".jsonl";
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(write(path, (line1 + "\n" + line2 + "\n").toUtf8()));
        return path;
    }
    using EngineHome::write;

    // A transcript of the given records at <folder>/<name>.jsonl of the projects folder.
    QString records(const QString& folder, const QString& name, const QList<QByteArray>& lines) const
    {
        const QString path = projects() + "/" + folder + "/" + name + ".jsonl";
        QDir().mkpath(QFileInfo(path).absolutePath());
        QByteArray all;
        for (const QByteArray& l : lines)
            all += l;
        EXPECT_TRUE(write(path, all));
        return path;
    }

    // The answer as a JSON array; standard error is checked empty unless `err` takes it.
    QJsonArray list(const QStringList& args, QByteArray* err = nullptr) const
    {
        const EngineResult r = run(args);
        EXPECT_EQ(r.code, 0) << r.err.constData();
        if (err)
            *err = r.err;
        else
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        const QJsonDocument doc = QJsonDocument::fromJson(r.out);
        EXPECT_TRUE(doc.isArray()) << r.out.left(2000).constData();
        return doc.array();
    }
};

// A record of the main conversation with its ids: a prompt of `text`, or an answer of it.
inline QByteArray promptRecord(const QString& text, const QString& uuid, const QString& parent, int second,
                               const QJsonObject& extra = {})
{
    QJsonObject o{{"uuid", uuid}, {"cwd", "/home/ann/blog"}, {"isSidechain", false}};
    o.insert("parentUuid", parent.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(parent));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return lines::prompt(text, lines::at(second), o);
}

inline QByteArray answerRecord(const QString& text, const QString& uuid, const QString& parent, int second,
                               const QJsonObject& extra = {})
{
    QJsonObject o{{"uuid", uuid}, {"parentUuid", parent}, {"cwd", "/home/ann/blog"}, {"isSidechain", false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return lines::assistant(QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}, lines::at(second), o);
}

// The session of that id in a `history` answer, or an empty object.
inline QJsonObject withId(const QJsonArray& list, const QString& id)
{
    for (const QJsonValue& v : list)
        if (v.toObject().value("id").toString() == id)
            return v.toObject();
    return {};
}

inline QStringList ids(const QJsonArray& list)
{
    QStringList out;
    for (const QJsonValue& v : list)
        out << v.toObject().value("id").toString();
    return out;
}

} // namespace enginetest

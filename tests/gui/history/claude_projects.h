#pragma once
// A `~/.claude/projects` of sessions in the shape Claude Code writes its transcripts (one JSON
// record per line), for the history window over the real engine. Each turn is a prompt, the
// answer around a tool call, and optionally a picture given with the prompt.
#include "support/pictures.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace historytest {

struct Turn {
    QString prompt;
    QString answer;
    std::optional<QColor> picture{}; // a 120 × 80 picture of one colour, given with the prompt
    int tools = 0;
};

// How a transcript stands to the others, as Claude Code writes them: the records of a resume in a
// new file go on from the last one of the file before, a fork repeats another's records, a side
// task's records sit in a folder under the session that handed it over.
struct Lineage {
    QString ids{};    // the session whose record ids the file repeats; its own id when empty
    QString parent{}; // the record the file's first one goes on from
    bool sideTask = false;
    QString folder{}; // under the project's folder
};

class ClaudeProjects {
public:
    explicit ClaudeProjects(const QString& root) : root_(root) { QDir().mkpath(root_ + "/projects"); }

    QString config() const { return root_; }

    // Writes the session; its turns a minute apart from `start`.
    // Writes the session; its turns a minute apart from `start`. Gives the transcript's path.
    QString session(const QString& id, const QString& cwd, const QDateTime& start, const QList<Turn>& turns,
                    const QString& title = {}, const Lineage& lineage = {})
    {
        QString folder = cwd;
        folder.replace('/', '-');
        folder = root_ + "/projects/" + folder + (lineage.folder.isEmpty() ? QString() : "/" + lineage.folder);
        QDir().mkpath(folder);
        QFile f(folder + "/" + id + ".jsonl");
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        const QString ids = lineage.ids.isEmpty() ? id : lineage.ids;
        const bool side = lineage.sideTask;
        QString parent = lineage.parent;
        if (!title.isEmpty())
            line(f, QJsonObject{{"type", "custom-title"}, {"customTitle", title}, {"sessionId", id}});
        int n = 0;
        for (const Turn& t : turns) {
            const QString at = start.addSecs(60 * n).toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
            const QString later = start.addSecs(60 * n + 20).toUTC().toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
            const QString u = QStringLiteral("u-%1-%2").arg(ids).arg(n);
            QJsonValue content = t.prompt;
            if (t.picture) {
                const QByteArray png = support::colourPng(120, 80, *t.picture);
                content
                    = QJsonArray{QJsonObject{{"type", "text"}, {"text", t.prompt}},
                                 QJsonObject{{"type", "image"},
                                             {"source", QJsonObject{{"type", "base64"},
                                                                    {"media_type", "image/png"},
                                                                    {"data", QString::fromLatin1(png.toBase64())}}}}};
            }
            QJsonObject prompt{{"type", "user"},
                               {"isSidechain", side},
                               {"cwd", cwd},
                               {"sessionId", id},
                               {"uuid", u},
                               {"timestamp", at},
                               {"message", QJsonObject{{"role", "user"}, {"content", content}}}};
            if (!parent.isEmpty())
                prompt.insert("parentUuid", parent);
            line(f, prompt);
            const QJsonObject usage{{"input_tokens", 1200},
                                    {"output_tokens", 950},
                                    {"cache_creation_input_tokens", 0},
                                    {"cache_read_input_tokens", 0}};
            auto answer = [&](const QString& suffix, const QJsonArray& blocks, const QJsonObject& use) {
                line(f, QJsonObject{{"type", "assistant"},
                                    {"isSidechain", side},
                                    {"cwd", cwd},
                                    {"sessionId", id},
                                    {"uuid", u + suffix},
                                    {"timestamp", later},
                                    {"requestId", u + suffix + "-r"},
                                    {"message", QJsonObject{{"id", u + suffix + "-m"},
                                                            {"role", "assistant"},
                                                            {"content", blocks},
                                                            {"usage", use}}}});
            };
            if (t.tools > 0) {
                QJsonArray uses, results;
                for (int i = 0; i < t.tools; ++i) {
                    const QString tool = QStringLiteral("tool-%1-%2-%3").arg(id).arg(n).arg(i);
                    uses.append(QJsonObject{{"type", "tool_use"},
                                            {"id", tool},
                                            {"name", "Read"},
                                            {"input", QJsonObject{{"file_path", "/etc/hosts"}}}});
                    results.append(QJsonObject{{"type", "tool_result"}, {"tool_use_id", tool}, {"content", "ok"}});
                }
                answer("-t", uses, usage);
                line(f, QJsonObject{{"type", "user"},
                                    {"isSidechain", side},
                                    {"cwd", cwd},
                                    {"sessionId", id},
                                    {"uuid", u + "-tr"},
                                    {"timestamp", later},
                                    {"message", QJsonObject{{"role", "user"}, {"content", results}}}});
            }
            answer("-a", QJsonArray{QJsonObject{{"type", "text"}, {"text", t.answer}}}, usage);
            parent = u + "-a";
            ++n;
        }
        return f.fileName();
    }
    // The id of the last record of a session written with `turns` turns.
    static QString lastRecord(const QString& ids, qsizetype turns)
    {
        return QStringLiteral("u-%1-%2-a").arg(ids).arg(turns - 1);
    }

private:
    static void line(QFile& f, const QJsonObject& o)
    {
        f.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + "\n");
    }
    QString root_;
};

} // namespace historytest

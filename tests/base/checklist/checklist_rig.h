#pragma once
// A checklist model over the real engine in a scratch data home, with the engine's every
// argument list recorded (a wrapper runs it), and prompts answered from a queue the test fills.
#include "base/checklist/checklist_model.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <deque>

struct ChecklistRig {
    QTemporaryDir dir;
    QString realEngine = support::engineRoot("/bin/zephle");
    std::optional<QString> program;
    std::deque<std::optional<QString>> answers;                         // for ask
    std::deque<std::optional<std::pair<QString, QString>>> pairAnswers; // for ask2
    QStringList asked;                                                  // "title|initial|button"
    QList<std::pair<QString, QString>> alerts;
    std::unique_ptr<ChecklistModel> model;
    int pending = 0; // prompts not answered yet

    explicit ChecklistRig(bool recording = true)
    {
        QDir().mkpath(dataHome());
        program = recording ? script("for a in \"$@\"; do printf '%s\\0' \"$a\"; done >> \"" + logPath().toUtf8()
                                     + "\"\nprintf '\\036' >> \"" + logPath().toUtf8() + "\"\nexec \""
                                     + realEngine.toUtf8() + "\" \"$@\"")
                            : realEngine;
        model = std::make_unique<ChecklistModel>(deps());
    }

    QString dataHome() const { return dir.filePath("home/.zephle"); }
    QString logPath() const { return dir.filePath("argv.log"); }

    ChecklistModel::Deps deps()
    {
        ChecklistModel::Deps d;
        d.engine.engine = [this] { return program; };
        d.engine.environment = [this] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", dir.filePath("home"));
            env.insert("ZEPHLE_HOME", dataHome());
            return env;
        };
        d.engine.log = [](const QString&) {};
        d.prompts.alert = [this](const QString& m, const QString& i) { alerts.append({m, i}); };
        d.prompts.ask = [this](const QString& t, const QString& i, const QString& b, ChecklistPrompts::Text done) {
            asked << t + "|" + i + "|" + b;
            answer(answers, done);
        };
        d.prompts.ask2
            = [this](const QString& t, const ChecklistItem& item, const QString& b, ChecklistPrompts::Texts done) {
                  asked << t + "|" + item.text + "|" + item.about.value_or(QString()) + "|" + b;
                  answer(pairAnswers, done);
              };
        return d;
    }

    // The next queued answer (none once the queue is empty), given on a later turn of the loop
    // as a window's prompt would.
    template <typename Answer, typename Done> void answer(std::deque<Answer>& queue, Done done)
    {
        Answer a{};
        if (!queue.empty()) {
            a = queue.front();
            queue.pop_front();
        }
        ++pending;
        QMetaObject::invokeMethod(
            model.get(),
            [this, done, a] {
                --pending;
                done(a);
            },
            Qt::QueuedConnection);
    }

    // A stand-in engine: a shell script.
    QString script(const QByteArray& body)
    {
        static int count = 0;
        const QString path = dir.filePath(QStringLiteral("engine-%1.sh").arg(++count));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }

    // Every argument list the engine got, in order.
    QList<QStringList> calls() const
    {
        QFile f(logPath());
        QList<QStringList> out;
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& call : f.readAll().split('\036')) {
            if (call.isEmpty())
                continue;
            QStringList args;
            for (const QByteArray& a : call.split('\0'))
                args << QString::fromUtf8(a);
            args.removeLast(); // after the last NUL
            out << args;
        }
        return out;
    }
    // Waits until every run has answered and no prompt is pending.
    bool settle()
    {
        return QTest::qWaitFor([&] { return model->running() == 0 && pending == 0; }, 20000);
    }
    // Lays down a board's store as the engine keeps it.
    void store(const QString& key, const QJsonArray& rows)
    {
        QDir().mkpath(dataHome() + "/checklist");
        QFile f(dataHome() + "/checklist/" + QString::fromLatin1(QUrl::toPercentEncoding(key)) + ".json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        qint64 next = 1;
        for (const QJsonValue& v : rows)
            next = std::max(next, v.toObject().value("id").toInteger() + 1);
        f.write(QJsonDocument(QJsonObject{{"next", next}, {"items", rows}}).toJson());
    }
    static QJsonObject row(qint64 id, const QString& list, const QJsonObject& more = {})
    {
        QJsonObject r{{"id", id},
                      {"text", QStringLiteral("Row %1").arg(id)},
                      {"list", list},
                      {"added", "2026-12-15T09:30:00Z"},
                      {"by", "bram"},
                      {"notes", QJsonArray()},
                      {"words", QJsonArray()}};
        for (auto it = more.begin(); it != more.end(); ++it)
            r.insert(it.key(), it.value());
        return r;
    }
};

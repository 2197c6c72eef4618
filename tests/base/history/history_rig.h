#pragma once
// A history model over a stand-in engine: a shell script answering each subcommand from files
// the test writes. Shared by the model's tests and the tests of the lists built over it.
#include "base/foundation/clock.h"
#include "base/history/history_model.h"
#include "platform/defaults.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace historytest {

// Each subcommand answers with the file of its name ("history", "app-sidebar", …; "session"
// with "turns-" and its first operand's base name), read when it starts and printed after the
// seconds written in "<name>.wait", and "<name>.err" on standard error. Every call appends its
// arguments to "calls" once it has read its answer.
inline const QByteArray engineScript = R"sh(#!/bin/sh
dir=$(dirname "$0")
name="$1"
if [ "$1" = session ]; then name="turns-$(basename "${2:-none}" .jsonl)"; fi
out=$(cat "$dir/$name" 2>/dev/null)
wait=$(cat "$dir/$name.wait" 2>/dev/null)
echo "$*" >> "$dir/calls"
if [ -n "$wait" ]; then sleep "$wait"; fi
if [ -f "$dir/$name.err" ]; then cat "$dir/$name.err" >&2; fi
printf '%s' "$out"
)sh";

inline QByteArray session(const QString& id, const QString& end, const QString& extra = {})
{
    return QStringLiteral(R"({"id": "%1", "path": "/t/%1.jsonl", "project": "/home/ann/%1", "title": "%1",
      "first": "first of %1", "prompts": 1, "images": 0, "requests": 1,
      "tokens": {"in": 1, "out": 1, "cache_write": 0, "cache_read": 0}, "end": "%2"%3})")
        .arg(id, end, extra)
        .toUtf8();
}

inline QByteArray list(std::initializer_list<QByteArray> items)
{
    QByteArray out = "[";
    for (const QByteArray& i : items)
        out += (out.size() > 1 ? "," : "") + i;
    return out + "]";
}

inline QByteArray turn(const QString& prompt, const QString& answer = {})
{
    return QStringLiteral(R"({"prompt": "%1", "answer": "%2", "images": [], "tools": 0, "out": 0, "in": 0,
      "at": "2025-09-17T10:00:00.000Z"})")
        .arg(prompt, answer)
        .toUtf8();
}

struct HistoryModelRig {
    QTemporaryDir dir;
    foundation::ManualClock clock{1'758'121'200'000}; // 2025-09-17 15:00 UTC
    platform::Defaults defaults{QStringLiteral("test"), dir.filePath("defaults.json")};
    std::optional<QString> program = dir.filePath("engine/zephle");
    QStringList log;
    std::unique_ptr<HistoryModel> model;

    HistoryModelRig()
    {
        QDir().mkpath(dir.filePath("engine"));
        QDir().mkpath(dir.filePath("home"));
        file("engine/zephle", engineScript);
        QFile::setPermissions(dir.filePath("engine/zephle"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        answer("app-sidebar", "{}");
        answer("app-accounts", R"({"other": 0})");
        answer("history", "[]");
    }
    void make() { model = std::make_unique<HistoryModel>(deps()); }
    HistoryModel& m()
    {
        if (!model)
            make();
        return *model;
    }
    HistoryModel::Deps deps()
    {
        HistoryModel::Deps d;
        d.engine = [this] { return program; };
        d.environment = [] { return QProcessEnvironment::systemEnvironment(); };
        d.dataFile = [this](const QString& name) { return dir.filePath("home/" + name); };
        d.defaults = &defaults;
        d.clock = &clock;
        d.log = [this](const QString& line) { log << line; };
        return d;
    }
    void file(const QString& rel, const QByteArray& data) { support::writeFile(dir.filePath(rel), data); }
    QByteArray read(const QString& rel) const
    {
        QFile f(dir.filePath(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void answer(const QString& name, const QByteArray& data) { file("engine/" + name, data); }
    void slow(const QString& name, double seconds) { file("engine/" + name + ".wait", QByteArray::number(seconds)); }
    QStringList calls() const { return QString::fromUtf8(read("engine/calls")).split('\n', Qt::SkipEmptyParts); }

    // Loads and waits until the history answer has been applied (or dropped).
    void load()
    {
        m().load();
        EXPECT_TRUE(m().loading());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !m().loading(); }, 20000));
    }
    // Waits for the turns of the selected session.
    void waitTurns(qsizetype n)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return m().turns().size() == n; }, 20000)) << m().turns().size();
    }
    // Lets every engine answer still on its way arrive.
    void settle(int ms = 300) { QTest::qWait(ms); }
};

} // namespace historytest

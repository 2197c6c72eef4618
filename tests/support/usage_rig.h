#pragma once
// The usage and activity models over a stand-in engine (the models' and the window's tests): a shell script that answers each
// subcommand with the file of its name and operand ("usage-7", "stats-all", "limits"), after
// the seconds in "<name>.wait", with the exit status in "<name>.status"; every call is appended
// to "calls" as it starts.
#include "base/usage/usage_deps.h"
#include "platform/defaults.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace usagetest {

inline const QByteArray usageEngineScript = R"sh(#!/bin/sh
dir=$(dirname "$0")
name="$1"
if [ -n "$2" ]; then name="$1-$2"; fi
echo "$*" >> "$dir/calls"
wait=$(cat "$dir/$name.wait" 2>/dev/null)
if [ -n "$wait" ]; then sleep "$wait"; fi
cat "$dir/$name" 2>/dev/null
exit $(cat "$dir/$name.status" 2>/dev/null || echo 0)
)sh";

struct UsageRig {
    QTemporaryDir dir;
    platform::Defaults defaults{QStringLiteral("test"), dir.filePath("defaults.json")};
    std::optional<QString> program = dir.filePath("engine/zephle");
    QStringList log;

    UsageRig()
    {
        file("engine/zephle", usageEngineScript);
        QFile::setPermissions(dir.filePath("engine/zephle"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    UsageDeps deps()
    {
        UsageDeps d;
        d.engine = [this] { return program; };
        d.environment = [] { return QProcessEnvironment::systemEnvironment(); };
        d.dataFile = [this](const QString& name) { return dir.filePath("home/" + name); };
        d.defaults = &defaults;
        d.log = [this](const QString& line) { log << line; };
        return d;
    }
    void file(const QString& rel, const QByteArray& data) { support::writeFile(dir.filePath(rel), data); }
    void answer(const QString& name, const QByteArray& data, int status = 0)
    {
        file("engine/" + name, data);
        file("engine/" + name + ".status", QByteArray::number(status));
    }
    void slow(const QString& name, double seconds) { file("engine/" + name + ".wait", QByteArray::number(seconds)); }
    QStringList calls() const
    {
        return QString::fromUtf8(support::readAll(dir.filePath("engine/calls"))).split('\n', Qt::SkipEmptyParts);
    }
};

// A usage report with the given total input and period; everything else empty or absent.
inline QByteArray usageReportJson(qint64 input, const QString& period = QStringLiteral("7"), const QString& extra = {})
{
    return QStringLiteral(R"({"days": 7, "from": "2026-12-10", "period": "%2",
        "total": {"input": %1, "output": 0, "cache_write": 0, "cache_read": 0},
        "by_day": {}, "by_source": {}, "by_model": {}, "by_project": {}, "ties_out": true%3})")
        .arg(input)
        .arg(period, extra)
        .toUtf8();
}

inline QByteArray activityReportJson(const QString& period, qint64 sessions, const QString& extra = {})
{
    return QStringLiteral(R"({"period": "%1", "sessions": %2, "messages": 0, "active_days": 0,
        "tokens_once": 0, "tokens_claude": 0, "saved_tokens": 0, "models": {}, "days": {}, "ties_out": true%3})")
        .arg(period)
        .arg(sessions)
        .arg(extra)
        .toUtf8();
}

} // namespace usagetest

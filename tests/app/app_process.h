#pragma once
// Runs the real app binary in a throwaway home and runtime folder, and reads what it printed
// and logged.
#include "support/test_paths.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <memory>
#include <optional>

struct AppSandbox {
    QTemporaryDir dir;

    AppSandbox()
    {
        QDir().mkpath(home());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString home() const { return dir.path() + "/home"; }
    QString runtime() const { return dir.path() + "/run"; }
    QString logPath() const { return dir.path() + "/app.log"; }

    static QString binary() { return support::bundle("/bin/zephle"); }
    // The identifier the built bundle carries, which names the reopen socket.
    static QString bundleId()
    {
        QFile f(support::bundle("/Resources/Info.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value("CFBundleIdentifier").toString();
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* v :
             {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "ZEPHLE_FLAVOR", "ZEPHLE_ROOT"})
            e.remove(v);
        e.insert("HOME", home());
        e.insert("XDG_RUNTIME_DIR", runtime());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        e.insert("ZEPHLE_LOG", logPath());
        return e;
    }

    QByteArray log() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<QProcess> start(const QStringList& args, const std::optional<QProcessEnvironment>& with = {}) const
    {
        return startProgram(binary(), args, with);
    }
    // Another program in the sandbox, as `zephle` in front of the app.
    std::unique_ptr<QProcess> startProgram(const QString& program, const QStringList& args,
                                           const std::optional<QProcessEnvironment>& with = {}) const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(with.value_or(env()));
        p->start(program, args);
        p->waitForStarted(10000);
        return p;
    }

    struct Ended {
        int status = -100; // -100: did not end in time, -102: crashed
        QByteArray out;
        QByteArray err;
    };
    // Runs to its end.
    Ended run(const QStringList& args, int limitMs = 30000, const std::optional<QProcessEnvironment>& with = {}) const
    {
        return runProgram(binary(), args, limitMs, with);
    }
    Ended runProgram(const QString& program, const QStringList& args, int limitMs = 30000,
                     const std::optional<QProcessEnvironment>& with = {}) const
    {
        auto p = startProgram(program, args, with);
        Ended e;
        if (!p->waitForFinished(limitMs)) {
            p->kill();
            p->waitForFinished(5000);
            return e;
        }
        e.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -102;
        e.out = p->readAllStandardOutput();
        e.err = p->readAllStandardError();
        return e;
    }

    // A mission in the sandbox's data home: its folder's name, its record and persona.
    bool addMission(const QString& folder, const QByteArray& record, const QByteArray& persona) const
    {
        const QString at = home() + "/.zephle/agents/" + folder;
        QDir().mkpath(at);
        QFile f(at + "/mission.json"), p(at + "/persona.md");
        return f.open(QIODevice::WriteOnly) && f.write(record) == record.size() && p.open(QIODevice::WriteOnly)
               && p.write(persona) == persona.size();
    }

    // Runs to its end over a simulated desktop from `scene`, written into the sandbox so its
    // record stays there.
    Ended runOn(const QByteArray& scene, const QStringList& args, int limitMs = 30000) const
    {
        const QString path = dir.path() + "/scene.json";
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(scene) != scene.size())
            return {};
        f.close();
        QProcessEnvironment e = env();
        e.insert("ZEPHLE_DESKTOP", "sim:" + path);
        return run(args, limitMs, e);
    }

    // The effects a simulated desktop recorded in its record file, one JSON object a line.
    static QList<QJsonObject> effects(const QString& path)
    {
        QList<QJsonObject> out;
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    out << QJsonDocument::fromJson(line).object();
        return out;
    }

    // Waits until the log holds `text` at least `times` times; false when it does not in time.
    bool waitForLog(const QByteArray& text, qsizetype times = 1, int limitMs = 20000) const
    {
        QElapsedTimer t;
        t.start();
        while (log().count(text) < times) {
            if (t.elapsed() > limitMs)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    // Stops a running copy with SIGTERM and returns its status.
    static int stop(QProcess& p)
    {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        if (!p.waitForFinished(10000)) {
            p.kill();
            return -101;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -102;
    }
};

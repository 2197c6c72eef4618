#pragma once
// A scratch snippet library for the store's tests: a built-in folder, a user root, settings of
// its own, a manual clock and the log lines the store wrote.
#include "base/foundation/clock.h"
#include "base/snippets/lens_store.h"
#include "platform/defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

struct LensLibrary {
    QTemporaryDir dir;
    QString builtIn = dir.path() + "/bundle/lenses";
    QString root = dir.path() + "/home/lenses";
    std::unique_ptr<platform::Defaults> defaults
        = std::make_unique<platform::Defaults>("test", dir.path() + "/defaults.json");
    foundation::ManualClock clock;
    QStringList logged;

    LensStore store()
    {
        LensStore::Env env;
        env.userRoot = root;
        env.defaults = defaults.get();
        env.clock = &clock;
        env.log = [this](const QString& line) { logged.append(line); };
        return LensStore(builtIn, env);
    }

    // Writes `bytes` at `path` (relative to the scratch folder, or absolute), folders made.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        f.write(bytes);
    }
    void mine(const QString& file, const QByteArray& bytes = "# x\n\nbody\n") { write(root + u'/' + file, bytes); }
    void inSet(const QString& set, const QString& file, const QByteArray& bytes = "# x\n\nbody\n")
    {
        write(root + u'/' + set + u'/' + file, bytes);
    }
    void shipped(const QString& file, const QByteArray& bytes = "# x\n\nbody\n")
    {
        write(builtIn + u'/' + file, bytes);
    }

    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool exists(const QString& path) { return QFileInfo::exists(path); }
};

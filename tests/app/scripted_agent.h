#pragma once
// The real engine in a sandbox runs the scripted agent of tests/fixtures/fake_claude as `claude`,
// over a simulated desktop of the test's scene.
#include "app/app_process.h"

// `script` answers a new session; `resumed`, when given, a session that is followed up.
inline QProcessEnvironment withScriptedAgent(const AppSandbox& box, const QString& script, const QString& resumed = {})
{
    QDir().mkpath(box.home() + "/.local/bin");
    const QString claude = box.home() + "/.local/bin/claude";
    QFile::remove(claude);
    QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
    QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = box.env();
    env.remove("CLAUDE_CONFIG_DIR");
    env.insert("FAKE_CLAUDE_SCRIPT", support::fixture("/fake_claude/scripts/") + script);
    if (!resumed.isEmpty())
        env.insert("FAKE_CLAUDE_RESUMED_SCRIPT", support::fixture("/fake_claude/scripts/") + resumed);
    return env;
}

// The scene written into the sandbox, for ZEPHLE_DESKTOP=sim:<path>.
inline QString sceneFile(const AppSandbox& box, const QByteArray& scene)
{
    const QString path = box.dir.path() + "/scene.json";
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(scene);
    return path;
}

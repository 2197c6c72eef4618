/*
 * Works out the folder paths as plain strings, either from environment variables or under one
 * given root; nothing here creates or checks a folder.
 */
#include "platform/folders.h"

#include <QDir>

namespace platform {

namespace {
QString xdg(const QProcessEnvironment& env, const char* var, const QString& fallback)
{
    const QString v = env.value(QLatin1String(var));
    // The base-directory rules ignore relative values.
    return (!v.isEmpty() && QDir::isAbsolutePath(v)) ? QDir::cleanPath(v) : fallback;
}
} // namespace

Folders Folders::fromEnvironment(const QProcessEnvironment& env)
{
    Folders f;
    QString home = env.value("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    // Drops a trailing slash, so "/home/u/" becomes "/home/u" and the fallbacks appended below get
    // no double slash.
    f.home = QDir::cleanPath(home);
    // Comes from the running process, not from `env`, so a custom environment does not move it.
    f.temp = QDir::tempPath();
    f.dataRoot = xdg(env, "XDG_DATA_HOME", f.home + "/.local/share");
    f.stateRoot = xdg(env, "XDG_STATE_HOME", f.home + "/.local/state");
    f.configRoot = xdg(env, "XDG_CONFIG_HOME", f.home + "/.config");
    f.systemConfig = "/etc";
    f.applications = "/opt";
    return f;
}

Folders Folders::under(const QString& root)
{
    Folders f;
    f.home = root + "/home";
    f.temp = root + "/tmp";
    f.dataRoot = f.home + "/.local/share";
    f.stateRoot = f.home + "/.local/state";
    f.configRoot = f.home + "/.config";
    f.systemConfig = root + "/etc";
    f.applications = root + "/opt";
    return f;
}

} // namespace platform

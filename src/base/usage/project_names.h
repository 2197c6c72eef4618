#pragma once
// The names the usage window gives the report's project and source keys. A project key is
// Claude Code's name of the project's folder (the path with every character but ASCII letters
// and digits written as "-"); a key holding "-agents-" is one of our agents' folders, named by
// the application and the agent. The user's home part reads "~/": the key of the real home
// folder followed by "-" ("-home-ann-" on Linux, "-Users-ann-" on a Mac), so the rule holds on
// either system. A worktree reads "(worktree <name>)" and the repos folder drops its prefix.
#include <QString>

namespace ProjectNames {

// With the application's shown name and the user's home folder passed in.
QString project(const QString& key, const QString& appName, const QString& homeFolder);
QString source(const QString& key, const QString& appName);
// The same with AppName::shown() and this user's home folder.
QString project(const QString& key);
QString source(const QString& key);

// Claude Code's key of a folder path.
QString folderKey(const QString& path);

} // namespace ProjectNames

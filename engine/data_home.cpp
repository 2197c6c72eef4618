/*
 * Turns the environment and the program's own location into the absolute paths the engine works
 * from, finds an agent's folder under them, and checks the form of agent names and run ids.
 */
#include "data_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace engine {

DataHome DataHome::fromEnvironment(const QProcessEnvironment& env)
{
    DataHome d;
    d.userHome = env.value(QStringLiteral("HOME"), QDir::homePath());
    QString home = env.value(QStringLiteral("ZEPHLE_HOME"));
    if (home.isEmpty())
        home = d.userHome + "/.zephle";
    // A relative ZEPHLE_HOME is taken from the current directory; files.cpp compares paths with
    // this one by prefix, so it must stay absolute and cleaned.
    d.home = QDir::cleanPath(QFileInfo(home).absoluteFilePath());
    d.engineRoot = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    return d;
}

std::optional<QString> DataHome::agentDir(const QString& agent) const
{
    // Order matters: a persona.md in the data home overrides the engine root's agent of the same
    // name.
    for (const QString& dir : {agentHome(agent), engineRoot + "/agents/" + agent}) {
        if (QFileInfo(dir + "/persona.md").isFile())
            return dir;
    }
    return std::nullopt;
}

QString DataHome::relative(const QString& path) const { return QDir(home).relativeFilePath(path); }

bool validAgentName(const QString& name)
{
    // The leading dot test also rules out "." and "..".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.size() > 255)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

bool validRunId(const QString& id)
{
    // Only the shape is checked, not the calendar: 20240230-996199 passes.
    static const QRegularExpression re(QStringLiteral("^[0-9]{8}-[0-9]{6}(-[0-9]{2})?$"));
    return re.match(id).hasMatch();
}

} // namespace engine

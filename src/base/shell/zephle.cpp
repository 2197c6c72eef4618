/*
 * Works out where the data home, the engine's root and its program lie, and builds the environment
 * an engine launch receives. The functions that take their inputs as parameters hold the rules;
 * the short ones near the end feed them the running process's environment and desktop. The homes
 * and the search path are kept from their first use, while the root is worked out anew on each
 * call, and cli() and program() follow it.
 */
#include "base/shell/zephle.h"

#include "base/shell/flavor.h"
#include "platform/desktop.h"

#include <QFileInfo>

namespace Zephle {

QString homeFor(const Flavor& flavor, const platform::Folders& folders)
{
    if (flavor == Flavor::mossby)
        return folders.applicationSupport() + "/Mossby";
    return oldHomeFor(folders);
}

QString oldHomeFor(const platform::Folders& folders) { return folders.home + "/.zephle"; }

QString pathFor(const QString& userHome)
{
    return userHome + "/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
}

std::optional<QString> rootFrom(const QProcessEnvironment& env, const platform::Bundle& bundle)
{
    const QString fromEnv = env.value(QStringLiteral("ZEPHLE_ROOT"));
    // A variable that is set but empty counts as unset, and the bundle is asked next.
    if (!fromEnv.isEmpty())
        return fromEnv;
    // The older key is consulted only when the newer one is absent, not when it has another type.
    auto key = bundle.value(QStringLiteral("CorvaneRootPath"));
    if (!key)
        key = bundle.value(QStringLiteral("ZephleRootPath"));
    // A value of another type names no root, just as an absent one does.
    if (!key || !key->isString())
        return std::nullopt;
    const QString value = key->toString();
    if (value != QLatin1String("@bundle"))
        return value;
    if (!bundle.resourcesPath)
        return value;
    // The mossby folder wins when both are present; the zephle path below is returned without
    // looking whether it exists.
    const QString mossby = *bundle.resourcesPath + "/mossby";
    if (QFileInfo::exists(mossby))
        return mossby;
    return *bundle.resourcesPath + "/zephle";
}

QString cliFor(const std::optional<QString>& root)
{
    if (root && QFileInfo::exists(*root + "/bin/mossby"))
        return QStringLiteral("bin/mossby");
    return QStringLiteral("bin/zephle");
}

QString searchPathWith(const QString& path, const QString& inherited)
{
    // The fixed folders come first, so nothing the session adds can stand in for a tool found
    // there; a relative entry would search the current folder, and is left out.
    QStringList dirs = path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // With path "/usr/bin:/bin" and inherited "/bin:tools:/opt/x" the result is
    // "/usr/bin:/bin:/opt/x": /bin is already there and tools is relative. Repeats within the
    // inherited list drop out too, since dirs grows as it is checked.
    for (const QString& d : inherited.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (d.startsWith(QLatin1Char('/')) && !dirs.contains(d))
            dirs << d;
    return dirs.join(QLatin1Char(':'));
}

QProcessEnvironment engineEnvFrom(const QProcessEnvironment& env, const QString& path, const QString& home)
{
    QProcessEnvironment out = env;
    out.insert(QStringLiteral("PATH"), searchPathWith(path, env.value(QStringLiteral("PATH"))));
    out.insert(QStringLiteral("ZEPHLE_HOME"), home);
    return out;
}

QString readIn(const QString& home, const QString& oldHome, const QString& name)
{
    const QString a = home + "/" + name;
    if (QFileInfo::exists(a))
        return a;
    const QString b = oldHome + "/" + name;
    if (QFileInfo::exists(b))
        return b;
    // When neither home has the entry, the answer is the current home, so a caller that goes on to
    // create the file does so there.
    return a;
}

QString home()
{
    static const QString h = homeFor(Flavor::current(), platform::Desktop::current().folders());
    return h;
}

QString oldHome()
{
    static const QString h = oldHomeFor(platform::Desktop::current().folders());
    return h;
}

QString path()
{
    static const QString p = pathFor(platform::Desktop::current().folders().home);
    return p;
}

std::optional<QString> root()
{
    return rootFrom(QProcessEnvironment::systemEnvironment(), platform::Desktop::current().bundle());
}

QString cli() { return cliFor(root()); }

std::optional<QString> program()
{
    // The root is taken once and used for both halves; calling cli() here would look it up a
    // second time and could join parts of two different roots.
    const auto at = root();
    if (!at)
        return std::nullopt;
    return *at + QLatin1Char('/') + cliFor(at);
}

QProcessEnvironment engineEnv() { return engineEnvFrom(QProcessEnvironment::systemEnvironment(), path(), home()); }

QString read(const QString& name) { return readIn(home(), oldHome(), name); }

} // namespace Zephle

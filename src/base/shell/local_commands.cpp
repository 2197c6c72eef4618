#include "base/shell/local_commands.h"

#include "platform/bundle.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace LocalCommands {

QString instanceId(const platform::Bundle& bundle)
{
    if (bundle.identifier && !bundle.identifier->isEmpty())
        return *bundle.identifier;
    const QString exe = QFileInfo(bundle.executablePath).fileName();
    return exe.isEmpty() ? QStringLiteral("zephle") : exe;
}

QString socketPath(const QString& bundleId)
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QLatin1Char('/') + bundleId;
}

QString shellCommand(const QString& bundleId, const QByteArray& line)
{
    // Quoted for the shell: a runtime folder may hold spaces, never a quote of its own.
    QString path = socketPath(bundleId);
    path.replace(QLatin1String("'"), QLatin1String("'\\''"));
    // Perl is on every Debian system (perl-base is essential); netcat is not.
    return QStringLiteral("perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Peer => $ARGV[0])->print(\"%1\\n\")' '%2'")
        .arg(QString::fromLatin1(line), path);
}

} // namespace LocalCommands

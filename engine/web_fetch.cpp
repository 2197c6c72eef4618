/*
 * Fetches an https address by running curl as a child process and collecting its output in memory.
 * The address and curl's presence are checked first, then a loop drains both pipes until curl
 * exits or passes a limit. Each failure fills `error`, which must not be null, and returns none; a
 * body is returned only after exit status 0.
 */
#include "web_fetch.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace engine {

namespace {
constexpr int kTimeLimitS = 20;
constexpr qsizetype kMaxBody = 4 * 1024 * 1024;
} // namespace

std::optional<QByteArray> fetchUrl(const QUrl& url, QString* error)
{
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        *error = QStringLiteral("not an https address");
        return std::nullopt;
    }
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString curl = QStandardPaths::findExecutable(
        QStringLiteral("curl"), env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts));
    if (curl.isEmpty()) {
        *error = QStringLiteral("curl is not installed");
        return std::nullopt;
    }
    QProcess p;
    p.setProgram(curl);
    // --fail turns an HTTP error status into a non-zero exit, so an error page is not taken for
    // the body. --proto-redir holds redirects to https as well, which the scheme check above
    // cannot see.
    p.setArguments({QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail"),
                    QStringLiteral("--location"), QStringLiteral("--proto"), QStringLiteral("=https"),
                    QStringLiteral("--proto-redir"), QStringLiteral("=https"), QStringLiteral("--max-time"),
                    QString::number(kTimeLimitS), QStringLiteral("--max-filesize"), QString::number(kMaxBody),
                    QStringLiteral("--user-agent"), QStringLiteral("zephle-engine/1"),
                    QString::fromLatin1(url.toEncoded())});
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(5000)) {
        *error = QStringLiteral("curl could not be started");
        return std::nullopt;
    }
    QByteArray body, err;
    QElapsedTimer clock;
    clock.start();
    // Both pipes drained while it runs; a curl that outlives its own limit is ended.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        body += p.readAllStandardOutput();
        err += p.readAllStandardError().left(2000);
        // curl has its own limits; these back them up. The clock allows 20 + 5 = 25 seconds, so
        // curl's own time-out normally comes first and its message is the one reported.
        if (body.size() > kMaxBody || clock.elapsed() > (kTimeLimitS + 5) * 1000) {
            p.kill();
            p.waitForFinished(2000);
            *error = body.size() > kMaxBody ? QStringLiteral("the answer is too big")
                                            : QStringLiteral("no answer in time");
            return std::nullopt;
        }
    }
    // A curl that ended before the loop's first test has its output read only here.
    body += p.readAllStandardOutput();
    err += p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // curl's message is folded to one line of at most 200 characters.
        const QString why = QString::fromUtf8(err).simplified().left(200);
        *error = why.isEmpty() ? QStringLiteral("the fetch failed (curl status %1)").arg(p.exitCode()) : why;
        return std::nullopt;
    }
    return body;
}

} // namespace engine

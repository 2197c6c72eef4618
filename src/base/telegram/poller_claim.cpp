/*
 * Keeps a small JSON file per bot that records which process is polling it. Writing stores the
 * pid, the application's name and, when the process table gives one, the process's identity.
 * Reading trusts none of it alone: the recorded pid is probed again and its identity compared
 * before another copy is reported. Removal looks at the file first, so that one process does not
 * delete the claim of another.
 */
#include "base/telegram/poller_claim.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"
#include "platform/processes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

struct PollerClaimRecord {
    qint64 pid = 0;
    QString app;
    std::optional<qint64> identity;
};

std::optional<PollerClaimRecord> readPollerClaim(const QString& path)
{
    const auto bytes = foundation::readFile(path, foundation::stored::wordLimit);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue pid = object.value("pid");
    if (!pid.isDouble())
        return std::nullopt;
    PollerClaimRecord record;
    // A whole number is taken as it is; a fractional one such as 12.7 falls back to the double and
    // is cut to 12. An object with no numeric pid was already refused above.
    record.pid = qint32(pid.toInteger(pid.toDouble()));
    record.app = object.value("app").toString();
    record.identity = foundation::integerValue(object.value("identity"));
    return record;
}

} // namespace

PollerClaim::PollerClaim(QString path, const platform::Processes& processes, qint64 ownPid)
    : path_(std::move(path)), processes_(processes), ownPid_(ownPid)
{
}

std::optional<QString> PollerClaim::pathFor(const QString& home, const QString& token)
{
    // A token "123:abc" gives "telegram-poller-123.json", so a second token of the same bot leads
    // to the same claim. An empty token, or one of colons alone, has no piece left.
    const QStringList pieces = token.split(':', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return QDir(home).filePath("telegram-poller-" + pieces.first() + ".json");
}

void PollerClaim::claim(const QString& appName) const
{
    QJsonObject object{{"pid", ownPid_}, {"app", appName}};
    // The identity is left out when the probe fails or reports zero; other() then has only the pid
    // to go by.
    if (const auto me = processes_.probe(ownPid_); me && me->identity)
        object.insert("identity", qint64(me->identity));
    foundation::writeFileAtomically(path_, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QString> PollerClaim::other() const
{
    const auto record = readPollerClaim(path_);
    // Zero and negative numbers name no single process, so they are dropped before the probe.
    if (!record || record->pid == ownPid_ || record->pid <= 0)
        return std::nullopt;
    const auto live = processes_.probe(record->pid);
    if (!live)
        return std::nullopt;
    // The id now names a process that started after the claim was written.
    if (record->identity && live->identity && quint64(*record->identity) != live->identity)
        return std::nullopt;
    return record->app.isEmpty() ? QStringLiteral("Another copy") : record->app;
}

void PollerClaim::release() const
{
    // Read again at this moment, because another copy may have overwritten the claim since this
    // process wrote it.
    const auto record = readPollerClaim(path_);
    if (record && record->pid == ownPid_)
        QFile::remove(path_);
}

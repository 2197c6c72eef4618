/*
 * Feeds everything a report depends on into one SHA-256 hash and lets its hex digest decide
 * whether figures stored earlier still hold. The constructor hashes the program file and the home
 * path first, further parts follow in the caller's order, and stamp() closes the hash. Both kept()
 * and keep() go through stamp(), so every dependency has to be named before either is called.
 */
#include "kept_report.h"

#include "files.h"
#include "session_index.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimeZone>

namespace engine {

KeptReport::KeptReport(const DataHome& home, const QString& name)
    : path_(home.home + QStringLiteral("/cache/") + name + QStringLiteral(".json"))
{
    // A new build of the engine may count otherwise.
    restsOnFile(QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                             : QStringLiteral("/proc/self/exe"));
    restsOn(home.home.toUtf8());
}

void KeptReport::restsOn(QByteArrayView part)
{
    // The length goes in ahead of the bytes, so "ab" then "c" and "a" then "bc" give different
    // stamps.
    const qint64 size = part.size();
    hash_.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
    hash_.addData(part);
}

void KeptReport::restsOnFile(const QString& path)
{
    const std::optional<FileKey> key = FileKey::of(path);
    // A file without a key counts as -1 and -1, so its later appearance changes the stamp.
    const qint64 k[2] = {key ? key->size : -1, key ? key->mtimeNs : -1};
    restsOn(path.toUtf8());
    hash_.addData(QByteArrayView(reinterpret_cast<const char*>(k), sizeof k));
}

void KeptReport::restsOnPeriod(const QString& period, const QDate& today, qint64 startMs, qint64 endMs)
{
    const qint64 bounds[2] = {startMs, endMs};
    restsOn((period + u' ' + today.toString(Qt::ISODate) + u' ' + QTimeZone::systemTimeZoneId()).toUtf8());
    restsOn(QByteArrayView(reinterpret_cast<const char*>(bounds), sizeof bounds));
}

QByteArray KeptReport::stamp()
{
    if (stamp_.isEmpty())
        stamp_ = hash_.result().toHex();
    return stamp_;
}

std::optional<QJsonObject> KeptReport::kept(qint64 now)
{
    const auto bytes = readBytes(path_);
    const QJsonObject o = bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject();
    // A file that cannot be read or parsed gives an empty object, which fails on the stamp just as
    // outdated figures do. An `until` equal to `now` has already run out.
    if (o.value(QLatin1String("stamp")).toString().toLatin1() != stamp() || !o.value(QLatin1String("until")).isDouble()
        || o.value(QLatin1String("until")).toInteger() <= now || !o.value(QLatin1String("count")).isObject())
        return std::nullopt;
    return o.value(QLatin1String("count")).toObject();
}

void KeptReport::keep(const QJsonObject& count, qint64 until)
{
    const QJsonObject kept{{QStringLiteral("stamp"), QString::fromLatin1(stamp())},
                           {QStringLiteral("until"), until},
                           {QStringLiteral("count"), count}};
    if (QDir().mkpath(QFileInfo(path_).absolutePath()))
        writeCacheAtomic(path_, QJsonDocument(kept).toJson(QJsonDocument::Compact));
}

} // namespace engine

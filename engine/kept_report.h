#pragma once
// A report's counted figures kept in the data home's cache with the stamp of everything they
// rest on and the moment they stop holding by themselves: the usage window asks for its report
// every minute and the activity view at each opening, so a report asked for again with nothing
// changed reads neither a transcript nor the usage index, and costs what looking at the files
// costs. Every stamp begins with this engine program and the data home, so another build or
// another home counts again.
#include "data_home.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDate>
#include <QJsonObject>

#include <optional>

namespace engine {

class KeptReport {
public:
    // Kept in <data home>/cache/<name>.json.
    KeptReport(const DataHome& home, const QString& name);

    // What the figures rest on: a value, or a file's place, size and modification time (or
    // that it is missing).
    void restsOn(QByteArrayView part);
    void restsOnFile(const QString& path);
    // The period's name, today and the period's bounds (ms since 1970) in this time zone: a
    // new day, another zone or a change of its rules counts again.
    void restsOnPeriod(const QString& period, const QDate& today, qint64 startMs, qint64 endMs);
    // The stamp of all that, once everything it rests on has been named.
    QByteArray stamp();

    // The kept figures when their stamp is this one and `now` is before their end.
    std::optional<QJsonObject> kept(qint64 now);
    // Keeps the figures until `until` (ms since 1970) at the latest. Only a help for the next
    // report: figures that could not be kept are counted again.
    void keep(const QJsonObject& count, qint64 until);

private:
    QString path_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QByteArray stamp_;
};

} // namespace engine

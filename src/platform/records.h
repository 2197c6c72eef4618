#pragma once
// A private cloud record store per container: the account's status, a zone, and records of
// string fields saved whole. Completions run once on the GUI thread.
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

struct RecordReply {
    bool ok = false;
    QString error;             // the localized description when not ok
    std::optional<int> status; // accountStatus: 0 could not determine, 1 available, 2 restricted, 3 none
    bool operator==(const RecordReply&) const = default;
};

class RecordStore {
public:
    virtual ~RecordStore() = default;
    virtual void accountStatus(const QString& container, std::function<void(RecordReply)> done) = 0;
    virtual void saveZone(const QString& container, const QString& zone, std::function<void(RecordReply)> done) = 0;
    virtual void saveRecord(const QString& container, const QString& zone, const QString& type, const QString& name,
                            const QMap<QString, QString>& fields, std::function<void(RecordReply)> done)
        = 0;
};

} // namespace platform

#pragma once
// What Linux does not have: location, the calendar's store, scripting of other applications'
// documents and a private cloud record store. Each answers through the platform's own "not
// available" path and says so once.
#include "platform/geo.h"
#include "platform/pim.h"
#include "platform/records.h"

#include <atomic>

namespace platform::lnx {

class NoGeo final : public Geo {
    Q_OBJECT
public:
    int status() const override;
    void requestWhenInUse() override;
    void requestLocation(double accuracy, std::function<void(std::optional<GeoFix>, QString)> done) override;
    void reverseGeocode(double latitude, double longitude, std::function<void(std::optional<Placemark>)> done) override;

private:
    mutable std::atomic_flag told_;
};

class NoCalendar final : public Calendar {
public:
    int calendarStatus() const override;
    void requestCalendarFullAccess(std::function<void(bool)> done) override;

private:
    mutable std::atomic_flag told_;
};

// Mail cannot be scripted ("Couldn't reach Mail"); a Terminal "do script" runs its line in the
// desktop's terminal emulator.
class LinuxScripts final : public Scripts {
public:
    ScriptPermission canSend(const QString& bundleId) override;
    void run(const QString& source, std::function<void(ScriptResult)> done) override;
    // The command line of a Terminal "do script \"…\"" with its escapes undone; none otherwise.
    static std::optional<QString> terminalLine(const QString& source);
};

class NoRecordStore final : public RecordStore {
public:
    void accountStatus(const QString& container, std::function<void(RecordReply)> done) override;
    void saveZone(const QString& container, const QString& zone, std::function<void(RecordReply)> done) override;
    void saveRecord(const QString& container, const QString& zone, const QString& type, const QString& name,
                    const QMap<QString, QString>& fields, std::function<void(RecordReply)> done) override;
    static inline const QString error = QStringLiteral("CloudKit is not available on Linux");
};

} // namespace platform::lnx

#pragma once
// The Mac's whereabouts for the engine's tools: while the user shares the location and the
// platform allows it, one fix now and then, a short place name by reverse geocoding, both
// written to location.json in the data home. It also publishes the authorisation, the place
// and the switch for the settings, and asks the user for permission. Main thread.
#include "base/foundation/clock.h"
#include "base/shell/shell_settings.h"
#include "platform/geo.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Defaults;
class Privacy;
} // namespace platform

class Location : public QObject {
    Q_OBJECT
public:
    // A fix older than this is asked for again; exactly this old is still recent.
    static constexpr qint64 freshMs = 600'000;
    static constexpr double accuracyMetres = 100;
    static inline const QString& shareKey = shell_settings::shareLocation.key;

    struct Deps {
        platform::Geo* geo = nullptr;
        platform::Privacy* privacy = nullptr; // opens the Location Services pane
        platform::Defaults* defaults = nullptr;
        foundation::Clock* clock = nullptr;
        QString file; // location.json
        // Whether the location feature is on; the fix is dropped when it is off.
        std::function<bool()> featureOn;
        std::function<QString()> appName;
        std::function<void(const QString&)> log;
        // The running app's (the installed desktop, the data home's location.json and the feature
        // gate), as src/app/wiring/shell_wiring.cpp makes them.
        static Deps process();
    };

    explicit Location(Deps deps, QObject* parent = nullptr);
    static Location& shared();

    int status() const { return status_; }
    const QString& place() const { return place_; }
    bool share() const { return share_; }
    // The settings' "Tell agents where I am": stored, then a forced refresh when on, or the
    // file deleted and the place emptied when off.
    void setShare(bool on);

    // Authorised always (3) or when in use (4): when-in-use is what request() asks for, so it
    // must be enough.
    bool allowed() const;
    QString label() const;
    static bool allowedFor(int status);
    static QString labelFor(int status, const QString& place, const QString& appName);

    // Asks for permission: the platform's prompt, or the System Settings pane once denied.
    void request();
    // Asks for one new fix when sharing is on and allowed, and the fix is forced, the file is
    // missing or the last one written is more than 600 s old. Returns at once.
    void refresh(bool force);

    const QString& file() const { return deps_.file; }

    // The place name of a reverse geocoding: its neighbourhood, town and region joined by ", "
    // (those the platform gave), else the placemark's name, else empty.
    static QString placeName(const std::optional<platform::Placemark>& placemark);
    // location.json's one compact object.
    static QByteArray fileBytes(double lat, double lon, double accuracy, const QString& place, qint64 atSeconds);

signals:
    void statusChanged(int status);
    void placeChanged(const QString& place);
    void shareChanged(bool on);

private:
    void authorizationChanged(int status);
    void located(const platform::GeoFix& fix);
    void save(double lat, double lon, double accuracy, const QString& place);
    void log(const QString& text) const;

    Deps deps_;
    int status_ = 0;
    QString place_;
    bool share_ = false;
    // When a fix was last written; none stands for the distant past.
    std::optional<qint64> lastFixMs_;
};

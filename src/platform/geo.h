#pragma once
// Where the user is, with the platform's authorisation statuses (0 not determined,
// 1 restricted, 2 denied, 3 always, 4 when in use). Completions run on the GUI thread.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

struct GeoFix {
    double latitude = 0, longitude = 0, accuracy = 0;
    bool operator==(const GeoFix&) const = default;
};

// A text the platform did not give is a null QString; an empty one was given empty.
struct Placemark {
    QString name, locality, administrativeArea, country;
    QString subLocality; // the neighbourhood
    bool operator==(const Placemark&) const = default;
};

class Geo : public QObject {
    Q_OBJECT
public:
    virtual int status() const = 0;
    virtual void requestWhenInUse() = 0;
    // A fix within about `accuracy` metres, or the error's text.
    virtual void requestLocation(double accuracy, std::function<void(std::optional<GeoFix>, QString error)> done) = 0;
    virtual void reverseGeocode(double latitude, double longitude, std::function<void(std::optional<Placemark>)> done)
        = 0;
signals:
    void statusChanged(int status);
};

} // namespace platform

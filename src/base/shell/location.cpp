/*
 * Drives a position from permission to file through callbacks that arrive later: refresh() checks
 * the switch, the status and the age of the last fix, located() looks up a place name, and save()
 * publishes the name and writes the file. Status changes and the switch both feed into refresh().
 * Because the switch can change while an answer is under way, save() checks it again before
 * anything is kept.
 */
#include "base/shell/location.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/setting.h"
#include "base/foundation/wired.h"
#include "platform/privacy.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <cmath>

namespace {
const Setting<bool>& shareSetting = shell_settings::shareLocation;

// The accuracy as the file's integer: the fraction dropped, and 0 for what is not a number.
qint64 wholeMetres(double accuracy) { return std::isfinite(accuracy) ? qint64(std::trunc(accuracy)) : 0; }
} // namespace

Location::Deps Location::Deps::process() { return wired::make<Deps>("Location::Deps"); }

Location::Location(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // These three are used unchecked throughout; the privacy, appName, log and featureOn members
    // are tested where they are used.
    Q_ASSERT(deps_.geo && deps_.defaults && deps_.clock);
    status_ = deps_.geo->status();
    share_ = shareSetting.get(*deps_.defaults);
    connect(deps_.geo, &platform::Geo::statusChanged, this, &Location::authorizationChanged);
    // No fix time is known yet, so even this unforced refresh asks for one.
    if (share_ && allowed())
        refresh(false);
}

Location& Location::shared()
{
    // Allocated once and never deleted, so no destructor runs at exit.
    static Location* location = new Location(Deps::process());
    return *location;
}

bool Location::allowedFor(int status) { return status == 3 || status == 4; }

bool Location::allowed() const { return allowedFor(status_); }

QString Location::labelFor(int status, const QString& place, const QString& appName)
{
    switch (status) {
    case 1:
        return QStringLiteral("Restricted on this Mac");
    case 2:
        return QStringLiteral("Denied. Turn on ") + appName
               + QStringLiteral(" in System Settings \u2192 Privacy & Security \u2192 Location Services");
    case 3:
    case 4:
        return place.isEmpty() ? QStringLiteral("Allowed") : place;
    default:
        return QStringLiteral("Not allowed yet");
    }
}

QString Location::label() const { return labelFor(status_, place_, deps_.appName ? deps_.appName() : QString()); }

void Location::log(const QString& text) const
{
    if (deps_.log)
        deps_.log(text);
}

void Location::setShare(bool on)
{
    // Set before refresh(), which returns at once while share_ is false.
    share_ = on;
    shareSetting.set(*deps_.defaults, on);
    emit shareChanged(on);
    if (on) {
        refresh(true);
        return;
    }
    // A fix still under way cannot bring the file back while the switch stays off, since save()
    // tests share_.
    QFile::remove(deps_.file);
    if (!place_.isEmpty()) {
        place_.clear();
        emit placeChanged(place_);
    }
}

void Location::request()
{
    // Only status 2 leads to the settings pane; any other status, even restricted, goes to the
    // platform's request.
    if (status_ != 2)
        deps_.geo->requestWhenInUse();
    else if (deps_.privacy)
        deps_.privacy->openPane(platform::Privacy::paneURL(platform::PrivacyPane::locationServices));
}

void Location::refresh(bool force)
{
    if (!share_ || !allowed())
        return;
    const qint64 now = deps_.clock->nowMs();
    // With the last fix at 0 ms, a now of 600000 is still fresh and 600001 is stale.
    const bool stale = !lastFixMs_ || now - *lastFixMs_ > freshMs;
    if (!force && !stale && QFileInfo::exists(deps_.file))
        return;
    // The answer may come after this object is gone; the guarded pointer then reads null and the
    // answer is dropped.
    QPointer<Location> self(this);
    deps_.geo->requestLocation(accuracyMetres, [self](std::optional<platform::GeoFix> fix, QString error) {
        if (!self)
            return;
        if (fix)
            self->located(*fix);
        else
            self->log(QStringLiteral("location: ") + error);
    });
}

void Location::authorizationChanged(int status)
{
    // Stored first, because label() and allowed() below read status_, as may whoever receives the
    // signal.
    status_ = status;
    emit statusChanged(status);
    log(QStringLiteral("location: ") + label());
    if (share_ && allowed())
        refresh(true);
}

QString Location::placeName(const std::optional<platform::Placemark>& p)
{
    if (!p)
        return {};
    // Null parts leave no stray comma: a null subLocality with "Porto" and "Norte" gives "Porto,
    // Norte".
    QStringList parts;
    for (const QString* part : {&p->subLocality, &p->locality, &p->administrativeArea})
        if (!part->isNull())
            parts << *part;
    const QString joined = parts.join(QStringLiteral(", "));
    if (!joined.isEmpty())
        return joined;
    return p->name.isNull() ? QString() : p->name;
}

void Location::located(const platform::GeoFix& fix)
{
    QPointer<Location> self(this);
    // The fix is captured by value, as the reference may not outlive this call. A failed lookup
    // still saves the coordinates, with an empty place.
    deps_.geo->reverseGeocode(fix.latitude, fix.longitude, [self, fix](std::optional<platform::Placemark> place) {
        if (self)
            self->save(fix.latitude, fix.longitude, fix.accuracy, placeName(place));
    });
}

QByteArray Location::fileBytes(double lat, double lon, double accuracy, const QString& place, qint64 atSeconds)
{
    // QJsonObject keeps its keys sorted, so the order written here is not the order in the file.
    QJsonObject o{{QStringLiteral("lat"), lat},
                  {QStringLiteral("lon"), lon},
                  {QStringLiteral("accuracy_m"), wholeMetres(accuracy)},
                  {QStringLiteral("place"), place},
                  {QStringLiteral("at"), atSeconds}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

void Location::save(double lat, double lon, double accuracy, const QString& place)
{
    // An unset featureOn counts as off, and the fix is dropped.
    if (!share_ || !(deps_.featureOn && deps_.featureOn()))
        return;
    const qint64 now = deps_.clock->nowMs();
    lastFixMs_ = now;
    if (place_ != place) {
        place_ = place;
        emit placeChanged(place_);
    }
    // The clock's milliseconds become whole seconds: 5999 is written as 5.
    const QByteArray bytes = fileBytes(lat, lon, accuracy, place, now / 1000);
    // Whole and private: the engine's tools never read half a file, and a precise position is
    // nobody else's business.
    foundation::writeFileAtomically(deps_.file, bytes, true);
    log(QStringLiteral("location: fix, %1 m").arg(wholeMetres(accuracy)));
}

// The phone-call service's own state: the link token and phone.json, the keep-awake rule, the
// phone's location with the note the agent gets, and the call trace.
#include "base/phone/phone_talk.h"
#include "base/phone/phone_talk_relay.h"
#include "base/speech/speech_settings.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/agents/toolbox_model.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/clock.h"
#include "base/foundation/crypto.h"
#include "base/foundation/wired.h"
#include "base/shell/app_name.h"
#include "base/shell/location.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/policy.h"
#include "base/shell/zephle.h"
#include "base/speech/voice.h"
#include "base/speech/whisper.h"
#include "platform/desktop.h"
#include "platform/geo.h"
#include "platform/os_info.h"
#include "platform/power.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cmath>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Great-circle distance in metres.
double metresBetween(double lat1, double lon1, double lat2, double lon2)
{
    // The haversine formula: r is the Earth's mean radius in metres and rad turns degrees into
    // radians. A step of 0.001 degrees of latitude along one meridian comes to about 111 m.
    constexpr double r = 6'371'000, rad = M_PI / 180;
    const double dlat = (lat2 - lat1) * rad, dlon = (lon2 - lon1) * rad;
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2)
                     + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can lift the root just above 1 for points on opposite sides of the globe, where
    // asin would give NaN.
    return 2 * r * std::asin(std::min(1.0, std::sqrt(a)));
}

// Equal texts in a time that does not depend on where they differ.
bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    // The length check is needed beside the loop: missing bytes count as 0 there, so a text and
    // the same text with a NUL after it would otherwise compare equal. The loop runs over the
    // longer text and has no early exit.
    unsigned char diff = x.size() == y.size() ? 0 : 1;
    const qsizetype n = std::max(x.size(), y.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>((i < x.size() ? x[i] : 0) ^ (i < y.size() ? y[i] : 0));
    return diff == 0;
}

} // namespace

PhoneTalk::PhoneTalk(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // Dependencies left empty get the running app's own. Those given as functions, such as the
    // voice, the policy check and the model, are asked anew at each call, while power, geo and
    // whisper are looked up once, here.
    if (deps_.home.isEmpty())
        deps_.home = Zephle::home();
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    if (!deps_.log)
        deps_.log = [](const QString& line) { Log::line(line); };
    if (!deps_.power)
        deps_.power = &platform::Desktop::current().power();
    if (!deps_.geo)
        deps_.geo = &platform::Desktop::current().geo();
    if (deps_.appName.isEmpty())
        deps_.appName = AppName::shown();
    if (!deps_.marloName)
        deps_.marloName = [] { return Marlo::name(); };
    if (!deps_.locationDisabled)
        deps_.locationDisabled = [] { return Policy::shared().disabled.contains(QStringLiteral("location")); };
    if (!deps_.fullUserName)
        deps_.fullUserName = [] { return platform::Desktop::current().osInfo().userFullName(); };
    if (!deps_.voice)
        deps_.voice = [] { return Voice::shared(); };
    if (!deps_.whisper)
        deps_.whisper = &Whisper::shared();
    if (!deps_.model)
        deps_.model = [](const QString& f) { return AgentEngine::model(f); };
    if (!deps_.effort)
        deps_.effort = [](const QString& f) { return AgentEngine::effort(f); };
    if (!deps_.refreshLocation)
        deps_.refreshLocation = [] {};
    if (!deps_.settleRun)
        deps_.settleRun = [](const QString&, bool) { return std::optional<QString>(); };
    if (!deps_.recognizerChoice)
        deps_.recognizerChoice = [] { return QString(); };
    if (!deps_.page)
        deps_.page = [] { return QString(); };
    if (!deps_.expiredPage)
        deps_.expiredPage = [] { return QString(); };
    if (!deps_.random)
        deps_.random = [](int n) { return int(QRandomGenerator::global()->bounded(n)); };
    if (!deps_.randomBytes)
        deps_.randomBytes = [](int n) { return crypto::randomBytes(n).value_or(QByteArray()); };
    if (deps_.tailscale.isEmpty())
        deps_.tailscale = defaultTool;
    // Comes last because it needs the home folder for the file's path and the clock to tell
    // whether the stored link has run out.
    load();
}

PhoneTalk::~PhoneTalk()
{
    *alive_ = false;
    // The idle and forgetting callbacks capture a bare this, so they must be cancelled before the
    // object goes.
    deps_.scheduler->cancel(idleTimer_);
    deps_.scheduler->cancel(forgetting_);
    for (quint64 id : std::as_const(clipTimers_))
        deps_.scheduler->cancel(id);
    if (session_)
        session_->close();
    if (awake_)
        deps_.power->release(awake_);
    // What the voice wrote for this call is the caller's conversation: it goes with the call.
    for (const QString& f : std::as_const(files_))
        QFile::remove(f);
}

qint64 PhoneTalk::now() const { return deps_.clock->nowMs(); }

QString PhoneTalk::stamp() const
{
    return deps_.clock->now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

Voice* PhoneTalk::voice() const { return deps_.voice(); }

QString PhoneTalk::file() const { return deps_.home + QStringLiteral("/phone.json"); }
QString PhoneTalk::traceFile() const { return deps_.home + QStringLiteral("/phone/trace.log"); }

void PhoneTalk::load()
{
    const auto bytes = foundation::readFile(file());
    if (!bytes)
        return;
    const QJsonObject o = QJsonDocument::fromJson(*bytes).object();
    // A missing file, a field of the wrong type or an expiry already past leaves the object
    // without a token; none of them is reported.
    const QJsonValue t = o.value(QLatin1String("token")), e = o.value(QLatin1String("expires"));
    if (!t.isString() || !e.isDouble())
        return;
    // The file holds seconds with a fraction, the object whole milliseconds: 1700000000.123 is
    // read as 1700000000123. Rounding matters, as the product may fall just under the whole number
    // and a plain cast would lose a millisecond.
    const qint64 expires = qint64(std::llround(e.toDouble() * 1000));
    if (expires <= now())
        return;
    token_ = t.toString();
    expiresMs_ = expires;
}

void PhoneTalk::save()
{
    // The file mirrors the token in memory: with none, or one that has run out, it is removed, so
    // a later start can't bring an old link back.
    if (token_ && expiresMs_ > now()) {
        const QJsonObject o{{QStringLiteral("token"), *token_}, {QStringLiteral("expires"), expiresMs_ / 1000.0}};
        foundation::writeFileAtomically(file(), QJsonDocument(o).toJson(QJsonDocument::Compact), true);
    } else {
        QFile::remove(file());
    }
}

bool PhoneTalk::valid(const std::optional<QString>& t)
{
    // A wrong token returns before the expiry is looked at, so only the right one, come too late,
    // clears the link and its file. A token is still good in the very millisecond it expires.
    if (!t || !token_ || !sameSecret(*t, *token_))
        return false;
    if (now() > expiresMs_) {
        token_.reset();
        save();
        return false;
    }
    return true;
}

bool PhoneTalk::opens(const std::optional<QString>& t) const
{
    // The same test as valid(), but it changes nothing: an expired token stays in place and on
    // disk.
    return t && token_ && now() <= expiresMs_ && sameSecret(*t, *token_);
}

void PhoneTalk::touch()
{
    opened_ = true;
    // Each touch moves the expiry to touchMs from now, replacing what was left of the linkMs that
    // newToken() gave. Without a token, only the opened mark and the keep-awake timer change.
    if (token_) {
        expiresMs_ = now() + touchMs;
        save();
    }
    keepAwake();
}

QString PhoneTalk::newToken()
{
    QByteArray bytes = deps_.randomBytes(16);
    // The default source returns an empty array when it fails. The system generator then fills the
    // 16 bytes as four 32-bit words, so a token has 32 hex digits either way.
    if (bytes.size() != 16) {
        bytes.resize(16);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    }
    token_ = QString::fromLatin1(bytes.toHex());
    // A new link starts unopened, and overwriting token_ ends the previous one, since a single
    // token is kept.
    opened_ = false;
    expiresMs_ = now() + linkMs;
    save();
    return *token_;
}

void PhoneTalk::keepAwake()
{
    if (!awake_) {
        awake_ = deps_.power->createAssertion(QStringLiteral("PreventUserIdleSystemSleep"),
                                              deps_.appName + QStringLiteral(": a call from your phone"));
        // logind may refuse (no session bus), and then every request asks again: the log
        // hears only of a change, not of each request.
        const AwakeLogged now = awake_ ? AwakeLogged::held : AwakeLogged::refused;
        if (now != awakeLogged_)
            deps_.log(awake_ ? QStringLiteral("phone: keeping this computer awake for the call")
                             : QStringLiteral("phone: this computer can't be kept awake for the call"));
        awakeLogged_ = now;
    }
    // Each call starts the idle time over, so the assertion is let go only after awakeMs without
    // one.
    deps_.scheduler->cancel(idleTimer_);
    idleTimer_ = deps_.scheduler->after(awakeMs, [this] {
        idleTimer_ = 0;
        // Resetting this lets the next call log its outcome again, even if it is the same as
        // before.
        awakeLogged_ = AwakeLogged::none;
        if (releaseAwake())
            deps_.log(QStringLiteral("phone: call idle, this computer may sleep"));
    });
}

bool PhoneTalk::releaseAwake()
{
    if (!awake_)
        return false;
    deps_.power->release(awake_);
    awake_ = 0;
    return true;
}

void PhoneTalk::forgetWhere(qint64 afterMs)
{
    // A later call replaces the pending one, so the latest delay counts. The geocoding mark is
    // cleared with the position; left behind, it could make placeName() skip the lookup for a new
    // position nearby, which would then stay without a name.
    deps_.scheduler->cancel(forgetting_);
    forgetting_ = deps_.scheduler->after(afterMs, [this] {
        forgetting_ = 0;
        phoneAt_.reset();
        geocodedAt_.reset();
    });
}

void PhoneTalk::placeName(double lat, double lon)
{
    // A lookup is skipped only when the last was both under a minute ago and under 200 m away: 150
    // m after 30 s is skipped, 150 m after 70 s is not.
    if (geocodedAt_ && now() - geocodedAt_->atMs < 60'000
        && metresBetween(geocodedAt_->lat, geocodedAt_->lon, lat, lon) < 200)
        return;
    // Set before the reply comes, so positions arriving meanwhile don't start the same lookup
    // again. A lookup that fails counts for the minute too.
    geocodedAt_ = Geocoded{lat, lon, now()};
    QPointer<PhoneTalk> self(this);
    deps_.geo->reverseGeocode(lat, lon, [self](std::optional<platform::Placemark> mark) {
        if (!self || !mark)
            return;
        // Runs from the narrowest part to the widest, leaving out empty and repeated ones: Soho,
        // Soho, London, England becomes "Soho, London, England".
        QStringList parts;
        for (const QString& p : {mark->name, mark->subLocality, mark->locality, mark->administrativeArea})
            if (!p.isEmpty() && !parts.contains(p))
                parts << p;
        // The position may have been forgotten while the lookup ran, and then there is nothing to
        // attach the name to.
        if (parts.isEmpty() || !self->phoneAt_)
            return;
        self->phoneAt_->place = parts.join(QStringLiteral(", "));
        self->trace(QStringLiteral("mac   phone's place name found"));
    });
}

std::optional<QString> PhoneTalk::whereNote() const
{
    if (!phoneAt_)
        return std::nullopt;
    const Where& w = *phoneAt_;
    // Age in seconds, which sets the wording: under 120 the position counts as just measured, from
    // there the whole minutes are given (899 s reads as 14 min), and from 900 there is no note at
    // all.
    const double age = (now() - w.atMs) / 1000.0;
    if (age >= 900)
        return std::nullopt;
    const QString fresh
        = age < 120 ? QStringLiteral("measured just now")
                    : QStringLiteral("measured %1 min ago, and they haven't moved 200 m since").arg(qint64(age / 60));
    QString note = QStringLiteral("Where the user is, from their phone (more exact than any location given earlier, "
                                  "which is their computer's; ")
                   + fresh + QStringLiteral("): ");
    if (w.place)
        note += *w.place + QStringLiteral(", ");
    note += QString::asprintf("%.5f, %.5f (within about %.0f m)", w.lat, w.lon, w.accuracy);
    if (w.speed) {
        // Below half a metre per second the user counts as standing still, and the heading is left
        // out as well.
        if (*w.speed < 0.5) {
            note += QStringLiteral(", not moving");
        } else {
            // Speed is held in metres per second: 10 reads as 22 mph where the locale uses US
            // units and as 36 km/h elsewhere.
            const bool us = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
            note += QString::asprintf(", moving at %.0f ", *w.speed * (us ? 2.23694 : 3.6))
                    + (us ? QStringLiteral("mph") : QStringLiteral("km/h"));
            if (w.heading)
                note += QString::asprintf(", heading %.0f°", *w.heading);
        }
    }
    note += QStringLiteral(". If they're moving fast, they may be driving: keep it short and never ask them to look at "
                           "anything.");
    note += QString::asprintf(" For nearby and travel_time, pass near / from_ as \"%.5f,%.5f\" (not \"here\", which "
                              "is the computer's location).",
                              w.lat, w.lon);
    return note;
}

void PhoneTalk::trace(const QString& text)
{
    QString clean = text;
    // Keeps each entry on one line, which the trimming below relies on when it cuts at a newline.
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray line = (stamp() + QStringLiteral("  ") + clean + QLatin1Char('\n')).toUtf8();
    const QString path = traceFile();
    if (!foundation::makePrivateFolders(QFileInfo(path).absolutePath()))
        return;
    // 0600 from creation: the trace holds every word of the call.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A trace that can't be opened is skipped silently, so it never stops a call. That includes a
    // path whose last part is a symbolic link, which O_NOFOLLOW refuses.
    if (fd < 0)
        return;
    // The whole line goes out in one write on a descriptor opened for appending, so it lands at
    // the file's current end. The size is then read from the same descriptor, with the new line
    // counted.
    const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    if (written < 0 || size <= traceLimit)
        return;
    // The trace holds what was said on every call: past its bound only the newest half stays,
    // cut at a line's start.
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    in.seek(size - traceLimit / 2);
    QByteArray tail = in.readAll();
    in.close();
    // The seek most likely landed inside a line, so everything up to the first newline is dropped.
    // If the tail has no newline at all, nothing is kept.
    const qsizetype cut = tail.indexOf('\n');
    tail = cut < 0 ? QByteArray() : tail.mid(cut + 1);
    foundation::writeFileAtomically(path, tail, true);
}

HttpAnswer PhoneTalk::json(const QJsonObject& object)
{
    QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (body.isEmpty())
        body = "{}";
    return {200, QStringLiteral("application/json"), body};
}

QString PhoneTalk::html(const QString& text)
{
    QString out = text;
    // The ampersand must go first: replaced later, it would also hit the entities made for the
    // other characters, and "<" would end as "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

void PhoneTalk::toolsChanged()
{
    // While current_ is set the session is left as it is, and nothing here remembers to drop it
    // later.
    if (current_)
        return;
    dropSession();
}

std::optional<PhoneTalk::Turn> PhoneTalk::turn(const QString& id) const
{
    // The caller gets a copy, which stays usable after turns_ changes but doesn't follow later
    // changes to the entry.
    const auto it = turns_.constFind(id);
    if (it == turns_.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> PhoneTalk::clipFile(const QString& name) const
{
    // A name is only looked up among the files recorded here and never joined into a path, so an
    // unknown one yields nothing.
    const auto it = files_.constFind(name);
    if (it == files_.constEnd())
        return std::nullopt;
    return *it;
}

PhoneTalk& PhoneTalk::shared()
{
    // Made on the first call and kept in a static pointer that nothing here deletes, so the
    // destructor's cleanup doesn't run for it by itself at exit.
    static PhoneTalk* instance = wired::make<PhoneTalk*>("PhoneTalk");
    return *instance;
}

#pragma once
// The read-only status page and "/status.json" of the local server: how many missions are up,
// one entry per mission of the fleet chart (schedule, last and next run, value counts, cost,
// the latest report's first 1200 characters), the Telegram relay line and the latest usage
// limits. Both are built afresh from one snapshot per request; nothing here changes any state.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class AgentStore;
namespace foundation {
class Clock;
}

namespace StatusPage {

// What the document reads of the store, kept between documents (see Deps::storeRevision).
struct StoreRead;
struct StoreCache {
    quint64 revision = 0;
    qint64 minute = 0;
    std::shared_ptr<const StoreRead> read;
};

struct Deps {
    const AgentStore* store = nullptr;
    const foundation::Clock* clock = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone();
    bool uses24 = true; // the clock style of the page's time
    std::function<bool()> telegramEnabled;
    std::function<std::optional<QString>()> botName;
    std::function<bool()> inTokens;
    QString limitsFile; // usage/limits.jsonl
    // Counts the store's publications. With it and a cache, what the document reads of the
    // store (every mission's runs, their costs and latest report: a file opened per run) is
    // read again only when the store has published since, or the minute has turned (the
    // schedules' next runs); the time, labels, relay and limits stay those of the moment.
    // Without them, the store is read for every document.
    std::function<quint64()> storeRevision;
    std::shared_ptr<StoreCache> cache;
    // The running app's, as src/app/wiring/phone_wiring.cpp makes them.
    static Deps process();
};

// The document, ready for JSON (absent values as null).
QJsonObject status(const Deps& deps);
// The document serialised as the server sends it: pretty printed, keys sorted.
QByteArray statusJson(const Deps& deps);
QString page(const Deps& deps);
// The last non-empty line of the limits file when it is a JSON object.
std::optional<QJsonObject> latestLimits(const QString& file);
// A value as the page writes it: "&", "<" and ">" escaped, quotes left alone.
QString escaped(const QJsonValue& value);

// The bytes of the page or the document, built at most once per second of `clock`: the store
// itself publishes at most every 1.5 s and the page reloads every 10 s, while building reads
// every mission's runs, so a burst of requests (or a client in a loop) is answered from the
// bytes of this second instead of reading the disk for each.
class OncePerSecond {
public:
    OncePerSecond(const foundation::Clock& clock, std::function<QByteArray()> build)
        : clock_(&clock), build_(std::move(build))
    {
    }
    QByteArray get();

private:
    const foundation::Clock* clock_;
    std::function<QByteArray()> build_;
    qint64 second_ = std::numeric_limits<qint64>::min();
    QByteArray bytes_;
};

} // namespace StatusPage

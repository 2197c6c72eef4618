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
#include <optional>

class AgentStore;
namespace foundation {
class Clock;
}

namespace StatusPage {

struct Deps {
    const AgentStore* store = nullptr;
    const foundation::Clock* clock = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone();
    bool uses24 = true; // the clock style of the page's time
    std::function<bool()> telegramEnabled;
    std::function<std::optional<QString>()> botName;
    std::function<bool()> inTokens;
    QString limitsFile; // usage/limits.jsonl
    // The running app's.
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

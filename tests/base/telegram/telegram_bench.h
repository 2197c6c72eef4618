#pragma once
// A Telegram bridge over the tests' fake Bot API, a throwaway data home and settings, the manual
// clock and scheduler, and a power and network of the tests' own; the incoming side records each
// update it is handed.
#include "base/foundation/clock.h"
#include "base/telegram/telegram.h"
#include "platform/defaults.h"
#include "platform/net_info.h"
#include "platform/power.h"
#include "platform/processes.h"
#include "support/fake_bot_api.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace support {

// The machine's power management as the bridge sees it: it grants ids while `grant` is true.
class BenchPower final : public platform::Power {
public:
    bool grant = true;
    QList<quint32> held;
    QStringList names;
    quint32 createAssertion(const QString& type, const QString& name) override
    {
        if (!grant || type != "PreventUserIdleSystemSleep")
            return 0;
        names.append(name);
        held.append(next_);
        return next_++;
    }
    void release(quint32 id) override { held.removeAll(id); }

private:
    quint32 next_ = 7;
};

// A network whose path the test moves.
class BenchNetInfo final : public platform::NetInfo {
public:
    platform::NetPath now;
    bool watching = false;
    QStringList interfaceAddresses() const override { return {}; }
    platform::NetPath path() const override { return now; }
    void startWatching() override { watching = true; }
    void move(const platform::NetPath& p)
    {
        now = p;
        emit pathChanged(p);
    }
};

struct TelegramBench {
    FakeBotApi service;
    QTemporaryDir dir;
    QString home = dir.filePath("home");
    platform::Defaults defaults{QStringLiteral("zephle-telegram-bench"), dir.filePath("defaults.json")};
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    platform::Processes processes;
    BenchPower power;
    BenchNetInfo net;
    QStringList logged;
    bool featureOn = true;
    bool policyOff = false;
    int featureSwitched = 0;
    QString persona = QStringLiteral("Marlo");
    // Every update handed to the incoming side, as "<kind>:<update's text or id>".
    QStringList handled;
    int catchUps = 0;
    // While set, the message handler keeps the update (the loop waits) and puts its `done` here.
    bool holdMessages = false;
    // The requests' deadlines on the scheduler moved by hand too, not the GUI thread's timers.
    bool deadlinesByHand = false;
    // While cleared, the bridge trusts only the system's authorities, none of which signed the
    // fake's certificate (as behind a proxy that inspects TLS, or a wrong authority set).
    bool trusted = true;
    std::function<void()> heldDone;
    std::unique_ptr<Telegram> telegram;

    TelegramBench() { QDir().mkpath(home); }

    Telegram::Deps deps()
    {
        Telegram::Deps d;
        d.home = home;
        d.defaults = &defaults;
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.deadlines = deadlinesByHand ? &scheduler : nullptr;
        d.processes = &processes;
        d.power = &power;
        d.netInfo = &net;
        d.pid = QCoreApplication::applicationPid();
        d.appName = QStringLiteral("Zephle");
        d.apiBase = service.base();
        if (trusted)
            d.authorities = {service.authority()};
        d.featureOn = [this] { return featureOn; };
        d.disabledByPolicy = [this] { return policyOff; };
        d.switchFeatureOn = [this] {
            ++featureSwitched;
            featureOn = true;
        };
        d.personaName = [this] { return persona; };
        d.log = [this](const QString& line) { logged.append(line); };
        const auto record = [this](const char* kind) {
            return [this, kind](Telegram&, const QJsonObject& o, std::function<void()> done) {
                const QJsonValue text = o.value("text");
                handled.append(QString(kind) + ":" + (text.isString() ? text.toString() : o.value("id").toString()));
                if (QString(kind) == "message" && holdMessages) {
                    heldDone = std::move(done);
                    return;
                }
                done();
            };
        };
        d.handlers.message = record("message");
        d.handlers.callbackQuery = record("callback");
        d.handlers.businessConnection = record("connection");
        d.handlers.businessMessage
            = [this](Telegram&, const QJsonObject& o) { handled.append("business:" + o.value("text").toString()); };
        d.handlers.catchUp = [this](Telegram&) { ++catchUps; };
        return d;
    }

    // The bridge as the application makes it at launch, after its first turn.
    Telegram& make()
    {
        telegram = std::make_unique<Telegram>(deps());
        scheduler.runDue();
        return *telegram;
    }

    QString filePath() const { return QDir(home).filePath("telegram.json"); }
    void writeFile(const QByteArray& json) const
    {
        QFile f(filePath());
        f.open(QIODevice::WriteOnly);
        f.write(json);
    }

    // Waits on the event loop until the fake has seen `n` calls of `method`.
    bool waitForCalls(const QString& method, qsizetype n, int ms = 20'000)
    {
        return QTest::qWaitFor([&] { return service.callsOf(method).size() >= n; }, ms);
    }
    // Waits until a long poll is held open by the fake.
    bool waitForHeldPoll(int ms = 20'000)
    {
        return QTest::qWaitFor([&] { return service.held() > 0; }, ms);
    }

    static QJsonObject message(const QString& text, qint64 from = 5)
    {
        return QJsonObject{{"message", QJsonObject{{"message_id", 1},
                                                   {"from", QJsonObject{{"id", from}}},
                                                   {"chat", QJsonObject{{"id", from}, {"type", "private"}}},
                                                   {"text", text}}}};
    }
};

} // namespace support

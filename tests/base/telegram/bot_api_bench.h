#pragma once
// A Bot API client wired to the tests' fake service: it trusts the fake's test authority, holds
// a token and keeps what it would log.
#include "base/foundation/clock.h"
#include "base/telegram/bot_api.h"
#include "support/fake_bot_api.h"

#include <QStringList>

namespace support {

struct BotApiBench {
    FakeBotApi service;
    BotApi api{service.base()};
    QStringList logged;
    // The deadlines' and the retries' waits, moved by hand.
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};

    explicit BotApiBench(const QString& token)
    {
        api.setScheduler(&scheduler);
        api.setDeadlines(&scheduler);
        api.addAuthorities({service.authority()});
        api.setLog([this](const QString& line) { logged.append(line); });
        api.setToken(token);
    }
};

} // namespace support

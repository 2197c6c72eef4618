#pragma once
// The Telegram bridge's switches in the settings store, and where its Bot API lives.
#include "base/foundation/setting.h"

#include <QString>

namespace telegram_settings {

// "telegram.on" has no fixed default: unset, the bridge is on when telegram.json names an owner.
inline const QString enabledKey = QStringLiteral("telegram.on");
// Written as a Bool; read through enabled() below.
inline const Setting<bool> enabledSetting{enabledKey, false};
bool enabled(const platform::Defaults& defaults, const QString& telegramFile);
bool enabled(const QString& telegramFile);

inline const Setting<bool> digests{QStringLiteral("telegram.digests"), false};
inline const Setting<bool> briefs{QStringLiteral("telegram.briefs"), true};
inline const Setting<bool> drafts{QStringLiteral("marlo.drafts"), true};
inline const Setting<bool> keepAwake{QStringLiteral("marlo.keepAwake"), true};
// The day (as "yyyy-MM-dd") whose assistant turns are counted, and the count so far.
inline const Setting<QString> turnDay{QStringLiteral("marlo.day"), QString()};
inline const Setting<qint64> turnCount{QStringLiteral("marlo.turns"), 0};
// The assistant's setup was offered once.
inline const Setting<bool> setupOffered{QStringLiteral("marlo.offered"), false};
// The Bot API's origin: Telegram's own service, or a self-hosted Bot API server (and the
// tests' fake) in its place.
inline const Setting<QString> apiBase{QStringLiteral("telegram.apiBase"), QStringLiteral("https://api.telegram.org")};
// A PEM file of authorities trusted beside the system's for that origin (a self-hosted server's
// own, or the tests'); empty: the system's alone.
inline const Setting<QString> apiAuthority{QStringLiteral("telegram.apiAuthority"), QString()};

} // namespace telegram_settings

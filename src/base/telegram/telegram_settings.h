#pragma once
// The Telegram bridge's switches in the settings store, and where its Bot API lives.
#include "base/foundation/setting.h"

#include <QString>

namespace telegram_settings {

// "telegram.on" has no fixed default: unset, the bridge is on when telegram.json names an owner.
inline const QString enabledKey = QStringLiteral("telegram.on");
bool enabled(const platform::Defaults& defaults, const QString& telegramFile);
bool enabled(const QString& telegramFile);

inline const Setting<bool> digests{QStringLiteral("telegram.digests"), false};
inline const Setting<bool> briefs{QStringLiteral("telegram.briefs"), true};
inline const Setting<bool> drafts{QStringLiteral("marlo.drafts"), true};
inline const Setting<bool> keepAwake{QStringLiteral("marlo.keepAwake"), true};
// The Bot API's origin: Telegram's own service, or a self-hosted Bot API server (and the
// tests' fake) in its place.
inline const Setting<QString> apiBase{QStringLiteral("telegram.apiBase"), QStringLiteral("https://api.telegram.org")};

} // namespace telegram_settings

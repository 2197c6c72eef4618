/*
 * Answers whether the Telegram bridge is on: a stored switch wins, even a stored false, and
 * without one the presence of an owner in the Telegram file decides.
 */
#include "base/telegram/telegram_settings.h"

#include "base/telegram/telegram_file.h"

namespace {
const Setting<bool>& telegramOnSetting = telegram_settings::enabledSetting;
}

bool telegram_settings::enabled(const platform::Defaults& defaults, const QString& telegramFile)
{
    if (const auto stored = telegramOnSetting.stored(defaults))
        return *stored;
    return TelegramFile::hasOwner(telegramFile);
}

bool telegram_settings::enabled(const QString& telegramFile)
{
    if (const auto stored = telegramOnSetting.stored())
        return *stored;
    return TelegramFile::hasOwner(telegramFile);
}

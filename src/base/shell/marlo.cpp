#include "base/shell/marlo.h"

#include "base/foundation/clock.h"
#include "base/foundation/graphemes.h"
#include "base/foundation/plain_text.h"
#include "base/foundation/setting.h"
#include "base/shell/shell_settings.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

namespace Marlo {

namespace {
Hooks& installed()
{
    static Hooks h;
    return h;
}

bool breaksTheLine(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Control characters and line breaks, each run of them one blank.
QString oneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (QChar c : text) {
        // Tabs are blanks to the trim, like spaces.
        if (c != u'\t' && breaksTheLine(c)) {
            if (!inRun)
                out += u' ';
            inRun = true;
            continue;
        }
        inRun = false;
        out += c;
    }
    return out;
}

const Setting<QString>& storedName = shell_settings::personaName;
} // namespace

QString nameFrom(const QString& stored)
{
    QString t = foundation::trimBlanks(oneLine(stored));
    t = foundation::trimBlanks(foundation::graphemePrefix(t, maxName));
    return t.isEmpty() ? QStringLiteral("Marlo") : t;
}

QString name(const platform::Defaults& defaults)
{
    const auto v = storedName.stored(defaults);
    return v ? nameFrom(*v) : QStringLiteral("Marlo");
}

QString name() { return name(platform::Desktop::current().standardDefaults()); }

void rename(const QString& text, platform::Defaults& defaults, double nowSeconds, const Hooks& hooks,
            foundation::Scheduler& scheduler)
{
    // Stored as it will be read, so a second rename to the same text is seen as no change.
    const QString clean = foundation::trimBlanks(foundation::graphemePrefix(oneLine(text.trimmed()), maxName));
    if (clean.isEmpty() || clean == name(defaults))
        return;
    storedName.set(defaults, clean);
    shell_settings::personaUpdated.set(defaults, nowSeconds);
    if (TelegramHook* telegram = hooks.telegram) {
        telegram->toolsChanged();
        // The bot's name follows on a later turn; the rename does not wait for it.
        if (telegram->hasToken())
            scheduler.after(0, [telegram] { telegram->renamed(); });
    }
    if (hooks.calls)
        hooks.calls->toolsChanged();
    if (hooks.voice && hooks.voice->hasLiveSession())
        hooks.voice->closeLiveSession();
}

void rename(const QString& text)
{
    rename(text, platform::Desktop::current().standardDefaults(), foundation::Clock::system().nowSeconds(), installed(),
           foundation::Scheduler::main());
}

void useHooks(const Hooks& hooks) { installed() = hooks; }
const Hooks& hooks() { return installed(); }

} // namespace Marlo

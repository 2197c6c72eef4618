/*
 * Makes, hands out and checks the pairing code, with all state in memory and the time passed in by
 * the caller. code() starts a new round only when current() finds no code in force, and that wipes
 * the misses and hints of the round before. redeem() also goes through current(), so an expired
 * code can't match.
 */
#include "base/telegram/telegram_pairing.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {

// No 0/O, 1/I/L: the owner types what they read.
constexpr char pairingAlphabet[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";

bool pairingSame(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    // Every character compared, so the time taken says nothing of how much matched.
    char16_t diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= a[i].unicode() ^ b[i].unicode();
    return diff == 0;
}

} // namespace

QString TelegramPairing::make()
{
    // Leaves out the string's closing zero, so an index runs from 0 to 30 over the 31 characters.
    const int letters = int(sizeof(pairingAlphabet)) - 1;
    QString out;
    for (int i = 0; i < length; ++i)
        out += QChar(pairingAlphabet[QRandomGenerator::system()->bounded(letters)]);
    return out;
}

TelegramPairing::Code TelegramPairing::code(qint64 nowMs)
{
    if (const auto c = current(nowMs))
        return *c;
    code_ = Code{make(), nowMs + lifetimeMs};
    misses_.clear();
    hinted_.clear();
    return *code_;
}

std::optional<TelegramPairing::Code> TelegramPairing::current(qint64 nowMs) const
{
    if (!code_ || nowMs >= code_->expiresMs)
        return std::nullopt;
    return code_;
}

void TelegramPairing::clear()
{
    // The hinted senders stay, so using up the code doesn't make a hint due again.
    code_.reset();
    misses_.clear();
}

bool TelegramPairing::redeem(const QString& text, qint64 sender, qint64 nowMs)
{
    if (!current(nowMs))
        return false;
    QString given = text.trimmed();
    if (given.startsWith(QLatin1String("/start"), Qt::CaseInsensitive))
        given = given.mid(6).trimmed();
    given = given.toUpper();
    // Only a try at a code counts: a greeting or a question is no miss.
    const bool shaped = given.size() == length
                        && std::all_of(given.begin(), given.end(), [](QChar c) { return c.isLetterOrNumber(); });
    if (!shaped)
        return false;
    // Only code-shaped text gets this far, so other messages add no entry for their sender.
    int& misses = misses_[sender];
    if (misses >= tries)
        return false;
    if (pairingSame(given, code_->value)) {
        // Empties misses_, after which the reference `misses` must not be touched.
        clear();
        return true;
    }
    ++misses;
    return false;
}

bool TelegramPairing::hintDue(qint64 sender)
{
    if (hinted_.contains(sender))
        return false;
    hinted_.insert(sender);
    return true;
}

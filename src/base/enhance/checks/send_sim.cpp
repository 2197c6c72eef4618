/*
 * Runs the real OnePassSend against callbacks that imitate a chat app, and judges each case by
 * what the imitation recorded. Pastes are noted at once, while their effects appear later through
 * the scheduler, so the send has to cope with a delay between the two. Time passes only through
 * `runFor`, which must advance both the scheduler and the clock. A failed case doesn't stop the
 * ones after it.
 */
#include "base/enhance/checks/send_sim.h"

#include "base/paste/one_pass_send.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace {
constexpr qint64 stepMs = 5;
// Longer than the slowest case's 0.8 s, so a picture pasted last still has time to show before the
// count is judged.
constexpr qint64 settleMs = 1000;
constexpr qint64 wordsShowMs = 30;

// The fake chat app of one case; the send's callbacks and the fake's own delayed effects share it.
struct FakeClaude {
    int shown = 0;
    int pastes = 0;
    bool words = false;
    QStringList order;
};
} // namespace

QList<SendSimCase> sendSimCases()
{
    return {
        {QStringLiteral("1 picture"), 1, 0.05, true},
        {QStringLiteral("2 pictures (Bram's Send)"), 2, 0.05, true},
        {QStringLiteral("10 pictures"), 10, 0.05, true},
        {QStringLiteral("2 pictures, Claude slow to show them (0.8 s)"), 2, 0.8, true},
        {QStringLiteral("2 pictures, Claude's box can't be read"), 2, 0.05, false},
    };
}

bool sendSim(foundation::Scheduler& scheduler, const foundation::Clock& clock,
             const std::function<void(qint64 ms)>& runFor, const std::function<void(const QString&)>& print,
             const QList<SendSimCase>& cases)
{
    bool all = true;
    for (const SendSimCase& c : cases) {
        // Shared because the delayed tasks hold the fake too, and may run after the send has
        // ended.
        auto fake = std::make_shared<FakeClaude>();
        // Doubles as the finished flag: it is empty until the send reports, so even an empty note
        // ends the wait.
        auto note = std::make_shared<std::optional<QString>>();
        SendIO io;
        // The delay is copied into the callback in seconds and scheduled in milliseconds: 0.05
        // becomes 50 and 0.8 becomes 800.
        io.pasteOne = [fake, &scheduler, shows = c.shows](int i) {
            ++fake->pastes;
            fake->order << QStringLiteral("p%1").arg(i + 1);
            scheduler.after(qint64(shows * 1000), [fake] { ++fake->shown; });
        };
        io.pasteText = [fake, &scheduler] {
            fake->order << QStringLiteral("text");
            scheduler.after(wordsShowMs, [fake] { fake->words = true; });
        };
        // The size grows by 3 per picture shown, so two pictures take it from 10 to 16; an
        // unreadable box gives no size at all.
        io.size = [fake, readable = c.readable]() -> std::optional<int> {
            return readable ? std::optional<int>(10 + 3 * fake->shown) : std::nullopt;
        };
        io.textLanded = [fake] { return fake->words; };

        const qint64 start = clock.nowMs();
        OnePassSend::runSend(c.pictures, true, io, OnePassSend::handoffSeconds, scheduler, clock,
                             [note](const QString& n) { *note = n; });
        // The send always finishes: every wait it makes is bounded.
        while (!*note)
            runFor(stepMs);
        // Taken before the settling time, so the printed seconds cover the send alone, to within a
        // step of the loop.
        const double elapsed = (clock.nowMs() - start) / 1000.0;
        // Pictures that show after the send went on are still counted.
        runFor(settleMs);

        QStringList expected;
        for (int k = 1; k <= c.pictures; ++k)
            expected << QStringLiteral("p%1").arg(k);
        // The words must come last; comparing the whole order also catches a picture pasted twice
        // or skipped.
        expected << QStringLiteral("text");
        const bool pass
            = fake->pastes == c.pictures && fake->order == expected && fake->shown == c.pictures && fake->words;
        all = all && pass;
        print(QStringLiteral("%1 %2 → one pass: %3 pastes then the words, %4 in Claude, %5 s%6")
                  .arg(pass ? QStringLiteral("PASS") : QStringLiteral("FAIL"), c.name)
                  .arg(fake->pastes)
                  .arg(fake->shown)
                  .arg(QString::asprintf("%.2f", elapsed))
                  .arg(**note));
    }
    print(all ? QStringLiteral("all passed: one pass, each picture once, then the words")
              : QStringLiteral("SOME FAILED"));
    return all;
}

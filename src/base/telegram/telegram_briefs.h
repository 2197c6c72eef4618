#pragma once
// The brief: a short letter the engine writes from the missions' latest reports, delivered to
// the owner as an owed answer under "📰 Brief". On demand it covers every mission's latest
// result; on its own it follows a burst of finished reports, 90 s after the last one and once
// no pull is still working, covering the results of the last six hours.
//
// A pull whose status says "working" long after its process is gone would hold the brief back
// for good, so the trigger waits at most an hour for working pulls and then writes the brief
// with what has finished.
#include "base/agents/agent.h"
#include "base/agents/run.h"
#include "base/foundation/clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class AgentStore;
class Telegram;
class TelegramInbox;

class TelegramBriefs : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::function<AgentStore&()> store;
        TelegramInbox* inbox = nullptr; // records the brief's run as owed
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        std::function<QString()> persona;
        // The launcher's private temporary folder: the context file goes there, and the
        // launcher deletes it once the engine (which copies it at its start) has exited.
        std::function<std::optional<QString>()> tempFolder;
        std::function<QStringList()> modelArgs; // "--model" and the agents' model, or nothing
        std::function<void(const QString&)> log;
        // The running app's are made by src/app/wiring/telegram_wiring.cpp.
    };

    static constexpr qint64 recentMs = 21'600'000; // what the trigger's brief covers
    static constexpr qint64 delayMs = 90'000;      // after the last finished report
    static constexpr qint64 holdMs = 3'600'000;    // the longest working pulls hold it back
    static inline const QString label = QStringLiteral("📰 Brief");
    static inline const QString prompt = QStringLiteral(
        "You're writing the brief, the user's morning letter, from their missions' latest reports, newest first. "
        "Short enough to read in a minute, plain text: the first line is a headline of at most eight words for the "
        "day. Then one short line per mission that has news (the mission's name, a colon, the one thing that "
        "matters, a link only if it's worth opening); missions with nothing new get no line. At most 6 lines. The "
        "last line: 'TL;DR: ' and one sentence, the single thing to know today (or 'TL;DR: quiet day.'). No "
        "markdown.\n\n");

    explicit TelegramBriefs(Deps deps, QObject* parent = nullptr);
    ~TelegramBriefs() override;

    // Starts a brief run over every mission's latest result (`everything`) or only the results
    // of the last six hours. False, with nothing started, when there is nothing to brief.
    // `launched` then hears, once the engine has answered, whether the run started; a started
    // run is owed to the owner from then on.
    bool brief(bool everything, std::function<void(bool started)> launched = {});
    // Arms the trigger anew: a pending one is replaced.
    void scheduleBrief();
    bool armed() const { return timer_ != 0; }

    // The context the engine writes the brief from: the prompt, then one section per run.
    static QString context(const QList<std::pair<Agent, Run>>& runs, const QString& persona);

private:
    void fire();
    void logLine(const QString& text) const;

    Deps deps_;
    foundation::TaskId timer_ = 0;
    // When the pending trigger first found a pull working; none while nothing held it back.
    std::optional<qint64> holdingSince_;
};

#pragma once
// The saved asks of the prompt enhancer, in the data home: one folder per ask under
// enhance/history, named by the time of its first save ("yyyyMMdd-HHmmss", local time), with
// entry.json and its pictures picture-1.png, picture-2.png, …; and enhance/cleared.txt, the
// time of the last "Clear Recent". The recent list also holds the asks of older enhance runs
// (agents/enhance/runs, the engine's, only read here) from before the history began.
//
// A save is put together in a hidden folder beside the asks and renamed into place whole, a
// saved ask again swapped with its old folder in one step: a kill leaves the ask as it was,
// never a folder without entry.json nor a record without its pictures. What killed saves
// leave is swept by the next save. A new ask always gets a folder of its own: when another ask
// already has its second, the name takes "-02", "-03", …, so an ask sent and emptied from the
// window is never taken over by the next one.
#include "base/enhance/enhance_history_entry.h"
#include "base/enhance/enhance_history_item.h"
#include "base/enhance/enhance_run_ask.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class EnhanceModel;
namespace foundation {
class Clock;
}

namespace EnhanceHistory {

struct Deps {
    QString home;                              // the data home (Zephle::home when empty)
    foundation::Clock* clock = nullptr;        // the system clock when null
    std::function<bool(const QString&)> trash; // to the Trash (the desktop's) when unset
    std::function<void(const QString&)> log;   // Log::line when unset
    // Swaps two folders in one step (platform::exchangePaths when unset); false with errno
    // EINVAL where the file system cannot.
    std::function<bool(const QString&, const QString&)> exchange;

    QString folder() const;      // enhance/history
    QString clearedFile() const; // enhance/cleared.txt
    QString runs() const;        // agents/enhance/runs
};

// Saves the model's work under its folder (a new one on its first save, which `entry` then
// names); a blank ask with no result and no pictures saves nothing. `sent` only ever turns an
// entry's mark on.
void save(EnhanceModel& model, bool sent);
void save(const Deps& deps, EnhanceModel& model, bool sent);

// Saved asks and older run asks, newest first, at most `limit`.
QList<Item> recent(int limit);
QList<Item> recent(const Deps& deps, int limit);

// Moves the saved asks to the Trash and hides the run asks up to now.
void clear();
void clear(const Deps& deps);

// The first line with words, trimmed; past 60 characters its first 57 and "…"; "(no words)".
QString title(const QString& text);

// The ask and notes of an enhance run's input.md; none when it cannot be read.
std::optional<RunAsk> run(const QString& name);
std::optional<RunAsk> run(const Deps& deps, const QString& name);

// The time a folder name begins with; none when its first 15 characters are no stamp.
std::optional<QDateTime> stampTime(const QString& name);
// The stamp of a moment.
QString stamp(const QDateTime& at);

} // namespace EnhanceHistory

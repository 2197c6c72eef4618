#pragma once
// The Recent asks menu of the Enhance window and reopening an ask: the rows the menu lists
// (the 20 newest, each with a short date label), and bringing a saved ask (its words, rewrite
// and pictures) or an older run's ask (its words and rewrite; its pictures were never kept)
// back into the window's model, after the work that was there has been saved.
#include "base/enhance/enhance_history.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

class EnhanceModel;

namespace EnhanceHistory {

inline constexpr int menuLimit = 20;
inline constexpr int pickLimit = 200;

// "Today 14:05" (or "Today 2:05 PM") for a time of today, else "Jan 3". A set "clock.style"
// writes in the British or the American way whatever the user's region.
// What the label reads of the user's clock: the stored "clock.style", whether the 24-hour clock
// is in use, the locale and today; current() gives the running app's.
struct WhenStyle {
    std::optional<QString> style;
    bool uses24 = true;
    QLocale locale;
    QDate today;
    static WhenStyle current();
};
QString when(const QDateTime& at);
QString when(const QDateTime& at, const WhenStyle& c);

struct MenuRow {
    QString id;
    QString title;
    QString when;
    bool operator==(const MenuRow&) const = default;
};
// The menu's asks, newest first; empty means the one disabled "No recent asks".
QList<MenuRow> menuRows(const Deps& deps, const WhenStyle& c);

// Reopens `item` into `model`; the work in the window is saved first unless it is that ask.
void open(const Item& item, EnhanceModel& model);
void open(const Deps& deps, const Item& item, EnhanceModel& model);
// The menu's pick: the ask of that id among the 200 newest, reopened into `model`; an id no
// longer listed does nothing.
bool pick(const Deps& deps, const QString& id, EnhanceModel& model);

} // namespace EnhanceHistory

#pragma once
// The public edition's data home replaced ~/.zephle. On its first start it copies what it
// needs from there, once, and leaves "moved-from-zephle.txt" saying what it did; nothing in
// the old home is moved or deleted, and what could not be copied is still found there by
// Zephle::read(). Zephle::moveHome() (declared with the other Zephle members) runs it over
// the real homes.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace Zephle {

struct HomeMove {
    bool ran = false;     // false: same home, or the marker says it was done before
    QStringList copied;   // entry names, in the order copied
    QStringList failures; // "<name>: <why>"
};

// The entries copied from the old home, relative paths, in this order.
QStringList movedEntries();

// The move between two given homes, stamped with `now` and logging through `log`.
HomeMove moveHome(const QString& home, const QString& oldHome, const QDateTime& now,
                  const std::function<void(const QString&)>& log);

} // namespace Zephle

#pragma once
// The library's two JSON files, "abbreviations.json" and "counters.json": one object each,
// replaced whole and atomically. A file that is there but cannot be read as an object is
// damaged, and a damaged file is never written over with what little we know.
#include <QJsonObject>
#include <QString>

struct LensJsonFile {
    enum class State { absent, ok, damaged };
    State state = State::absent;
    QJsonObject object; // empty unless ok

    static LensJsonFile read(const QString& path);
    // Compact JSON, atomically; false when nothing was written.
    static bool write(const QString& path, const QJsonObject& object);
    // "<file> cannot be read, so it was left as it is" for the user.
    static QString damagedProblem(const QString& path);
};

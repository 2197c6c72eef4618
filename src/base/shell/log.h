#pragma once
// The one logging path: each call appends one line, "HH:mm:ss.SSS text", to the edition's
// log file. Logging never fails towards the caller. The file is bounded: at 10 MiB it is moved
// aside to "<file>.1" (the one older copy kept) and a new one begun.
#include <QProcessEnvironment>
#include <QString>

namespace platform {
struct Folders;
}
class Flavor;

namespace Log {

// The log file, worked out once per process: ZEPHLE_LOG when set, else the edition's file
// in the user's logs folder.
QString url();
// Appends one record. Callable from any thread, also before the application object exists.
void line(const QString& text);

// The pieces, for tests and tools.
QString resolve(const QProcessEnvironment& env, const Flavor& flavor, const platform::Folders& folders);
// "HH:mm:ss.SSS" of the local time of a moment, in ASCII digits whatever the locale.
QByteArray stamp(qint64 msSinceEpoch);
// The size at which the log file is moved aside.
inline constexpr qint64 rotateBytes = 10LL << 20;
// Appends one record to a given file; false when the record was lost.
bool appendTo(const QString& path, const QString& text, qint64 msSinceEpoch);

} // namespace Log

#pragma once
// The one logging path: each call appends one line, "HH:mm:ss.SSS text", to the edition's
// log file. Logging never fails towards the caller.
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
// Appends one record to a given file; false when the record was lost.
bool appendTo(const QString& path, const QString& text, qint64 msSinceEpoch);

} // namespace Log

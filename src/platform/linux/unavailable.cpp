/*
 * Gives fixed negative answers for location, calendar and the record store, and runs the one kind
 * of AppleScript that can be carried over, a command for Terminal. Requests still complete: a
 * callback, when given, is handed to later() with a refusal or a result instead of being called in
 * place. Location and calendar each log a line the first time their status is asked.
 */
#include "platform/linux/unavailable.h"

#include "platform/later.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

namespace platform::lnx {

namespace {
// test_and_set() returns the old value, so exactly one caller per flag prints, even with several
// threads.
void tell(std::atomic_flag& told, const char* what, const char* answer)
{
    if (!told.test_and_set())
        qInfo("platform: %s not available on Linux (%s)", what, answer);
}
} // namespace

int NoGeo::status() const
{
    tell(told_, "location", "told restricted");
    return 1;
}

// Called only for its log line; there is no permission to ask for.
void NoGeo::requestWhenInUse() { status(); }

void NoGeo::requestLocation(double, std::function<void(std::optional<GeoFix>, QString)> done)
{
    status();
    if (done)
        later([done] { done(std::nullopt, QStringLiteral("Location services are not available on Linux.")); });
}

void NoGeo::reverseGeocode(double, double, std::function<void(std::optional<Placemark>)> done)
{
    // Unlike requestLocation(), this logs nothing and gives no reason.
    if (done)
        later([done] { done(std::nullopt); });
}

int NoCalendar::calendarStatus() const
{
    tell(told_, "calendar", "told restricted");
    return 1;
}

void NoCalendar::requestCalendarFullAccess(std::function<void(bool)> done)
{
    calendarStatus();
    if (done)
        later([done] { done(false); });
}

ScriptPermission LinuxScripts::canSend(const QString&) { return {ScriptPermission::other, 0}; }

// Gives the shell command of the first `do script` in a script for Terminal, or none for any other
// script. For example, do script "echo \"hi\"" yields echo "hi".
std::optional<QString> LinuxScripts::terminalLine(const QString& source)
{
    if (!source.contains(QLatin1String("tell application \"Terminal\"")))
        return std::nullopt;
    // The captured text is made of plain characters or backslash pairs, so an escaped quote does
    // not end it.
    static const QRegularExpression doScript(QStringLiteral(R"re(do script "((?:[^"\\]|\\.)*)")re"));
    const QRegularExpressionMatch m = doScript.match(source);
    if (!m.hasMatch())
        return std::nullopt;
    const QString quoted = m.captured(1);
    QString line;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        // Skips the backslash and takes the next character literally, so two backslashes become
        // one.
        if (quoted[i] == QLatin1Char('\\') && i + 1 < quoted.size())
            ++i;
        line += quoted[i];
    }
    return line;
}

// Success means that the terminal was launched; the command's own outcome is not known here, as
// the process is detached.
void LinuxScripts::run(const QString& source, std::function<void(ScriptResult)> done)
{
    ScriptResult r;
    // The line travels as a single argument to sh -c, so the shell does the splitting and quoting.
    if (const auto line = terminalLine(source)) {
        const QString terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
        if (terminal.isEmpty()) {
            r.text = QStringLiteral("No terminal emulator is installed (x-terminal-emulator).");
        } else if (QProcess::startDetached(terminal,
                                           {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), *line})) {
            r.ok = true;
        } else {
            r.text = QStringLiteral("The terminal emulator could not be started.");
        }
    } else {
        // Every script that terminalLine() does not recognise ends with this text.
        r.text = QStringLiteral("Couldn't reach Mail");
    }
    if (done)
        later([done, r] { done(r); });
}

// The reply all three requests share: not ok, the class's error and no record.
void NoRecordStore::accountStatus(const QString&, std::function<void(RecordReply)> done)
{
    if (done)
        later([done] { done({false, error, std::nullopt}); });
}

void NoRecordStore::saveZone(const QString&, const QString&, std::function<void(RecordReply)> done)
{
    // Ignores what was to be saved and passes the callback on, so a save fails with the same reply
    // as the account check.
    accountStatus({}, std::move(done));
}

void NoRecordStore::saveRecord(const QString&, const QString&, const QString&, const QString&,
                               const QMap<QString, QString>&, std::function<void(RecordReply)> done)
{
    accountStatus({}, std::move(done));
}

} // namespace platform::lnx

#pragma once
// Calendar and Mail access for the agents that read them: the calendar authorisation and a
// one-line note about Mail, re-read on request, and the two actions that ask for each
// permission or, once refused, lead the user to System Settings. Main thread.
#include <QObject>
#include <QString>
#include <functional>

namespace platform {
class Calendar;
class Privacy;
class Scripts;
struct ScriptResult;
} // namespace platform

class MacAccess : public QObject {
    Q_OBJECT
public:
    // The script whose first run makes the platform ask for the Automation permission.
    static inline const QString mailScript = QStringLiteral("tell application \"Mail\" to count of accounts");
    static inline const QString mailBundle = QStringLiteral("com.apple.mail");
    static inline const QString asking = QStringLiteral("Asking\u2026");
    static inline const QString allowed = QStringLiteral("Allowed");
    static inline const QString unreachable = QStringLiteral("Couldn't reach Mail");

    struct Deps {
        platform::Calendar* calendar = nullptr;
        platform::Scripts* scripts = nullptr;
        platform::Privacy* privacy = nullptr; // opens the Calendars pane
        std::function<QString()> appName;
        std::function<void(const QString&)> log;
        // The running app's (the installed desktop's), as src/app/wiring/shell_wiring.cpp makes
        // them.
        static Deps process();
    };

    explicit MacAccess(Deps deps, QObject* parent = nullptr);
    static MacAccess& shared();

    // The platform's raw calendar status (0 not determined … 4 write only).
    int calendar() const { return calendar_; }
    // Empty until a clear answer or a request.
    const QString& mailNote() const { return mailNote_; }
    QString calendarLabel() const;
    static QString calendarLabelFor(int status, const QString& appName);
    static QString mailDenied(const QString& appName);
    // The note a run of the Mail script leaves.
    static QString mailNoteFor(const platform::ScriptResult& result, const QString& appName);

    // Re-reads both states without asking the user anything.
    void refresh();
    // Asks for full calendar access, or opens the Calendars pane when it was denied.
    void requestCalendar();
    // Scripts Mail once (which asks the user the first time) and records the outcome.
    void requestMail();

signals:
    void calendarChanged(int status);
    void mailNoteChanged(const QString& note);

private:
    QString appName() const;
    void setMailNote(const QString& note);
    void log(const QString& text) const;

    Deps deps_;
    int calendar_ = 0;
    QString mailNote_;
};

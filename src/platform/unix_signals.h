#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the Qt event loop: the handler only
// writes a byte to a pipe, and the loop reads it and quits whatever is open.
#include <QObject>

namespace platform {

// Ends the application: every running event loop returns, the nested ones of an open alert or
// dialog included, and no new one starts. Unlike QCoreApplication::quit() no window is asked to
// close first, so an alert that cannot be dismissed (or a window that refuses to close) does not
// cancel it.
void quitApplication(int status = 0);

class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
signals:
    void received(int signal);
};

} // namespace platform

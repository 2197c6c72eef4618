#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the Qt event loop: the handler only
// writes a byte to a pipe, and the loop reads it and quits.
#include <QObject>

namespace platform {

class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;
signals:
    void received(int signal);
};

} // namespace platform

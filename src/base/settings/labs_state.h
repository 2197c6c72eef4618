#pragma once
// The settings window's redraw counter: a pane that writes a setting straight into the defaults
// adds one, and the open panes read their values again. It carries no data.
#include <QObject>

class LabsState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    int version() const { return version_; }
    void bump()
    {
        ++version_;
        emit versionChanged(version_);
    }

signals:
    void versionChanged(int version);

private:
    int version_ = 0;
};

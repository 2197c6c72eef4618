#pragma once
// Keeping the machine awake while work runs, and hearing that it woke.
#include <QObject>
#include <QString>

namespace platform {

class Power : public QObject {
    Q_OBJECT
public:
    // "PreventUserIdleSystemSleep" and a reason; answers an id, 0 when it failed.
    virtual quint32 createAssertion(const QString& type, const QString& name) = 0;
    virtual void release(quint32 id) = 0;
signals:
    void didWake();
};

} // namespace platform

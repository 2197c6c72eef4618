#pragma once
// Idle-sleep inhibition through logind: Inhibit("idle", ...) hands back a file descriptor that
// holds the lock until it is closed. Wake is logind's PrepareForSleep(false). Without logind
// (containers, CI) an assertion answers 0 and says so once.
#include "platform/power.h"

#include <QHash>
#include <atomic>

namespace platform::lnx {

class LogindPower final : public Power {
    Q_OBJECT
public:
    LogindPower();
    ~LogindPower() override;
    quint32 createAssertion(const QString& type, const QString& name) override;
    void release(quint32 id) override;

private slots:
    void prepareForSleep(bool starting);

private:
    QHash<quint32, int> fds_; // id -> the held descriptor
    quint32 next_ = 1;
    std::atomic_flag told_;
};

} // namespace platform::lnx

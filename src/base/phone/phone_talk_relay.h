#pragma once
#include "base/live/live_session_delegate.h"
#include "base/phone/phone_talk.h"

#include <QObject>
#include <QPointer>

// The delegate of one live session. A session that was closed and replaced may still report;
// its relay is gone by then, so nobody hears it.
class PhoneTalk::Relay final : public QObject, public LiveSessionDelegate {
public:
    Relay(PhoneTalk& owner, quint64 generation) : owner_(&owner), generation_(generation) {}
    void spoke(const QString& sentence, const QString&) override
    {
        if (owner_)
            owner_->spoke(generation_, sentence);
    }
    void finished(const QString& turn, const std::optional<QString>& sessionID, bool ok) override
    {
        if (owner_)
            owner_->finished(generation_, turn, sessionID, ok);
    }

private:
    QPointer<PhoneTalk> owner_;
    const quint64 generation_;
};

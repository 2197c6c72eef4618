#pragma once
// One heading of the sessions list and the sessions under it, in the order they show.
#include "base/history/history_session.h"

#include <QList>
#include <QString>

struct SessionGroup {
    QString name;
    QList<HistorySession> sessions;
    bool operator==(const SessionGroup&) const = default;
};

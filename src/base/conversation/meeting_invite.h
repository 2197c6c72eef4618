#pragma once
// A request to open the call-a-meeting sheet for one team.
#include <QString>
#include <QUuid>

struct MeetingInvite {
    QUuid id = QUuid::createUuid(); // the sheet's identity
    QString team;

    bool operator==(const MeetingInvite&) const = default;
};

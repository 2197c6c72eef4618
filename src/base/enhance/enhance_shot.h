#pragma once
// One picture attached to the ask, with the user's note on it.
#include <QByteArray>
#include <QString>
#include <QUuid>

struct EnhanceShot {
    QUuid id;       // given when attached
    QByteArray png; // the picture as PNG bytes
    QString note;   // empty at first

    bool operator==(const EnhanceShot&) const = default;
};

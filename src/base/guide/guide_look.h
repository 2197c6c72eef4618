#pragma once
// One reading of the screen taken ahead while the user types the goal, with its picture.
#include "base/guide/guide_control.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>

namespace Guide {
struct Look {
    qint64 pid = 0;
    qint64 atMs = 0; // when its picture arrived; its age decides whether it is still fresh
    platform::AxRect window;
    GuideControls found;
    std::optional<QByteArray> png;
    std::optional<QString> title;
    QSet<QString> titles;
};
} // namespace Guide

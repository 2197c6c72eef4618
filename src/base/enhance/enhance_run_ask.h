#pragma once
// The ask and picture notes an enhance run was given, read back from its request text.
#include <QString>
#include <QStringList>

namespace EnhanceHistory {

struct RunAsk {
    QString ask;
    QStringList notes;

    bool operator==(const RunAsk&) const = default;
};

} // namespace EnhanceHistory

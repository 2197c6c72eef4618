#pragma once
// The assistant persona's name, read afresh on every use.
#include <QString>

namespace platform { class Defaults; }

namespace Marlo {
// The setting "marlo.name" with spaces and tabs removed from both ends, else "Marlo".
QString name();
QString name(const platform::Defaults& defaults);
// The trimming rule alone.
QString nameFrom(const QString& stored);
} // namespace Marlo

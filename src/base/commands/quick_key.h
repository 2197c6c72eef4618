#pragma once
// A key typed at the start of a Claude Code message ("!" for a shell command). Identified by `keys`.
#include <QString>

struct QuickKey {
    QString keys;
    QString what;
    bool operator==(const QuickKey&) const = default;
};

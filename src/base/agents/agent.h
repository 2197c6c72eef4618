#pragma once
// One agent folder as the store read it: agents/<name>/ in the data home, or a built-in one in
// the engine root's "agents" folder.
#include "base/agents/mission.h"

#include <QString>
#include <optional>

struct Agent {
    QString name;    // the folder's name; also the record's identity
    QString icon;    // agent.json's "icon", else "person.crop.circle"
    QString summary; // the persona's "> " line, else empty
    QString dir;     // the agent folder that was read
    std::optional<Mission> mission;

    bool operator==(const Agent&) const = default;

    static inline const QString defaultIcon = QStringLiteral("person.crop.circle");

    // The first line of a persona that begins with "> ", without those two characters and
    // otherwise untouched; empty when no line does.
    static QString summaryOf(const QString& persona);
};

size_t qHash(const Agent& a, size_t seed = 0);

#pragma once
// One hold-to-talk key combination of the voice agent, in the platform's modifier bits (the
// Linux backend maps its keys onto them, see docs/platform.md), and the five offered.
#include <QList>
#include <QString>
#include <optional>

struct VoiceHotkey {
    QString id;    // stored under "voiceHotkey"
    QString label; // what the settings and the dock's menu show
    quint64 flags = 0;
    // Only the right-hand key of its one modifier counts.
    bool rightOnly = false;

    // Rows are told apart by their id alone.
    bool operator==(const VoiceHotkey& other) const { return id == other.id; }

    static const QList<VoiceHotkey>& all();
    // The stored id's row, else "fn+control".
    static const VoiceHotkey& stored(const std::optional<QString>& id);
    // Whether a modifier change leaves exactly this combination held. Caps lock and the other
    // bits are ignored; the device bits only tell the right command key.
    bool heldIn(quint64 eventFlags) const;

    // Shift, control, option, command and function: the bits a combination is compared on.
    static constexpr quint64 compared = 0x9E0000;
    static constexpr quint64 rightCommandBit = 0x10;
};

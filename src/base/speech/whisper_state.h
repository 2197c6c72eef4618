#pragma once
// What the Whisper model manager is doing or last did. The text names the model, or for a
// failure the error's description.
#include <QString>
#include <cstdint>

struct WhisperState {
    enum class Kind : uint8_t { none, downloading, loading, ready, failed };
    Kind kind = Kind::none;
    QString text;
    static WhisperState none() { return {}; }
    static WhisperState downloading(const QString& id) { return {Kind::downloading, id}; }
    static WhisperState loading(const QString& id) { return {Kind::loading, id}; }
    static WhisperState ready(const QString& id) { return {Kind::ready, id}; }
    static WhisperState failed(const QString& why) { return {Kind::failed, why}; }
    bool operator==(const WhisperState&) const = default;
};

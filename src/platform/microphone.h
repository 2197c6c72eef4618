#pragma once
// The desktop's microphone for dictation: recording hands over 16 kHz mono samples in chunks on
// the thread that started it, until stop(). A file source stands in for it in tests and on the
// simulated desktop.
#include <QString>
#include <QVector>
#include <functional>

namespace platform {

class Microphone {
public:
    virtual ~Microphone() = default;
    using Chunk = std::function<void(const QVector<float>& samples)>;
    // Whether the desktop has a microphone at all.
    virtual bool present() const = 0;
    // Whether the microphone's sound can be turned into 16 kHz mono samples at all.
    virtual bool formatSupported() const = 0;
    // Starts recording; false with the reason in `error` when it cannot.
    virtual bool start(Chunk chunk, QString* error) = 0;
    // Ends recording at once: no chunk comes after it returns.
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

// The desktop's microphone (Qt Multimedia's default input), made on first use.
Microphone& microphone();

} // namespace platform

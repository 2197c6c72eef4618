#pragma once
// Cutting a byte stream that arrives in pieces into lines. The start of a line that has not
// reached its line feed yet is held until it does, up to a cap: a stream with no line ends (a
// huge or binary file) must not grow the held bytes without end, so a line that outgrows the
// cap is dropped, and what follows up to its line feed is skipped.
#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace foundation {

class LineCarry {
public:
    using Line = std::function<void(QByteArrayView line)>;

    explicit LineCarry(qsizetype cap) : cap_(cap) {}

    // Hands each line `bytes` completes to `line` (without its line feed, empty lines too), the
    // held start first; keeps the rest. Returns how many line feeds `bytes` held.
    qsizetype feed(QByteArrayView bytes, const Line& line);
    // The held rest as a last line (the stream has ended), when there is one within the cap.
    void flush(const Line& line);
    void clear();

    // The start of the line under way (empty while an overlong one is skipped).
    const QByteArray& held() const { return held_; }
    // A line outgrew the cap and is being skipped to its line feed.
    bool skipping() const { return skipping_; }
    // How many lines were dropped so far for outgrowing the cap (counted when one starts to
    // be skipped).
    qsizetype dropped() const { return dropped_; }
    qsizetype cap() const { return cap_; }

private:
    void hold(const char* p, qsizetype n);

    qsizetype cap_;
    QByteArray held_;
    bool skipping_ = false;
    qsizetype dropped_ = 0;
};

} // namespace foundation

/*
 * Splits incoming bytes at line feeds: feed passes finished lines on and gives the unfinished tail
 * to hold, which keeps it or, past the cap, drops it and starts skipping.
 */
#include "base/foundation/line_carry.h"

#include <cstring>

namespace foundation {

void LineCarry::hold(const char* p, qsizetype n)
{
    // With a cap of 10 and 8 bytes held, 2 more fit, while 3 more drop the line.
    if (held_.size() + n > cap_) {
        held_.clear();
        held_.squeeze();
        skipping_ = true;
        ++dropped_;
        return;
    }
    held_.append(p, n);
}

qsizetype LineCarry::feed(QByteArrayView bytes, const Line& line)
{
    qsizetype feeds = 0;
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        if (!nl) {
            if (!skipping_)
                hold(p, end - p);
            break;
        }
        ++feeds;
        // This line feed ends a line that hold already counted as dropped, so only the skipping
        // stops.
        if (skipping_) {
            skipping_ = false;
        } else if (!held_.isEmpty()) {
            // The held start and this piece make one line, still within the cap.
            if (held_.size() + (nl - p) <= cap_)
                line(held_.append(p, nl - p));
            else
                ++dropped_;
            held_.clear();
        } else {
            line(QByteArrayView(p, nl - p));
        }
        p = nl + 1;
    }
    return feeds;
}

void LineCarry::flush(const Line& line)
{
    if (!skipping_ && !held_.isEmpty())
        line(held_);
    clear();
}

void LineCarry::clear()
{
    held_.clear();
    skipping_ = false;
}

} // namespace foundation

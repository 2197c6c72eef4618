#pragma once
#include <QtGlobal>

#include <vector>

namespace engine {

// A set of hashed ids (replies, requests): a flat open-addressed table, since a year of
// transcripts holds hundreds of thousands of replies and each report meets them all.
class UsageIdSet {
public:
    // Room for `expected` ids; no more may be put in.
    explicit UsageIdSet(size_t expected)
    {
        size_t n = 16;
        while (n < expected * 2)
            n *= 2;
        slots_.assign(n, 0);
    }
    size_t size() const { return size_; }
    // True when the id was not there yet.
    bool insert(quint64 id)
    {
        if (id == 0) { // the empty slot's mark: kept apart
            const bool first = !zero_;
            zero_ = true;
            size_ += first ? 1 : 0;
            return first;
        }
        const size_t mask = slots_.size() - 1;
        for (size_t i = size_t(id * 0x9E3779B97F4A7C15ULL >> 17) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == id)
                return false;
            if (slots_[i] == 0) {
                slots_[i] = id;
                ++size_;
                return true;
            }
        }
    }

private:
    std::vector<quint64> slots_;
    bool zero_ = false;
    size_t size_ = 0;
};

} // namespace engine

#pragma once
#include <QtGlobal>

#include <vector>

namespace engine {

// A set of hashed ids (replies, requests): a flat open-addressed table, since a year of
// transcripts holds hundreds of thousands of replies and each report meets them all. It starts
// with room for `expected` ids and doubles when half full, so a set of a week's requests costs a
// week's, not the whole history's.
class UsageIdSet {
public:
    explicit UsageIdSet(size_t expected = 0) { slots_.assign(roomFor(expected), 0); }
    size_t size() const { return size_; }
    bool contains(quint64 id) const
    {
        if (id == 0)
            return zero_;
        const size_t mask = slots_.size() - 1;
        for (size_t i = size_t(id * 0x9E3779B97F4A7C15ULL >> 17) & mask;; i = (i + 1) & mask) {
            if (slots_[i] == id)
                return true;
            if (slots_[i] == 0)
                return false;
        }
    }
    // True when the id was not there yet.
    bool insert(quint64 id)
    {
        if (id == 0) { // the empty slot's mark: kept apart
            const bool first = !zero_;
            zero_ = true;
            size_ += first ? 1 : 0;
            return first;
        }
        if (!place(slots_, id))
            return false;
        ++size_;
        if (size_ * 2 > slots_.size()) {
            std::vector<quint64> larger(slots_.size() * 2, 0);
            for (const quint64 kept : slots_)
                if (kept != 0)
                    place(larger, kept);
            slots_.swap(larger);
        }
        return true;
    }

private:
    static size_t roomFor(size_t expected)
    {
        size_t n = 16;
        while (n < expected * 2)
            n *= 2;
        return n;
    }
    // True when the id was not in `table` and went in.
    static bool place(std::vector<quint64>& table, quint64 id)
    {
        const size_t mask = table.size() - 1;
        for (size_t i = size_t(id * 0x9E3779B97F4A7C15ULL >> 17) & mask;; i = (i + 1) & mask) {
            if (table[i] == id)
                return false;
            if (table[i] == 0) {
                table[i] = id;
                return true;
            }
        }
    }

    std::vector<quint64> slots_;
    bool zero_ = false;
    size_t size_ = 0;
};

} // namespace engine

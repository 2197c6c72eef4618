#pragma once
#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace engine {

// A set of hashed ids (replies, requests): a flat open-addressed table, since a year of
// transcripts holds hundreds of thousands of replies and each report meets them all. It starts
// with room for `expected` ids and doubles when half full, so a set of a week's requests costs a
// week's, not the whole history's. Each id may carry a few marks (the spans a request was met
// in): one look-up per id however many spans are counted.
class UsageIdSet {
public:
    explicit UsageIdSet(size_t expected = 0)
    {
        slots_.assign(roomFor(expected), 0);
        marks_.assign(slots_.size(), 0);
    }
    size_t size() const { return size_; }
    bool contains(quint64 id) const { return marksAt(id) != nullptr; }
    // The marks of the id; 0 when it is not there.
    quint8 marksOf(quint64 id) const
    {
        const quint8* marks = marksAt(id);
        return marks ? *marks : 0;
    }
    // True when the id was not there yet.
    bool insert(quint64 id) { return add(id, 0) != 0; }
    // Puts the id in with `marks` added to its own; the marks it did not have yet.
    quint8 mark(quint64 id, quint8 marks) { return quint8(add(id, marks)); }
    // Empties the set, keeping its room: sets of one size, one after another, cost no memory of
    // their own.
    void clear()
    {
        std::fill(slots_.begin(), slots_.end(), 0);
        std::fill(marks_.begin(), marks_.end(), 0);
        zero_ = false;
        zeroMarks_ = 0;
        size_ = 0;
    }
    // Calls `take(id, marks)` for every id.
    template <typename Take> void forEach(const Take& take) const
    {
        if (zero_)
            take(quint64(0), zeroMarks_);
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i] != 0)
                take(slots_[i], marks_[i]);
    }

private:
    // Where the id's marks are; null when it is not there.
    const quint8* marksAt(quint64 id) const
    {
        if (id == 0)
            return zero_ ? &zeroMarks_ : nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = first(id, mask);; i = (i + 1) & mask) {
            if (slots_[i] == id)
                return &marks_[i];
            if (slots_[i] == 0)
                return nullptr;
        }
    }
    static size_t roomFor(size_t expected)
    {
        size_t n = 16;
        while (n < expected * 2)
            n *= 2;
        return n;
    }
    static size_t first(quint64 id, size_t mask) { return size_t(id * 0x9E3779B97F4A7C15ULL >> 17) & mask; }
    // The marks newly set, with newId (the id was not there yet) besides: nonzero when either.
    static constexpr quint16 newId = 0x100;
    quint16 add(quint64 id, quint8 marks)
    {
        if (id == 0) { // the empty slot's mark: kept apart
            const quint16 fresh = quint16(marks & ~zeroMarks_) | (zero_ ? 0 : newId);
            size_ += zero_ ? 0 : 1;
            zero_ = true;
            zeroMarks_ |= marks;
            return fresh;
        }
        const size_t mask = slots_.size() - 1;
        size_t i = first(id, mask);
        while (slots_[i] != 0 && slots_[i] != id)
            i = (i + 1) & mask;
        const quint8 fresh = marks & ~marks_[i];
        marks_[i] |= marks;
        if (slots_[i] == id)
            return fresh;
        slots_[i] = id;
        ++size_;
        if (size_ * 2 > slots_.size())
            grow();
        return fresh | newId;
    }
    void grow()
    {
        std::vector<quint64> larger(slots_.size() * 2, 0);
        std::vector<quint8> largerMarks(larger.size(), 0);
        const size_t mask = larger.size() - 1;
        for (size_t k = 0; k < slots_.size(); ++k) {
            if (slots_[k] == 0)
                continue;
            size_t i = first(slots_[k], mask);
            while (larger[i] != 0)
                i = (i + 1) & mask;
            larger[i] = slots_[k];
            largerMarks[i] = marks_[k];
        }
        slots_.swap(larger);
        marks_.swap(largerMarks);
    }

    std::vector<quint64> slots_;
    std::vector<quint8> marks_;
    bool zero_ = false;
    quint8 zeroMarks_ = 0;
    size_t size_ = 0;
};

} // namespace engine

/*
 * Remembers keys in a queue for their age and a hash for lookup, changed together: the 4097th key
 * sheds 1024 and leaves 3073.
 */
#include "base/phone/relay_seen.h"

void RelaySeen::add(const QString& key)
{
    if (set_.contains(key))
        return;
    order_.push_back(key);
    set_.insert(key, true);
    if (order_.size() > keep) {
        for (int i = 0; i < shed; ++i) {
            set_.remove(order_.front());
            order_.pop_front();
        }
    }
}

QStringList RelaySeen::keys() const { return QStringList(order_.begin(), order_.end()); }

void RelaySeen::assign(const QStringList& keys)
{
    order_.clear();
    set_.clear();
    // Going through add skips duplicates and applies the cap.
    for (const QString& k : keys)
        add(k);
}

#pragma once
// The messages already opened, so that one copied by the relay is handled once. The newest
// 4096 are kept: past that the oldest 1024 go in one step.
#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>

class RelaySeen {
public:
    static constexpr int keep = 4096;
    static constexpr int shed = 1024;

    bool contains(const QString& key) const { return set_.contains(key); }
    void add(const QString& key);
    int size() const { return static_cast<int>(order_.size()); }
    // Oldest first.
    QStringList keys() const;
    void assign(const QStringList& keys);

private:
    std::deque<QString> order_;
    QHash<QString, bool> set_;
};

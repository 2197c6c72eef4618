#pragma once
// One saved ask as its entry.json holds it: the ask as typed, one note per picture, the
// rewritten prompt, the time of the latest save and whether the ask was ever sent. The file is
// one compact JSON object; `at` is seconds since 1 January 2001 UTC.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace EnhanceHistory {

struct Entry {
    QString ask;
    QStringList notes;
    QString result;
    QDateTime at;
    bool sent = false;

    bool operator==(const Entry&) const = default;

    QByteArray toJson() const;
    // None unless all five keys are there with their types (others are ignored).
    static std::optional<Entry> fromJson(const QByteArray& bytes);
};

} // namespace EnhanceHistory

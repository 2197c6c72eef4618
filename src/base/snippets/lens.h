#pragma once
// One snippet: a Markdown file in a set.
#include <QHash>
#include <QString>

struct Lens {
    QString name;  // the file's base name, lower-cased
    QString group; // the set it was listed from, as the caller named it
    QString url;   // the path of its ".md" file, with the spelling it has on disk

    // Its identity in lists.
    QString id() const { return group + u'/' + name; }
    bool operator==(const Lens&) const = default;
};

inline size_t qHash(const Lens& lens, size_t seed = 0) { return qHashMulti(seed, lens.name, lens.group, lens.url); }

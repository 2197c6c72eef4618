#pragma once
// One model a use offers with a note of its own on how it does there (the enhancer's and the
// screen guide's choices): its alias, its name and the note.
#include <QString>

struct ModelRow {
    QString id;
    QString name;
    QString note;
    bool operator==(const ModelRow&) const = default;
};

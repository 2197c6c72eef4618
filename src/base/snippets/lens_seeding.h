#pragma once
// What offering the built-in snippets at a start did.
#include <QString>
#include <QStringList>

struct LensSeeding {
    QStringList added; // copied into the user's sets, in the order they were copied
    QString problem;   // why nothing was offered, when something stood in the way
};

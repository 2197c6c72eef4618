#pragma once
// Short labels for pasted pictures ("🖼 1", "🖼 2"…) so the words the user types can refer to
// them. Numbering goes on while labels follow each other within five minutes.
#include "base/foundation/clock.h"

#include <QString>
#include <QStringList>

namespace platform {
class Defaults;
}

class PictureLabels {
public:
    static constexpr double runSeconds = 300;

    PictureLabels(platform::Defaults& defaults, const foundation::Clock& clock) : defaults_(defaults), clock_(clock) {}

    // "screenshots.number": whether pasted pictures get a label (true unless a Bool says no).
    bool numberPictures() const;
    // "screenshots.lines": blank lines before every label after the first, 1 by default, 0…5.
    int linesBetween() const;
    // The next label; advances the numbering.
    QString next();
    // The next label follows `n` (the enhancer sent that many pictures itself).
    void continueAfter(qint64 n);
    // The settings the labels read and write, for a copy to label on.
    static QStringList keys();

private:
    platform::Defaults& defaults_;
    const foundation::Clock& clock_;
};

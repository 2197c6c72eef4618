/*
 * Makes the label text for a pasted picture and keeps its number and time in the settings, so the
 * numbering carries over between objects that share those settings.
 */
#include "base/paste/picture_labels.h"

#include "base/foundation/setting.h"
#include "base/paste/paste_settings.h"

#include <algorithm>

namespace {
const Setting<bool>& numbered = paste_settings::numberPictures;
const Setting<qint64>& lines = paste_settings::pictureLines;
const Setting<qint64>& lastNumber = paste_settings::lastPictureNumber;
const Setting<double>& lastAt = paste_settings::lastPictureAt;
} // namespace

bool PictureLabels::numberPictures() const { return numbered.get(defaults_); }

// Clamped before the cast to int: a stored 9 gives 5 and -2 gives 0.
int PictureLabels::linesBetween() const { return int(std::clamp<qint64>(lines.get(defaults_), 0, 5)); }

QString PictureLabels::next()
{
    const double now = clock_.nowSeconds();
    // With 4 as the last number, the next is 5 after 299 s but 1 once 300 s have passed.
    const qint64 n = now - lastAt.get(defaults_) < runSeconds ? lastNumber.get(defaults_) + 1 : 1;
    lastNumber.set(defaults_, n);
    lastAt.set(defaults_, now);
    QString label = n != 1 ? QString(linesBetween(), u'\n') : QString();
    // The frame-with-picture character, without a variation selector.
    label += QStringLiteral("\U0001F5BC ") + QString::number(n) + u' ';
    return label;
}

void PictureLabels::continueAfter(qint64 n)
{
    lastNumber.set(defaults_, n);
    // The time is renewed too, or a label after an old run would start at 1 despite `n`.
    lastAt.set(defaults_, clock_.nowSeconds());
}

QStringList PictureLabels::keys() { return {numbered.key, lines.key, lastNumber.key, lastAt.key}; }

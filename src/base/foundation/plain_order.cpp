/*
 * Compares texts through composed code point keys; plainSort reaches plainKey through plainLess,
 * so both keys are built again for each comparison.
 */
#include "base/foundation/plain_order.h"

#include <algorithm>

namespace foundation {

std::u32string plainKey(const QString& text)
{
    const QList<uint> points = text.normalized(QString::NormalizationForm_C).toUcs4();
    return std::u32string(points.begin(), points.end());
}

bool plainLess(const QString& a, const QString& b) { return plainKey(a) < plainKey(b); }

void plainSort(QStringList& texts) { std::stable_sort(texts.begin(), texts.end(), plainLess); }

} // namespace foundation

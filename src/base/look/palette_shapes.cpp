/*
 * Chooses how strongly a field box is filled and framed: dark drawing gets the larger opacities, a
 * subtle box the smaller ones.
 */
#include "base/look/palette_shapes.h"

namespace Shapes {

FieldOpacity fieldOpacity(bool subtle, Palette::Scheme scheme)
{
    const bool dark = scheme == Palette::Scheme::dark;
    if (subtle)
        return dark ? FieldOpacity{0.04, 0.10} : FieldOpacity{0.025, 0.08};
    return dark ? FieldOpacity{0.07, 0.18} : FieldOpacity{0.045, 0.14};
}

} // namespace Shapes

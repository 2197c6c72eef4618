#pragma once
// How a check mode pictures the guide's bubble: the views lend it, since the rules draw nothing.
// It draws the bubble over `state` in `scheme` off screen, lets the main loop run `settleMs` so
// the bubble lays itself out, and writes a PNG to `path`; a picture that cannot be made or
// written is skipped, without a word and without changing the check's result.
#include "base/look/palette.h"

#include <QString>
#include <functional>

class GuideState;

namespace Guide {

using BubbleShot = std::function<void(GuideState& state, Palette::Scheme scheme, int settleMs, const QString& path)>;
// The same picture for a check that fails without it: true when the file was written.
using BubbleWrite = std::function<bool(GuideState& state, Palette::Scheme scheme, int settleMs, const QString& path)>;

} // namespace Guide

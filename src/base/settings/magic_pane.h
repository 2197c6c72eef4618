#pragma once
// What the Magic and Enhance panes say around their model choices: the two sections' footers.
// The choices themselves are the features' own tables.
#include <QString>

namespace MagicPane {

inline const QString guideFooter = QStringLiteral(
    "The model that reads your screen and rings each thing to click. Times are to the first ring, from a ready "
    "Claude on this Mac. Haiku 4.5 runs with thinking off. If your Claude Code can't run the one you pick, Guide me "
    "says so and the closest one it has rings instead.");
inline const QString enhanceFooter = QStringLiteral(
    "The model that rewrites your ask into a prompt. Times are typical, from a ready Claude on this Mac; a big ask "
    "with many pictures takes longer. Haiku 5.5 runs at low effort, Haiku 4.5 with thinking off. If your Claude Code "
    "can't run the one you pick, Enhance says so and the closest one it has answers. Your next Enhance uses the new "
    "pick, on your own Claude plan, through Claude Code.");

} // namespace MagicPane

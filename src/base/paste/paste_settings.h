#pragma once
// The paste route's user settings: where a paste goes, which apps are chat apps, and the picture
// labels' numbering.
#include "base/foundation/setting.h"
#include "platform/defaults.h"

namespace paste_settings {

// One of PasteTargets' raw values; anything else reads as claude, as the settings show it.
inline const Setting<QString> pasteTarget{QStringLiteral("pasteTarget"), QStringLiteral("claude")};
// The identifiers of the Claude app and of the second chat app; an empty set is the code's own.
inline const Setting<QStringList> claudeApps{QStringLiteral("chatApps.claude"),
                                             {QStringLiteral("com.anthropic.claudefordesktop")}};
inline const Setting<QStringList> secondApps{QStringLiteral("chatApps.second"), {QStringLiteral("com.anysphere.sand")}};

// The picture labels: whether pictures are numbered, the blank lines between them, the last
// number given and when (seconds since 1970).
inline const Setting<bool> numberPictures{QStringLiteral("screenshots.number"), true};
inline const Setting<qint64> pictureLines{QStringLiteral("screenshots.lines"), 1};
inline const Setting<qint64> lastPictureNumber{QStringLiteral("pictures.n"), 0};
inline const Setting<double> lastPictureAt{QStringLiteral("pictures.at"), 0};
// Numbering starts over: the time is stored as the integer 0, which reads as never.
inline void restartNumbering(platform::Defaults& defaults) { defaults.set(lastPictureAt.key, qint64(0)); }

} // namespace paste_settings

#pragma once
// What the enhance agent is handed and what comes back: the request text built from the rough
// ask and the pictures' notes, the one picture sheet on which every attached picture is stacked
// under its numbered label ("🖼 1", "🖼 2", …, the numbers the notes use), and the rule that
// turns the agent's answer into the prompt shown. Pure: nothing is kept or written.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Enhance {

// U+1F5BC, the mark every picture label starts with.
inline const QString pictureMark = QString::fromUtf8("\xF0\x9F\x96\xBC");
// "🖼 <n>"
QString pictureLabel(int n);

// Sheet layout, in points (one point is one pixel of the sheet).
inline constexpr int sheetMaxWidth = 1600;
inline constexpr int sheetBand = 44;
inline constexpr int sheetLabelSize = 26;

// The request text: the ask between "<ask>" lines, the notes block and picture count when
// there are notes, then the instruction. `ask` comes trimmed; a blank note reads "(no note)".
QString message(const QString& ask, const QStringList& notes);
// The sheet as PNG bytes: pictures that do not decode are left off (the labels then number
// those that do); none when no picture decodes.
std::optional<QByteArray> sheet(const QList<QByteArray>& pictures);
// The text between the first "<prompt>" and the first "</prompt>" after it (the whole answer
// when either is missing), dashes made commas, trimmed. May be empty.
QString unwrap(const QString& answer);

} // namespace Enhance

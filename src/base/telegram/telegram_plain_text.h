#pragma once
// Markdown turned into the plain text Telegram shows as written: code fences dropped (their
// lines kept as they are), heading marks removed, list markers made bullets, bold and italic
// marks dropped, links written "text (address)", backticks removed, runs of blank lines
// squeezed to one.
#include <QString>

namespace telegram_text {
QString plainText(const QString& markdown);
}

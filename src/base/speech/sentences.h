#pragma once
// A text's sentences as the text services find them, each trimmed of white space and line
// breaks, empty ones left out.
#include <QString>
#include <QStringList>

namespace Sentences {

QStringList of(const QString& text);

} // namespace Sentences

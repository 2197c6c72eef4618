#pragma once
// The labels the usage window is made of: a text in one of the type scale's styles, in the
// primary, secondary or tertiary colour or a hue of its own, with the desktop's words (this
// computer, not this Mac) and an optional hover help; a symbol beside a text; "**" marks drawn
// bold.
#include "gui/shell/look.h"

#include <QColor>
#include <QLabel>
#include <QString>
#include <optional>

namespace UsageLabel {

enum class Ink { primary, secondary, tertiary };

QLabel* text(const QString& text, Look::Text style, QWidget* parent, Ink ink = Ink::primary,
             std::optional<QFont::Weight> weight = std::nullopt);
// A symbol and a text in one row, in `color` (the secondary colour when none).
QWidget* withSymbol(const QString& symbol, const QString& text, Look::Text style, QWidget* parent,
                    std::optional<QColor> color = std::nullopt, const QString& help = {});
// A text whose "**…**" parts are bold, wrapped to the width it is given.
QLabel* emphasised(const QString& text, Look::Text style, QWidget* parent, Ink ink = Ink::secondary);
QColor inkOf(Ink ink, const QPalette& palette);

} // namespace UsageLabel

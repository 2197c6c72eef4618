/*
 * Builds ready styled labels for the usage window from a text, a type style and an ink. Each
 * builder passes its words through the desktop's wording, sets the font and then the colour. The
 * symbol row is built on the plain label, and the emphasised one makes its own rich text.
 */
#include "gui/usage/usage_label.h"

#include "gui/shell/shown.h"
#include "platform/words.h"

#include <QHBoxLayout>

namespace UsageLabel {

QColor inkOf(Ink ink, const QPalette& palette)
{
    switch (ink) {
    case Ink::secondary:
        return Look::secondary(palette);
    case Ink::tertiary:
        return Look::tertiary(palette);
    case Ink::primary:
        break;
    }
    return palette.color(QPalette::WindowText);
}

QLabel* text(const QString& text, Look::Text style, QWidget* parent, Ink ink, std::optional<QFont::Weight> weight)
{
    auto* l = new QLabel(parent);
    // Plain text, so that angle brackets in a name are shown as typed and not read as markup.
    l->setTextFormat(Qt::PlainText);
    gui::Shown::setText(l, text);
    l->setFont(Look::font(l->font(), style, weight));
    // Primary ink is not tinted, so the label keeps the colour of the palette it inherits.
    if (ink != Ink::primary)
        Look::tint(l, inkOf(ink, l->palette()));
    return l;
}

QWidget* withSymbol(const QString& symbol, const QString& words, Look::Text style, QWidget* parent,
                    std::optional<QColor> color, const QString& help)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(Look::Margin::none);
    layout->setSpacing(Look::Space::tight);
    QLabel* label = text(words, style, row, Ink::secondary);
    const QColor c = color.value_or(Look::secondary(row->palette()));
    Look::tint(label, c);
    // The symbol's side is the height of the label's font, so the label is made first.
    const int side = QFontMetrics(label->font()).height();
    layout->addWidget(Look::symbol(symbol, c, side, row), 0, Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    if (!help.isEmpty())
        gui::Shown::setToolTip(row, help);
    return row;
}

QLabel* emphasised(const QString& text, Look::Text style, QWidget* parent, Ink ink)
{
    QString html;
    const QStringList parts = gui::Shown::words(text).split(QStringLiteral("**"));
    // Pieces at odd positions stood between two marks: "a **b** c" splits into "a ", "b" and " c",
    // and only "b" is bold. A mark left open makes the rest bold. Each piece is escaped before its
    // tags go on, so only these tags act as markup.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString piece = parts.at(i).toHtmlEscaped();
        html += i % 2 ? QStringLiteral("<b>") + piece + QStringLiteral("</b>") : piece;
    }
    auto* l = new QLabel(html, parent);
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    l->setOpenExternalLinks(false);
    l->setWordWrap(true);
    l->setFont(Look::font(l->font(), style));
    if (ink != Ink::primary)
        Look::tint(l, inkOf(ink, l->palette()));
    return l;
}

} // namespace UsageLabel

/*
 * Builds two plain widgets: a wrapped, tinted label, and a page that sets a bold title above such
 * a label.
 */
#include "gui/shell/page_view.h"

#include "base/look/palette.h"
#include "gui/shell/look.h"

#include <QLabel>
#include <QVBoxLayout>

QLabel* secondaryLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    Look::tint(l, Palette::secondary());
    return l;
}

QWidget* placeholderPage(const QString& title, const QString& text, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(Look::Margin::wide);
    auto* heading = new QLabel(title, w);
    heading->setFont(Look::font(heading->font(), Look::Text::title2, QFont::Bold));
    v->addWidget(heading);
    v->addWidget(secondaryLabel(text, w));
    // The stretch takes up the spare height, so the heading and the note stay at the top.
    v->addStretch(1);
    return w;
}

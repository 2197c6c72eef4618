/*
 * Puts a caption and a given widget at opposite ends of a row, taking the widget over as a child
 * and hiding an empty caption.
 */
#include "gui/mission_editor/labeled_row.h"

#include "gui/shell/look.h"

#include <QHBoxLayout>
#include <QLabel>

LabeledRow::LabeledRow(const QString& label, QWidget* content, QWidget* parent)
    : QWidget(parent), caption_(new QLabel(label, this)), content_(content)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::small);
    caption_->setObjectName(QStringLiteral("caption"));
    caption_->setVisible(!label.isEmpty());
    h->addWidget(caption_);
    h->addStretch(1);
    content_->setParent(this);
    // A fixed policy holds the content at its size hint; the stretch before it takes the spare
    // width.
    content_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(content_);
}

void LabeledRow::setLabel(const QString& label)
{
    if (caption_->text() != label)
        caption_->setText(label);
    caption_->setVisible(!label.isEmpty());
}

#include "gui/usage/segmented_picker.h"

#include "gui/shell/shown.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

SegmentedPicker::SegmentedPicker(const QList<UsagePeriods::Period>& periods, const QString& chosen,
                                 std::function<void(const QString&)> picked, QWidget* parent)
    : QWidget(parent), periods_(periods), group_(new QButtonGroup(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (qsizetype i = 0; i < periods_.size(); ++i) {
        auto* b = new QToolButton(this);
        gui::Shown::setText(b, periods_.at(i).label);
        b->setCheckable(true);
        b->setChecked(periods_.at(i).tag == chosen);
        b->setObjectName(QStringLiteral("segment:") + periods_.at(i).tag);
        b->setAutoRaise(false);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(b, int(i));
        row->addWidget(b);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this, picked = std::move(picked)](int id) {
        if (picked && id >= 0 && id < periods_.size())
            picked(periods_.at(id).tag);
    });
}

QString SegmentedPicker::chosen() const
{
    const int id = group_->checkedId();
    return id >= 0 && id < periods_.size() ? periods_.at(id).tag : QString();
}

void SegmentedPicker::setChosen(const QString& tag)
{
    for (qsizetype i = 0; i < periods_.size(); ++i)
        if (periods_.at(i).tag == tag) {
            if (QAbstractButton* b = group_->button(int(i)); b && !b->isChecked())
                b->setChecked(true);
            return;
        }
}

QWidget* SegmentedPicker::segment(const QString& tag) const
{
    for (qsizetype i = 0; i < periods_.size(); ++i)
        if (periods_.at(i).tag == tag)
            return group_->button(int(i));
    return nullptr;
}

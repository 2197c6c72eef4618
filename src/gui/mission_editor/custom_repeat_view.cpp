/*
 * Lets the user set a count and a unit of time by typing, stepping or picking. The three kinds of
 * input meet in show(), which stores the pair and brings the number field, the unit texts and the
 * tooltip in line with it; the handler then emits edited(). setValue() goes through show() without
 * the signal, so an owner can push values in without hearing them back.
 */
#include "gui/mission_editor/custom_repeat_view.h"

#include "base/mission_editor/custom_repeat.h"
#include "gui/shell/look.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

CustomRepeatView::CustomRepeatView(bool labelled, QWidget* parent) : QWidget(parent)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::small);
    if (labelled) {
        caption_ = new QLabel(CustomRepeat{2, QStringLiteral("hours"), true}.caption(), this);
        caption_->setObjectName(QStringLiteral("caption"));
        h->addWidget(caption_);
        h->addStretch(1);
    }

    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("number"));
    number_->setFixedWidth(44);
    number_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Whole numbers in the user's own format; 0, negatives and big counts are kept as typed.
    number_->setValidator(new QIntValidator(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), number_));
    h->addWidget(number_);

    auto* stepper = new QWidget(this);
    auto* sv = new QVBoxLayout(stepper);
    sv->setContentsMargins(Look::Margin::none);
    sv->setSpacing(Look::Space::none);
    up_ = new QToolButton(stepper);
    up_->setObjectName(QStringLiteral("up"));
    up_->setArrowType(Qt::UpArrow);
    up_->setFixedSize(16, 11);
    down_ = new QToolButton(stepper);
    down_->setObjectName(QStringLiteral("down"));
    down_->setArrowType(Qt::DownArrow);
    down_->setFixedSize(16, 11);
    sv->addWidget(up_);
    sv->addWidget(down_);
    h->addWidget(stepper);

    unitPicker_ = new QComboBox(this);
    unitPicker_->setObjectName(QStringLiteral("unit"));
    unitPicker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const CustomRepeat::Unit& u : CustomRepeat::units(n_))
        unitPicker_->addItem(u.text, u.tag);
    h->addWidget(unitPicker_);

    // textEdited comes from typing alone, so the setText() calls below don't re-enter here. Text
    // that isn't a number yet, such as an empty field or a lone minus sign, leaves the last good
    // count in force.
    connect(number_, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        const int v = number_->locale().toInt(text, &ok);
        if (!ok || v == n_)
            return;
        show(v, unit_);
        emit edited(n_, unit_);
    });
    connect(up_, &QToolButton::clicked, this, [this] { step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
    // activated fires for the user's choice and not for setCurrentIndex(), but also when the
    // current row is picked again, hence the tag check.
    connect(unitPicker_, &QComboBox::activated, this, [this](int i) {
        const QString tag = unitPicker_->itemData(i).toString();
        if (tag == unit_)
            return;
        show(n_, tag);
        emit edited(n_, unit_);
    });
    show(n_, unit_);
}

void CustomRepeatView::step(int by)
{
    // A step that leaves the count as it was reports no edit.
    const int next = CustomRepeat::stepped(n_, by);
    if (next == n_)
        return;
    show(next, unit_);
    number_->setText(number_->locale().toString(n_));
    emit edited(n_, unit_);
}

void CustomRepeatView::setValue(int n, const QString& unit) { show(n, unit); }

void CustomRepeatView::show(int n, const QString& unit)
{
    n_ = n;
    unit_ = unit;
    bool ok = false;
    // The text is parsed rather than compared, so typing 05 for a count of 5 leaves 05 standing,
    // while an empty field gets 5 written into it.
    const int typed = number_->locale().toInt(number_->text(), &ok);
    if (!ok || typed != n)
        number_->setText(number_->locale().toString(n));
    const QList<CustomRepeat::Unit> units = CustomRepeat::units(n);
    // The rows were added once, in the constructor, and are matched here by position: units() has
    // to keep the same order for each count.
    for (int i = 0; i < units.size() && i < unitPicker_->count(); ++i)
        if (unitPicker_->itemText(i) != units.at(i).text)
            unitPicker_->setItemText(i, units.at(i).text);
    // An unknown unit gives -1, which leaves the picker with no row selected.
    const int at = unitPicker_->findData(unit);
    if (at != unitPicker_->currentIndex())
        unitPicker_->setCurrentIndex(at);
    const QString help = CustomRepeat::help(unit);
    if (toolTip() != help)
        setToolTip(help);
}

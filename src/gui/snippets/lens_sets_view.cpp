/*
 * Lists the model's sets with a checkbox each, and turns row choices, switches, the new-set field
 * and the restore button into calls on the model. The model's changed signal leads to refresh(),
 * which compares the new rows with rows_ and either rebuilds the list or only corrects the
 * checkboxes. rows_ also translates a list row into its set, so it must match the list's order.
 * While refresh() works, updating_ keeps its own changes of the current row from being taken for
 * the user's choice.
 */
#include "gui/snippets/lens_sets_view.h"

#include "base/snippets/lens_editor.h"
#include "gui/shell/look.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

LensSetsView::LensSetsView(LensEditor& editor, QWidget* parent) : QWidget(parent), ed_(editor)
{
    setObjectName(QStringLiteral("sets"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::none);

    auto* header = new QLabel(QStringLiteral("Sets"), this);
    header->setFont(Look::font(font(), Look::Text::subheadline, QFont::DemiBold));
    Look::tint(header, Palette::secondary());
    header->setContentsMargins(Look::Space::large, Look::Space::medium, Look::Space::large, Look::Space::tight);
    column->addWidget(header);

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    // The column's own ground shows through the list.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    column->addWidget(list_, 1);

    auto* adding = new QHBoxLayout;
    adding->setContentsMargins(Look::Margin::tight);
    adding->setSpacing(Look::Space::small);
    newSet_ = new QLineEdit(this);
    newSet_->setPlaceholderText(QStringLiteral("New set"));
    make_ = new QToolButton(this);
    make_->setIcon(QIcon(
        Look::symbolPixmap(QStringLiteral("folder.badge.plus"), palette().color(QPalette::ButtonText), 16, this)));
    make_->setToolTip(QStringLiteral("Make a set"));
    adding->addWidget(newSet_, 1);
    adding->addWidget(make_);
    column->addLayout(adding);

    restore_ = new QPushButton(QStringLiteral("Restore Defaults…"), this);
    restore_->setFlat(true);
    restore_->setCursor(Qt::PointingHandCursor);
    restore_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(restore_, QPalette::Link);
    restore_->setToolTip(
        QStringLiteral("Puts back the default snippets you deleted; asks before resetting any you changed"));
    auto* restoreRow = new QHBoxLayout;
    restoreRow->setContentsMargins(Look::Space::medium, 0, Look::Space::medium, Look::Space::medium);
    restoreRow->addWidget(restore_);
    restoreRow->addStretch();
    column->addLayout(restoreRow);

    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // A selection that becomes empty changes nothing.
        if (updating_ || row < 0 || row >= rows_.size())
            return;
        ed_.chooseSet(rows_[row].set);
    });
    // Only the user's typing emits textEdited, so the setText in refresh() does not come back to
    // the model.
    connect(newSet_, &QLineEdit::textEdited, this, [this](const QString& text) { ed_.setNewSetName(text); });
    connect(make_, &QToolButton::clicked, this, [this] { ed_.addSet(); });
    connect(restore_, &QPushButton::clicked, this, [this] { ed_.restoreDefaults(); });
    connect(&ed_, &LensEditor::changed, this, &LensSetsView::refresh);
    refresh();
}

// Replaces every row widget, and is called from refresh() with updating_ up because clearing the
// list changes its current row. The current row and the count colours are left for refresh() to
// set afterwards.
void LensSetsView::rebuildRows(const QList<LensSetRow>& rows)
{
    list_->clear();
    for (const LensSetRow& r : rows) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("set:") + r.set);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(Look::Space::small, Look::Space::hair, Look::Space::small, Look::Space::hair);
        line->setSpacing(Look::Space::medium);
        auto* on = new QCheckBox(row);
        on->setObjectName(QStringLiteral("on:") + r.set);
        // The state is set before toggled is connected, so building a row does not switch its set.
        on->setChecked(r.on);
        on->setToolTip(QStringLiteral("Off: its snippets don't paste or expand"));
        // The handler outlives the list that r refers into, so it captures its own copy of the
        // set's name.
        const QString set = r.set;
        connect(on, &QCheckBox::toggled, this, [this, set](bool checked) { ed_.switchSet(set, checked); });
        line->addWidget(on);
        line->addWidget(Look::symbol(r.symbol, palette().color(QPalette::Text), 16, row));
        auto* name = new QLabel(r.shown, row);
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name, 1);
        auto* count = new QLabel(QString::number(r.count), row);
        count->setObjectName(QStringLiteral("count"));
        count->setFont(Look::font(font(), Look::Text::caption));
        line->addWidget(count);
        auto* item = new QListWidgetItem(list_);
        // The list does not measure a widget placed on an item; the item has to be given the row's
        // size.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
}

void LensSetsView::refresh()
{
    updating_ = true;
    const QList<LensSetRow> rows = ed_.setRows();
    // Rows are compared by set and count, in order: a 3, b 2 turned into b 2, a 3 rebuilds, as
    // does a count going from 3 to 4. The on state is left out on purpose, since the other branch
    // handles it.
    bool sameSets = rows.size() == rows_.size();
    for (qsizetype i = 0; sameSets && i < rows.size(); ++i)
        sameSets = rows[i].set == rows_[i].set && rows[i].count == rows_[i].count;
    if (!sameSets) {
        rebuildRows(rows);
    } else {
        // A switch turned: the row, whose checkbox may be what led here, stays.
        for (const LensSetRow& r : rows)
            if (auto* on = list_->findChild<QCheckBox*>(QStringLiteral("on:") + r.set); on && on->isChecked() != r.on) {
                // The checkbox's handler does not look at updating_, so without the blocker this
                // correction would call switchSet again.
                const QSignalBlocker quiet(on);
                on->setChecked(r.on);
            }
    }
    rows_ = rows;
    // Stays -1 when no row holds the model's set, which leaves the list with no current row.
    int current = -1;
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].set == ed_.set())
            current = int(i);
    if (list_->currentRow() != current)
        list_->setCurrentRow(current);
    // On the chosen row's selection colour the count is drawn in the selected text's colour:
    // the secondary grey does not show on it.
    const QColor white(255, 255, 255, 204);
    // An alpha of 204 out of 255 is 80 percent white, and both of the tone's colours are the same.
    const Palette::Tone onSelection{white, white};
    // Every count is tinted again, not just the chosen one: the row that was current before must
    // return to grey, and rebuilt rows have no tint yet.
    for (int i = 0; i < list_->count(); ++i)
        if (QWidget* row = list_->itemWidget(list_->item(i)))
            if (auto* count = row->findChild<QLabel*>(QStringLiteral("count")))
                Look::tint(count, i == current ? onSelection : Palette::secondary());
    if (newSet_->text() != ed_.newSetName())
        newSet_->setText(ed_.newSetName());
    updating_ = false;
}

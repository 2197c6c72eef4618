/*
 * Keeps a strip of buttons in step with the bulk actions of the board. Each change of the board
 * runs follow(), which renews the count every time but rebuilds the buttons only when "Give to"
 * must appear or vanish. Entries with children become a menu button and the others plain buttons
 * that call the entry's run function.
 */
#include "gui/checklist/bulk_bar.h"

#include "base/checklist/checklist_actions.h"
#include "base/checklist/checklist_model.h"
#include "gui/checklist/checklist_look.h"
#include "gui/checklist/checklist_menu.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

BulkBar::BulkBar(ChecklistModel& board, QWidget* parent)
    : QWidget(parent), board_(board), row_(new QHBoxLayout(this)), count_(new QLabel(this))
{
    setObjectName(QStringLiteral("bulkBar"));
    row_->setContentsMargins(Look::Space::large, Look::Space::small, Look::Space::large, Look::Space::small);
    row_->setSpacing(Look::Space::roomy);
    count_->setObjectName(QStringLiteral("bulkCount"));
    count_->setFont(Look::font(font(), Look::Text::callout, QFont::Medium));
    connect(&board_, &ChecklistModel::changed, this, [this] { follow(); });
    follow();
}

QWidget* BulkBar::action(const QString& label) const
{
    // Button texts were set through Shown, so the label goes through Shown::words before the
    // comparison; callers pass the plain label. The first match wins, and none gives null.
    for (QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->text() == gui::Shown::words(label))
            return b;
    return nullptr;
}

void BulkBar::follow()
{
    count_->setText(ChecklistActions::bulkCount(board_));
    // The buttons read the ticks when pressed; only "Give to" comes and goes.
    const bool giveTo = board_.workspace() && !board_.repos().isEmpty();
    // giveTo_ starts false, so without built_ a board that offers no "Give to" would never get its
    // first buttons.
    if (built_ && giveTo == giveTo_)
        return;
    built_ = true;
    giveTo_ = giveTo;
    while (QLayoutItem* item = row_->takeAt(0)) {
        // The count label is a member and is used again below; only its layout item goes.
        // Stretches have no widget.
        if (item->widget() && item->widget() != count_)
            delete item->widget();
        delete item;
    }
    row_->addWidget(count_);
    const QList<ChecklistMenuEntry> entries = ChecklistActions::bulk(board_);
    for (const ChecklistMenuEntry& e : entries) {
        // Found by its label: under another label the entry would lose the stretch that pushes it
        // to the far end, and its link look.
        const bool clear = e.label == QLatin1String("Clear");
        if (clear)
            row_->addStretch(1);
        if (!e.children.isEmpty()) {
            auto* b = new QToolButton(this);
            gui::Shown::setText(b, e.label);
            b->setPopupMode(QToolButton::InstantPopup);
            auto* menu = new QMenu(b);
            // Built as it opens, so it names the repositories the board has then.
            connect(menu, &QMenu::aboutToShow, menu, [this, menu, label = e.label] {
                // The entry is looked up again by label in a fresh list; if it is no longer there,
                // the menu stays empty.
                menu->clear();
                for (const ChecklistMenuEntry& x : ChecklistActions::bulk(board_))
                    if (x.label == label)
                        ChecklistMenu::fill(menu, x.children);
            });
            b->setMenu(menu);
            row_->addWidget(b);
            continue;
        }
        auto* b = new QPushButton(this);
        gui::Shown::setText(b, e.label);
        // Keeps the Return key from pressing this button when the bar sits in a dialog.
        b->setAutoDefault(false);
        if (clear) {
            b->setFlat(true);
            b->setCursor(Qt::PointingHandCursor);
            Look::tint(b, QPalette::Link);
        }
        // Holds a copy of the run function, since the list of entries ends with this call; an
        // entry without one makes a button that does nothing.
        connect(b, &QPushButton::clicked, this, [run = e.run] {
            if (run)
                run();
        });
        row_->addWidget(b);
    }
}

void BulkBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fill = ChecklistLook::accent(palette());
    fill.setAlphaF(0.08);
    p.fillRect(rect(), fill);
}

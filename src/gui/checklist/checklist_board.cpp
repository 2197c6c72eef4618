/*
 * Sets up one column per pair of list key and title, and passes the board's changes on to them. A
 * change reaches the columns at once while the widget is visible; otherwise the next show event
 * brings them up to date. The columns are children of this widget, and columns_ only points to
 * them in display order.
 */
#include "gui/checklist/checklist_board.h"

#include "base/checklist/checklist_model.h"
#include "gui/checklist/checklist_column.h"
#include "gui/shell/look.h"

#include <QHBoxLayout>

const ChecklistBoard::Columns& ChecklistBoard::standard()
{
    // The dropped list has no column.
    static const Columns c{{QStringLiteral("now"), QStringLiteral("Now")},
                           {QStringLiteral("detours"), QStringLiteral("Detours")},
                           {QStringLiteral("backlog"), QStringLiteral("Backlog")},
                           {QStringLiteral("done"), QStringLiteral("Done")}};
    return c;
}

ChecklistBoard::ChecklistBoard(ChecklistModel& board, const Columns& columns, QWidget* parent)
    : QWidget(parent), board_(board)
{
    setObjectName(QStringLiteral("checklistBoard"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Look::Margin::card);
    row->setSpacing(Look::Space::roomy);
    for (const auto& [key, title] : columns) {
        auto* c = new ChecklistColumn(board_, key, title, this);
        // Equal shares of the width, whatever the cards hold.
        c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        row->addWidget(c, 1);
        columns_ << c;
    }
    // A hidden board (the window on its table) catches up when it shows.
    connect(&board_, &ChecklistModel::changed, this, [this] {
        if (isVisible())
            follow();
    });
}

void ChecklistBoard::follow()
{
    for (ChecklistColumn* c : std::as_const(columns_))
        c->follow();
}

void ChecklistBoard::showEvent(QShowEvent* event)
{
    // Comes first, so the columns hold the present rows by the time the board is painted.
    follow();
    QWidget::showEvent(event);
}

ChecklistColumn* ChecklistBoard::column(const QString& list) const
{
    // Compares list keys, not titles. A key without a column gives null, which callers must
    // expect.
    for (ChecklistColumn* c : columns_)
        if (c->list() == list)
            return c;
    return nullptr;
}

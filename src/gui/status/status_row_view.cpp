/*
 * Builds a status row's widgets once and then updates them in place. The constructor lays out an
 * empty mark box, the title and the state text; setRow fills them and can be called again and
 * again. It remembers the state last shown, so the mark and the title's look are redone only when
 * the state changes, while the texts are brought up to date on each call.
 */
#include "gui/status/status_row_view.h"

#include "gui/shell/fitted_label.h"
#include "gui/shell/look.h"
#include "gui/shell/thinking_dots.h"
#include "gui/status/status_view.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {

using State = StatusRow::State;

// The system's green and red of the light appearance.
const QColor green(52, 199, 89);
const QColor red(255, 59, 48);

// Makes a new widget on each call, owned by `parent`; setRow deletes it when the state changes. A
// value outside the five states gets a blank widget, so there is still one to lay out.
QWidget* markFor(State state, QWidget* parent)
{
    switch (state) {
    case State::working:
        return new ThinkingDots(parent);
    case State::pending:
        return Look::symbol(QStringLiteral("circle"), StatusView::ink(0.4), StatusRowView::symbolSide, parent);
    case State::stopped:
        return Look::symbol(QStringLiteral("pause.circle"), StatusView::ink(0.5), StatusRowView::symbolSide, parent);
    case State::done:
        return Look::symbol(QStringLiteral("checkmark.circle.fill"), green, StatusRowView::symbolSide, parent);
    case State::failed:
        return Look::symbol(QStringLiteral("xmark.circle.fill"), red, StatusRowView::symbolSide, parent);
    }
    return new QWidget(parent);
}

} // namespace

StatusRowView::StatusRowView(QWidget* parent) : QWidget(parent)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Look::Margin::none);
    line->setSpacing(Look::Space::medium);
    markBox_ = new QWidget(this);
    // One width for dots and symbols keeps the titles of all rows in line: a symbol of 14 leaves 8
    // of the 22 free.
    markBox_->setFixedWidth(markWidth);
    auto* box = new QHBoxLayout(markBox_);
    box->setContentsMargins(Look::Margin::none);
    box->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title_ = new FittedLabel(this);
    title_->setObjectName(QStringLiteral("title"));
    title_->setFont(Look::font(font(), Look::Text::callout));
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("state"));
    state_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(state_, StatusView::ink(0.6));
    state_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(markBox_, 0, Qt::AlignTop);
    line->addWidget(title_, 1, Qt::AlignTop);
    // The title takes the free width, so the state text keeps to the trailing edge, 8 points
    // (at least the 6 asked) away.
    line->addWidget(state_, 0, Qt::AlignTop);
}

void StatusRowView::setRow(const StatusRow& row, const QDateTime& now)
{
    // shownState_ is empty before the first call, so that call always enters. A row that stays
    // `working` keeps its dots widget across refreshes.
    if (shownState_ != row.state) {
        // Null on the first call, which delete accepts; later, deleting the widget also takes it
        // out of the box's layout.
        delete mark_;
        mark_ = markFor(row.state, markBox_);
        markBox_->layout()->addWidget(mark_);
        // The mark sits on the title's first line.
        markBox_->setFixedHeight(std::max(title_->fontMetrics().height(), symbolSide));
        mark_->setVisible(true);
        shownState_ = row.state;
        const bool done = row.state == State::done;
        QFont f = Look::font(font(), Look::Text::callout);
        f.setStrikeOut(done);
        title_->setFont(f);
        Look::tint(title_, done ? StatusView::ink(0.5) : StatusView::ink());
    }
    title_->showText(row.title, 2);
    const QString text = row.stateText(now);
    if (state_->text() != text)
        state_->setText(text);
}

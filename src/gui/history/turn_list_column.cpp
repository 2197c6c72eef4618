/*
 * Builds three stacked pages once, in the constructor, and afterwards only copies the model's
 * state into them. Input runs the other way: a pick or a tab click calls a setter on the model,
 * and a later refresh() shows the outcome. shows() decides which page is in front, and
 * refreshPinned() or refreshSession() fills it. Both of these set syncing_ while they move a
 * selection, so that the selection handlers do not send that move back to the model as if the user
 * had made it.
 */
#include "gui/history/turn_list_column.h"

#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/history/token_line.h"
#include "gui/history/find_bar.h"
#include "gui/history/list_pick.h"
#include "gui/history/picture_grid.h"
#include "gui/history/session_actions_menu.h"
#include "gui/history/turn_delegate.h"
#include "gui/history/turn_list_model.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ties a list item to its pin: the pick, the Unpin action and the comparison in refreshPinned() go
// by this id, since the item's text is laid out for display and is no key.
const int pinnedIdRole = Qt::UserRole + 1;

// A label with a symbol before it, in the caption font and the secondary colour.
QLabel* tokenLabel(const QString& symbol, QWidget* parent, QHBoxLayout* row)
{
    row->addWidget(Look::symbol(symbol, Look::secondary(parent->palette()), 11, parent));
    auto* l = new QLabel(parent);
    l->setFont(Look::font(parent->font(), Look::Text::caption));
    Look::tint(l, Palette::secondary());
    row->addWidget(l);
    return l;
}

// Being checkable does not make the tabs exclude each other; the button group in the constructor
// does that. The expanding width lets the two share the row.
QToolButton* segment(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

TurnListColumn::TurnListColumn(HistoryModel& model, SessionActionHooks hooks, QWidget* parent)
    : QWidget(parent), model_(model), hooks_(std::move(hooks))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Look::Margin::none);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    // The pinned answers of every session.
    pinnedPage_ = new QWidget(pages_);
    {
        auto* col = new QVBoxLayout(pinnedPage_);
        col->setContentsMargins(Look::Margin::none);
        col->setSpacing(Look::Space::none);
        auto* head = new QVBoxLayout;
        head->setContentsMargins(Look::Margin::panel);
        head->setSpacing(Look::Space::tight);
        auto* name = new QLabel(QStringLiteral("Pinned answers"), pinnedPage_);
        name->setFont(Look::font(font(), Look::Text::headline));
        auto* note = new QLabel(
            QStringLiteral("Your pinned prompts and answers, newest pin first. Each keeps its own copy."), pinnedPage_);
        note->setWordWrap(true);
        note->setFont(Look::font(font(), Look::Text::caption));
        Look::tint(note, Palette::secondary());
        head->addWidget(name);
        head->addWidget(note);
        col->addLayout(head);
        col->addWidget(Look::divider(pinnedPage_));
        pinned_ = new QListWidget(pinnedPage_);
        pinned_->setObjectName(QStringLiteral("pinnedAnswers"));
        pinned_->setFrameShape(QFrame::NoFrame);
        pinned_->setContextMenuPolicy(Qt::CustomContextMenu);
        pinned_->setWordWrap(true);
        col->addWidget(pinned_, 1);
        connect(pinned_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (syncing_)
                return;
            // No current item reaches the model as nullopt, which clears the pick.
            model_.selectPinned(item ? std::optional<QString>(item->data(pinnedIdRole).toString()) : std::nullopt);
        });
        connect(pinned_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QListWidgetItem* item = pinned_->itemAt(at);
            if (!item)
                return;
            // The id is copied out because exec() below runs an event loop, in which a refresh may
            // clear the list and delete this item.
            const QString id = item->data(pinnedIdRole).toString();
            QMenu menu;
            // The pin is looked up again by id when the action fires, so one that has gone
            // meanwhile is passed over. The return directly after unpin() ends the walk before it
            // steps on through a list that has just changed.
            connect(menu.addAction(QStringLiteral("Unpin")), &QAction::triggered, this, [this, id] {
                for (const PinnedTurn& p : model_.pinnedTurns())
                    if (p.id() == id) {
                        model_.unpin(p);
                        return;
                    }
            });
            // For a scroll area the requested position is in viewport coordinates, so it is mapped
            // from the viewport and not from the list widget.
            menu.exec(pinned_->viewport()->mapToGlobal(at));
        });
    }
    pages_->addWidget(pinnedPage_);

    emptyPage_ = new QWidget(pages_);
    {
        auto* col = new QVBoxLayout(emptyPage_);
        pick_ = new QLabel(QStringLiteral("Pick a session"), emptyPage_);
        pick_->setObjectName(QStringLiteral("pickSession"));
        pick_->setAlignment(Qt::AlignCenter);
        pick_->setWordWrap(true);
        Look::tint(pick_, Palette::secondary());
        col->addWidget(pick_, 0, Qt::AlignCenter);
    }
    pages_->addWidget(emptyPage_);

    sessionPage_ = new QWidget(pages_);
    {
        auto* col = new QVBoxLayout(sessionPage_);
        col->setContentsMargins(Look::Margin::none);
        col->setSpacing(Look::Space::none);
        auto* head = new QVBoxLayout;
        head->setContentsMargins(Look::Margin::panel);
        head->setSpacing(Look::Space::small);
        auto* titleRow = new QHBoxLayout;
        title_ = new FittedLabel(sessionPage_);
        title_->setObjectName(QStringLiteral("sessionTitle"));
        title_->setFont(Look::font(font(), Look::Text::headline));
        titleRow->addWidget(title_, 1);
        pin_ = new QToolButton(sessionPage_);
        pin_->setObjectName(QStringLiteral("sessionPin"));
        pin_->setAutoRaise(true);
        connect(pin_, &QToolButton::clicked, this, [this] {
            if (model_.selected())
                model_.togglePin(*model_.selected());
        });
        titleRow->addWidget(pin_);
        head->addLayout(titleRow);
        project_ = new ElidedLabel(Qt::ElideMiddle, 60, sessionPage_);
        project_->setFont(Look::font(font(), Look::Text::caption));
        Look::tint(project_, Palette::secondary());
        head->addWidget(project_);
        tokens_ = new QWidget(sessionPage_);
        auto* tokenRow = new QHBoxLayout(tokens_);
        tokenRow->setContentsMargins(Look::Margin::none);
        tokenRow->setSpacing(Look::Space::tight);
        requests_ = tokenLabel(QString::fromLatin1(TokenLine::requestsSymbol), tokens_, tokenRow);
        tokenRow->addSpacing(Look::Space::small);
        out_ = tokenLabel(QString::fromLatin1(TokenLine::outSymbol), tokens_, tokenRow);
        tokenRow->addSpacing(Look::Space::small);
        in_ = tokenLabel(QString::fromLatin1(TokenLine::inSymbol), tokens_, tokenRow);
        tokenRow->addStretch(1);
        head->addWidget(tokens_);
        auto* tabs = new QHBoxLayout;
        tabs->setSpacing(0);
        turnsTab_ = segment(sessionPage_);
        turnsTab_->setObjectName(QStringLiteral("turnsTab"));
        imagesTab_ = segment(sessionPage_);
        imagesTab_->setObjectName(QStringLiteral("imagesTab"));
        // The button ids are the model's tab numbers, 0 for the turns and 1 for the pictures, as
        // shows() reads them. idClicked comes from clicks and not from setChecked(), so the
        // handler needs no syncing_ test; a click on the tab already open stops at the comparison.
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        group->addButton(turnsTab_, 0);
        group->addButton(imagesTab_, 1);
        connect(group, &QButtonGroup::idClicked, this, [this](int id) {
            if (model_.tab() != id)
                model_.setTab(id);
        });
        tabs->addWidget(turnsTab_);
        tabs->addWidget(imagesTab_);
        head->addLayout(tabs);
        col->addLayout(head);
        col->addWidget(Look::divider(sessionPage_));

        body_ = new QStackedWidget(sessionPage_);
        auto* turnsPage = new QWidget(body_);
        auto* turnsCol = new QVBoxLayout(turnsPage);
        turnsCol->setContentsMargins(Look::Margin::none);
        turnsCol->setSpacing(Look::Space::none);
        find_ = new FindBar(model_, turnsPage);
        turnsCol->addWidget(find_);
        // The lines must exist before the view and the delegate, which are both handed them.
        rows_ = new TurnListModel(model_, this);
        list_ = new QListView(turnsPage);
        list_->setObjectName(QStringLiteral("turnList"));
        list_->setModel(rows_);
        list_->setItemDelegate(new TurnDelegate(*rows_, list_));
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        list_->setFrameShape(QFrame::NoFrame);
        list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list_->setContextMenuPolicy(Qt::CustomContextMenu);
        list_->setResizeMode(QListView::Adjust);
        turnsCol->addWidget(list_, 1);
        // The view keeps its selection model when the lines are replaced.
        connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (syncing_)
                return;
            // The signal carries only what was added and removed, so the selection as it now
            // stands is read back. Single selection leaves at most one index; with none, r is null
            // and the model's pick is cleared.
            const QModelIndexList picked = list_->selectionModel()->selectedIndexes();
            const TurnListRow* r = picked.isEmpty() ? nullptr : rows_->row(picked.first().row());
            model_.selectTurnRow(r ? std::optional<QString>(r->tag) : std::nullopt);
        });
        connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // A click below the last line gives an invalid index, whose row is -1; row(-1) is
            // null, so turnMenu() returns null and no menu opens.
            if (QMenu* menu = turnMenu(list_->indexAt(at).row())) {
                menu->exec(list_->viewport()->mapToGlobal(at));
                // The menu is a child of the column, so without this each right click would leave
                // one more alive until the column itself goes.
                menu->deleteLater();
            }
        });
        body_->addWidget(turnsPage);
        grid_ = new PictureGrid(model_, body_);
        body_->addWidget(grid_);
        col->addWidget(body_, 1);
    }
    pages_->addWidget(sessionPage_);
    // Has to stay last: it reaches into the pages built above, and many of these pointers have no
    // value before that.
    refresh();
}

QLabel* TurnListColumn::title() const { return title_; }

// The order of the tests matters: the pinned answers win even while a session is selected. Past
// the second test a session is certain, which is what lets refreshSession() dereference the
// selection unchecked.
TurnListColumn::Shows TurnListColumn::shows() const
{
    if (model_.showPinnedTurns())
        return Shows::pinnedAnswers;
    if (!model_.selected())
        return Shows::pickSession;
    return model_.tab() == 0 ? Shows::turns : Shows::pictures;
}

void TurnListColumn::refresh()
{
    // Only the page in front is filled; the others keep their old content until shows() names them
    // again.
    switch (shows()) {
    case Shows::pinnedAnswers:
        pages_->setCurrentWidget(pinnedPage_);
        refreshPinned();
        return;
    case Shows::pickSession:
        // With nothing to pick, say what would be here and where it comes from.
        pick_->setText(!model_.loading() && model_.sessions().isEmpty() ? noSessionsText
                                                                        : QStringLiteral("Pick a session"));
        pages_->setCurrentWidget(emptyPage_);
        return;
    case Shows::turns:
    case Shows::pictures:
        pages_->setCurrentWidget(sessionPage_);
        refreshSession();
        return;
    }
}

void TurnListColumn::refreshPinned()
{
    // Both clear() and setCurrentRow() can emit currentItemChanged. Without the flag, clear()
    // would send nullopt to the model and lose the pick that is to be restored further down.
    syncing_ = true;
    const QList<PinnedTurn>& pins = model_.pinnedTurns();
    // Compares the count first, then the ids place by place, so a new order counts as a change
    // too: a, b against b, a differs at i = 0 and rebuilds. When all match, the items stay as they
    // are.
    bool same = pinned_->count() == pins.size();
    for (int i = 0; same && i < pins.size(); ++i)
        same = pinned_->item(i)->data(pinnedIdRole).toString() == pins[i].id();
    if (!same) {
        pinned_->clear();
        for (const PinnedTurn& p : pins) {
            // Constructing the item with the list as parent appends it and gives the list
            // ownership, so clear() deletes it.
            auto* item = new QListWidgetItem(pinned_);
            item->setData(pinnedIdRole, p.id());
            const QStringList lines = PromptLines::layOut(HistoryRowText::pinnedPrompt(p), font(), 300);
            // The session's title becomes the last line: prompt lines a and b with title t give
            // three lines, a, b, t.
            item->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + p.sessionTitle);
        }
    }
    // Stays -1 when nothing is picked or the picked pin is no longer listed, and setCurrentRow(-1)
    // then leaves no current item.
    int current = -1;
    if (model_.pinnedPick())
        for (int i = 0; i < pins.size(); ++i)
            if (pins[i].id() == model_.pinnedPick()->id())
                current = i;
    if (pinned_->currentRow() != current)
        pinned_->setCurrentRow(current);
    syncing_ = false;
}

// Needs a selected session, which refresh() ensures through shows(). The header is filled for both
// tabs; after that only the open tab's body is brought up to date.
void TurnListColumn::refreshSession()
{
    const HistorySession& s = *model_.selected();
    title_->showText(s.shownName(), 2);
    const bool pinned = model_.pinnedSessions().contains(s.id);
    const QString pinSymbol = pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin");
    // An icon cannot be asked which symbol it came from, so the name is kept as a property and the
    // icon is made anew only when it changes. On the first call the property is unset and matches
    // neither name.
    if (pin_->property("symbol").toString() != pinSymbol) {
        pin_->setIcon(Symbols::icon(pinSymbol));
        pin_->setProperty("symbol", pinSymbol);
    }
    pin_->setToolTip(pinned ? QStringLiteral("Unpin this session") : QStringLiteral("Pin this session to the top"));
    project_->showText(s.project);
    const TokenLine line = TokenLine::of(s);
    requests_->setText(line.requests);
    out_->setText(line.out);
    in_->setText(line.in);
    // Set on the row's widget, because Qt passes a tooltip event up from the text labels, which
    // have none of their own.
    tokens_->setToolTip(line.help);
    turnsTab_->setText(HistoryRowText::turnsSegment(s));
    imagesTab_->setText(HistoryRowText::imagesSegment(s));
    // An exclusive group refuses to uncheck its checked button, so the call with true does the
    // switching. Going from tab 0 to 1, the first call is refused, and the second checks Images
    // and thereby unchecks Turns.
    turnsTab_->setChecked(model_.tab() == 0);
    imagesTab_->setChecked(model_.tab() != 0);

    // Returning here leaves the lines and the remembered find position alone, so a find step made
    // while the pictures show is still noticed when the turns come back.
    if (model_.tab() != 0) {
        body_->setCurrentWidget(grid_);
        grid_->refresh();
        return;
    }
    // The list's parent is the turns page, which the constructor keeps only as a local.
    body_->setCurrentWidget(list_->parentWidget());
    find_->refresh();
    // Replacing the lines and showing the pick can both change the selection, which must not reach
    // selectTurnRow().
    syncing_ = true;
    rows_->refresh();
    // Looked up after the refresh, since that renumbers the tags. A tag without a line gives -1
    // and so an invalid index.
    const int at = rows_->indexOf(model_.turnListTag());
    ListPick::show(*list_->selectionModel(), at >= 0 ? rows_->index(at) : QModelIndex());
    syncing_ = false;
    // A step of the find brings its turn into view.
    if (model_.findIndex() != lastFindIndex_ || model_.find() != lastFind_) {
        // Worked out before the next line overwrites the remembered index: going from 2 to 3 is a
        // step, but afterwards 3 would be compared with 3.
        const bool stepped = model_.findIndex() != lastFindIndex_;
        lastFindIndex_ = model_.findIndex();
        lastFind_ = model_.find();
        if (stepped && model_.turn() && !model_.find().isEmpty())
            scrollToTurn(true);
    }
}

void TurnListColumn::scrollToTurn(bool)
{
    if (!model_.turn())
        return;
    // The row in the list of all turns, never its pinned copy.
    const int at = rows_->indexOf(model_.turn()->id());
    if (at >= 0)
        list_->scrollTo(rows_->index(at), QAbstractItemView::PositionAtCenter);
}

void TurnListColumn::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    QPointer<TurnListColumn> self = this;
    // The zero delay lets the show finish first, so that centring works with the size the list has
    // once laid out.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->scrollToTurn(false);
    });
}

QMenu* TurnListColumn::turnMenu(int row)
{
    const TurnListRow* r = rows_->row(row);
    // Lines that carry no turn get no menu.
    if (!r || !r->turn)
        return nullptr;
    // Copied because r points into the model's lines, which a refresh may replace while the menu
    // is open; the action below keeps its own copy.
    const HistoryTurn t = *r->turn;
    auto* menu = new QMenu(this);
    // QMenu does not show its actions' tooltips unless told to.
    menu->setToolTipsVisible(true);
    connect(menu->addAction(r->pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin this prompt and answer")),
            &QAction::triggered, this, [this, t] { model_.togglePin(t); });
    if (const std::optional<HistorySession>& s = model_.selected()) {
        menu->addSeparator();
        SessionActionsMenu::add(menu, *s, hooks_, SessionActionsMenu::devTools());
    }
    return menu;
}

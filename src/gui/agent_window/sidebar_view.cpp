/*
 * Shows the sidebar's rows in a list widget, each painted by its own row view, with a bar for the
 * filter and the shelf below. setRows compares the new rows with the last ones, then either
 * rebuilds the list or repaints the changed rows, and marks the current selection; updating_ is
 * set meanwhile so that these changes are not taken for clicks. A user's pick leaves as chosen,
 * while filter changes and timer ticks are written to the shared HubState. List positions and
 * rows_ share one index, which the click and menu handlers rely on.
 */
#include "gui/agent_window/sidebar_view.h"
#include "platform/words.h"

#include "gui/guard/alert_dialogs.h"

#include "base/agents/agent_store.h"
#include "base/look/palette.h"
#include "base/shell/marlo.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/menu_view.h"
#include "gui/shell/symbols.h"
#include "platform/desktop.h"
#include "platform/opener.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

using Kind = SidebarRow::Kind;

// Turns a row's tone name into a colour for the given palette. A name not listed here gets the
// orbit tone, and a look whose colour name is none of the three tested gets indigo.
QColor sidebarTone(const QString& tone, int look, const QPalette& palette)
{
    Palette::Tone t = Palette::orbit();
    if (tone == QLatin1String("watch"))
        t = Palette::watch();
    else if (tone == QLatin1String("task"))
        t = Palette::task();
    else if (tone == QLatin1String("heartbeat"))
        t = Palette::red();
    else if (tone == QLatin1String("lead"))
        t = Palette::lead();
    else if (tone == QLatin1String("chat"))
        t = Palette::chat();
    else if (tone == QLatin1String("look")) {
        const QString name = SidebarModel::lookOf(look).second;
        t = name == QLatin1String("green")    ? Palette::green()
            : name == QLatin1String("pink")   ? Palette::pink()
            : name == QLatin1String("purple") ? Palette::purple()
                                              : Palette::indigo();
    }
    return t.in(palette);
}

// ---------------------------------------------------------------------------------------------

namespace {
// What the row draws: its words as this desktop's user reads them.
SidebarRow shownRow(SidebarRow row)
{
    row.title = platform::Words::shown(row.title);
    row.subtitle = platform::Words::shown(row.subtitle);
    return row;
}
} // namespace

SidebarRowView::SidebarRowView(SidebarRow row, QWidget* parent) : QWidget(parent), row_(shownRow(std::move(row)))
{
    // The view covers its list item, so mouse events have to pass through it for the list to
    // select the row or open its context menu.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip(row_.subtitle);
}

// Repaints without telling the list about a new height: the item's size hint is taken from
// sizeHint when setRows builds the item, so a change of kind or of `first` needs a rebuild.
void SidebarRowView::setRow(const SidebarRow& row)
{
    row_ = shownRow(row);
    setToolTip(row_.subtitle);
    update();
}

QSize SidebarRowView::sizeHint() const
{
    switch (row_.kind) {
    case Kind::heading:
        // A heading after the first gets 10 pixels more. As its text is drawn at the bottom, they
        // become the gap to the section above.
        return {200, row_.first ? 20 : 30};
    case Kind::team:
        return {200, 40};
    case Kind::newRow:
        return {200, 30};
    default:
        return {200, 36};
    }
}

void SidebarRowView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const QColor secondary = Palette::secondary().in(pal);
    QFont font = this->font();
    const QRect r = rect().adjusted(6, 0, -6, 0);

    if (row_.kind == Kind::heading) {
        p.setFont(Look::font(font, Look::Text::caption, QFont::DemiBold));
        p.setPen(secondary);
        p.drawText(r.adjusted(0, 0, 0, -3), Qt::AlignLeft | Qt::AlignBottom, row_.title);
        return;
    }

    const double tile = row_.kind == Kind::team ? 30 : 24;
    // Centres the tile in the row's height: a 30 pixel tile in a 40 pixel team row starts at 5, a
    // 24 pixel one in a 36 pixel row at 6.
    const QRectF tileRect(r.left(), (height() - tile) / 2.0, tile, tile);
    if (row_.kind == Kind::newRow) {
        QColor fill = secondary;
        fill.setAlphaF(0.12);
        QPainterPath path;
        path.addRoundedRect(tileRect, 6, 6);
        p.fillPath(path, fill);
        QPen pen(secondary, 1.8);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // A plus sign with arms of 4.5 pixels each way from the tile's centre. This kind returns
        // below, so its subtitle, mark and archived state are not drawn.
        const QPointF c = tileRect.center();
        p.drawLine(c + QPointF(-4.5, 0), c + QPointF(4.5, 0));
        p.drawLine(c + QPointF(0, -4.5), c + QPointF(0, 4.5));
        p.setPen(secondary);
        p.drawText(QRectF(tileRect.right() + 8, 0, r.width() - tile - 8, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   row_.title);
        return;
    }

    // The lowered opacity is confined to the tile by the save and restore; the archive sign and
    // the texts are painted at full strength and use the secondary colour instead.
    p.save();
    if (row_.archived)
        p.setOpacity(0.45);
    IconTile::paint(p, tileRect, row_.icon, sidebarTone(row_.tone, row_.look, pal));
    p.restore();
    if (row_.archived) {
        p.setPen(secondary);
        p.setFont(Look::font(font, Look::Text::caption2));
        p.drawText(QRectF(tileRect.right() - 6, tileRect.bottom() - 6, 12, 12), Qt::AlignCenter, QStringLiteral("▣"));
    }

    // Corner marks: a place's over the tile, a mission's at the row's end.
    const bool place = row_.kind == Kind::place;
    QRectF markRect = place ? QRectF(tileRect.right() - 4, tileRect.top() - 4, 9, 9)
                            : QRectF(r.right() - 10, height() / 2.0 - 5, 10, 10);
    if (row_.mark == SidebarRow::Mark::badge) {
        if (place) {
            // A rim in the window's colour sets the dot apart from the tile it overlaps. At the
            // row's end there is nothing to stand out from, so the dot goes without and shrinks
            // from 10 to 8 pixels.
            p.setPen(QPen(pal.color(QPalette::Window), 1.5));
        } else {
            p.setPen(Qt::NoPen);
            markRect = markRect.adjusted(1, 1, -1, -1);
        }
        p.setBrush(Palette::red().in(pal));
        p.drawEllipse(markRect);
    } else if (row_.mark == SidebarRow::Mark::spinner) {
        p.setPen(QPen(secondary, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, with negative spans running clockwise: this
        // starts at twelve o'clock and goes round to nine, leaving the upper left quarter open.
        p.drawArc(markRect.adjusted(-1, -1, 1, 1), 90 * 16, -270 * 16);
    }

    const double textLeft = tileRect.right() + (row_.kind == Kind::team ? 10 : 8);
    // Rows other than places give up 14 pixels for the mark at their end, whether or not one is
    // shown, so the text does not shift when a mark appears. In a row 200 wide, r ends at 193: a
    // place's text starts at 38 and gets 155 pixels, a team's starts at 46 and gets 133.
    const double textWidth = r.right() - textLeft - (place ? 0 : 14);
    QFont titleFont = font;
    titleFont.setWeight(row_.strong ? QFont::DemiBold : QFont::Normal);
    const QFont captionFont = Look::font(font, Look::Text::caption);
    const QFontMetrics tm(titleFont), cm(captionFont);
    // Title, a 2 pixel gap and subtitle are centred as one block, so the title keeps its place
    // even when the subtitle is empty.
    const double top = (height() - tm.height() - cm.height() - 2) / 2.0;
    p.setFont(titleFont);
    p.setPen(row_.archived ? secondary : Palette::primary().in(pal));
    p.drawText(QRectF(textLeft, top, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(row_.title, Qt::ElideRight, int(textWidth)));
    p.setFont(captionFont);
    p.setPen(secondary);
    p.drawText(QRectF(textLeft, top + tm.height() + 2, textWidth, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cm.elidedText(row_.subtitle, Qt::ElideRight, int(textWidth)));
}

// ---------------------------------------------------------------------------------------------

SidebarView::SidebarView(HubState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);
    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(false);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(list_, 1);

    bar_ = new QWidget(this);
    auto* h = new QHBoxLayout(bar_);
    h->setContentsMargins(16, 8, 16, 8);
    filter_ = new QToolButton(bar_);
    filter_->setAutoRaise(true);
    filter_->setPopupMode(QToolButton::InstantPopup);
    filter_->setToolTip(QStringLiteral("Filter: active or archived missions, and which sections show"));
    filter_->setMenu(new QMenu(filter_));
    filter_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    filter_->setIconSize(QSize(18, 18));
    // The menu starts empty and is filled each time it is about to open, so its check marks show
    // the state of that moment.
    connect(filter_->menu(), &QMenu::aboutToShow, this, &SidebarView::rebuildFilterMenu);
    trash_ = new QToolButton(bar_);
    trash_->setAutoRaise(true);
    trash_->setToolTip(QStringLiteral("Recently deleted missions. Restore them from here"));
    connect(trash_, &QToolButton::clicked, this, [this] { emit chosen(HubState::Selection::shelf()); });
    h->addWidget(filter_);
    h->addStretch(1);
    h->addWidget(trash_);
    v->addWidget(bar_);

    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // Clearing, refilling and highlighting in setRows also change the current item. Without
        // this test those would be sent out as the user's choice. A null item means that nothing
        // is current any more.
        if (updating_ || !item)
            return;
        const int i = list_->row(item);
        // Rows without a tag lead nowhere and emit nothing. The range test covers an index that
        // rows_ does not hold.
        if (i >= 0 && i < rows_.size() && rows_[i].tag)
            emit chosen(*rows_[i].tag);
    });

    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QListWidgetItem* item = list_->itemAt(pos);
        if (!item)
            return;
        if (QMenu* menu = contextMenu(list_->row(item))) {
            // popup returns at once, so the menu cannot be deleted here; it deletes itself when it
            // closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(list_->viewport()->mapToGlobal(pos));
        }
    });

    // Relative times move on while nothing else changes: the rows are made again when the first
    // of them would read otherwise, and an idle window with nothing moving wakes for nothing.
    tick_ = new QTimer(this);
    tick_->setObjectName(QStringLiteral("relativeTimes"));
    // After firing, the timer rests until setNextChange is called again; this class does not
    // restart it by itself.
    tick_->setSingleShot(true);
    tick_->setTimerType(Qt::PreciseTimer);
    connect(tick_, &QTimer::timeout, this, [this] { state_.setTick(state_.tick() + 1); });
}

// Sets when the tick is next raised, replacing any wait under way; no value means no row will
// change with time, and the timer stops.
void SidebarView::setNextChange(std::optional<qint64> inMs)
{
    if (!inMs) {
        tick_->stop();
        return;
    }
    // At least a quarter second apart; at most what a timer holds.
    tick_->start(int(std::clamp<qint64>(*inMs, 250, std::numeric_limits<int>::max())));
}

void SidebarView::setRows(const QList<SidebarRow>& rows, const HubState::Selection& current, bool bottomBar)
{
    updating_ = true;
    // Compares with the rows now on show, so it has to run before rows_ is replaced.
    const SidebarModel::Diff d = SidebarModel::diff(rows_, rows);
    touched_ = 0;
    if (d.reshaped) {
        // Deletes the items along with their row views; the loop then makes one item per row in
        // the same order, which keeps list positions and rows_ aligned.
        list_->clear();
        for (const SidebarRow& row : rows) {
            auto* item = new QListWidgetItem(list_);
            auto* view = new SidebarRowView(row);
            item->setSizeHint(view->sizeHint());
            // Takes away the enabled and selectable flags, so neither a click nor the arrow keys
            // can make such a row current.
            if (!row.tag)
                item->setFlags(Qt::NoItemFlags);
            list_->setItemWidget(item, view);
            ++touched_;
        }
    } else {
        // The indices are used for the old items and the new rows alike, which holds because the
        // list was not reshaped.
        for (int i : d.changed) {
            if (auto* view = qobject_cast<SidebarRowView*>(list_->itemWidget(list_->item(i))))
                view->setRow(rows[i]);
            ++touched_;
        }
    }
    // Has to come before highlight, which searches rows_ for the selection.
    rows_ = rows;
    highlight(current);
    bar_->setVisible(bottomBar);

    const bool filtering = SidebarModel::filtering(state_.status(), state_.hidden());
    const QPalette pal = palette();
    const QColor accent = pal.color(QPalette::Highlight);
    const QColor secondary = Palette::secondary().in(pal);
    auto tinted = [this](const QString& symbol, const QColor& color) {
        return QIcon(Look::symbolPixmap(symbol, color, 18, this));
    };
    // The icon theme has no filled form of the filter symbol: the accent colour alone tells the
    // filter is in force; the property keeps the symbol's name for whoever asks.
    filter_->setProperty("symbol", filtering ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                             : QStringLiteral("line.3.horizontal.decrease.circle"));
    filter_->setProperty("filtering", filtering);
    filter_->setIcon(tinted(QStringLiteral("line.3.horizontal.decrease.circle"), filtering ? accent : secondary));
    const bool onShelf = current == HubState::Selection::shelf();
    trash_->setProperty("accent", onShelf);
    trash_->setIcon(tinted(QStringLiteral("trash"), onShelf ? accent : secondary));
    // Cleared at the very end, after the list's own signals from the rebuild and from highlight
    // have gone by.
    updating_ = false;
}

void SidebarView::setMenuFor(MenuFor menuFor) { menuFor_ = std::move(menuFor); }

// Builds the menu for a row, or returns null when the index is out of range or there are no items,
// so that no empty menu pops up. A function given to setMenuFor replaces the standard items. The
// menu is a child of this view, and the caller has to see to its deletion if it should go sooner.
QMenu* SidebarView::contextMenu(int row)
{
    if (row < 0 || row >= rows_.size())
        return nullptr;
    const QList<MenuItem> items
        = menuFor_ ? menuFor_(rows_[row])
                   : SidebarMenus::forRow(rows_[row], AgentStore::shared(), state_, Marlo::name(), standardServices());
    if (items.isEmpty())
        return nullptr;
    auto* menu = new QMenu(this);
    gui::fillMenu(menu, items);
    return menu;
}

// One function shared by all sidebars, set by assigning to the returned reference. It is empty
// until someone does.
std::function<void()>& SidebarView::personaSettings()
{
    static std::function<void()> open;
    return open;
}

SidebarMenuServices SidebarView::standardServices()
{
    SidebarMenuServices s;
    // Copied as it stands now: a later assignment to personaSettings reaches menus built after it,
    // not those already made.
    s.personaSettings = personaSettings();
    s.ask = [](const QString& message, const QString& name, const QString& button) {
        return gui::AlertDialogs::askText(message, name, button);
    };
    s.rename = [](const QString& name) { Marlo::rename(name); };
    s.reveal = [](const QString& folder) { platform::Desktop::current().opener().reveal({folder}); };
    return s;
}

// Makes the first row whose tag equals the selection current. A row without a tag never matches,
// since an empty optional is unequal to any value.
void SidebarView::highlight(const HubState::Selection& current)
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].tag == current) {
            // Setting the current row also scrolls to it, so a row that is already current is left
            // alone and the user's scroll position stays.
            if (list_->currentRow() != i)
                list_->setCurrentRow(i);
            return;
        }
    // The selection may have no row here, such as one that is filtered out. Both the current row
    // and the highlight are dropped, so no other row looks chosen.
    list_->setCurrentRow(-1);
    list_->clearSelection();
}

void SidebarView::rebuildFilterMenu()
{
    QMenu* menu = filter_->menu();
    menu->clear();
    menu->addSection(QStringLiteral("Status"));
    auto* group = new QActionGroup(menu);
    for (const auto& [value, label] : SidebarModel::statuses()) {
        QAction* a = menu->addAction(label);
        a->setCheckable(true);
        a->setChecked(state_.status() == value);
        group->addAction(a);
        // triggered comes from the user's choice alone. When the group unchecks the previous
        // status, that action emits toggled but not triggered, so the state is set once.
        connect(a, &QAction::triggered, this, [this, value = value] { state_.setStatus(value); });
    }
    menu->addSeparator();
    for (const auto& [key, label] : SidebarModel::sections()) {
        QAction* a = menu->addAction(label);
        a->setCheckable(true);
        // Checked means shown, the reverse of the stored set, which lists the hidden sections. It
        // is set before the connection below; the other way round, filling the menu would already
        // write to the state.
        a->setChecked(!state_.hidden().contains(key));
        connect(a, &QAction::toggled, this, [this, key = key](bool on) {
            // Works on a copy and hands back the whole set, starting from the state at the time of
            // the click, not from when the menu was filled.
            QSet<QString> hidden = state_.hidden();
            if (on)
                hidden.remove(key);
            else
                hidden.insert(key);
            state_.setHidden(hidden);
        });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Clear filters")), &QAction::triggered, this, [this] {
        // The reset values are the active status and no hidden section; they are set one after the
        // other, as two separate changes of the state.
        state_.setStatus(QStringLiteral("active"));
        state_.setHidden({});
    });
}

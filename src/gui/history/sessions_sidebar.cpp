/*
 * Builds the sidebar column and keeps it in step with the model. What the user does goes to the
 * model's setters, and refresh carries the model's state back into the search field, the list, the
 * strip and the filter icon. No handler here calls refresh itself, so it has to be called after
 * the model has changed. While refresh writes to the widgets, syncing_ is set, so that the signals
 * this raises are not taken for the user's input. Menus are built anew for each opening, with the
 * checks and rows that hold at that moment.
 */
#include "gui/history/sessions_sidebar.h"
#include "gui/shell/shown.h"

#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/look/palette.h"
#include "base/shell/menu_services.h"
#include "gui/history/list_pick.h"
#include "gui/history/session_actions_menu.h"
#include "gui/history/sidebar_delegate.h"
#include "gui/history/sidebar_list_model.h"
#include "gui/history/sidebar_list_view.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One row of a filter menu: the title is read as UTF-8 and shown, the value is Latin-1 and is what
// gets compared with the current setting and handed to the setter.
struct Choice {
    const char* title;
    const char* value;
};

// Adds the choices as one exclusive group and checks the one whose value equals `current`; with no
// match none is checked. `divideFirst` puts a separator after the first choice, which sets "Same
// as the Claude app" apart from the fixed orders.
void addChoices(QMenu* menu, std::initializer_list<Choice> choices, const QString& current, bool divideFirst,
                std::function<void(const QString&)> set)
{
    auto* group = new QActionGroup(menu);
    bool first = true;
    for (const Choice& c : choices) {
        QAction* a = menu->addAction(QString::fromUtf8(c.title));
        a->setCheckable(true);
        a->setChecked(current == QLatin1String(c.value));
        group->addAction(a);
        const QString value = QString::fromLatin1(c.value);
        // QAction emits triggered for the user's choice but not for the setChecked above, so
        // building the menu sets nothing. Both captures are copies, as the parameter and the list
        // of choices are gone by the time of the click.
        QObject::connect(a, &QAction::triggered, menu, [set, value] { set(value); });
        if (first && divideFirst)
            menu->addSeparator();
        first = false;
    }
}

} // namespace

SessionsSidebar::SessionsSidebar(HistoryModel& model, NamePrompt::Ask ask, SessionActionHooks hooks, QWidget* parent)
    : QWidget(parent), model_(model), ask_(std::move(ask)), hooks_(std::move(hooks))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::none);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("historySearch"));
    search_->setPlaceholderText(QStringLiteral("Search sessions"));
    search_->setClearButtonEnabled(true);
    auto* searchBox = new QVBoxLayout;
    searchBox->setContentsMargins(Look::Margin::card);
    searchBox->addWidget(search_);
    column->addLayout(searchBox);
    // The signal textChanged also fires when refresh fills the field. The flag stops that echo,
    // and the comparison drops a text the model already has.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!syncing_ && text != model_.filters().search)
            model_.setSearch(text);
    });

    rows_ = new SidebarListModel(model_, this);
    // The view and the delegate share this one row model, so a row number means the same line to
    // both.
    list_ = new SidebarListView(model_, *rows_, this);
    list_->setObjectName(QStringLiteral("historySessions"));
    delegate_ = new SidebarDelegate(model_, *rows_, list_);
    list_->setItemDelegate(delegate_);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(list_, 1);
    // A view has no selection model before it has an item model, and setting another item model
    // would bring a new selection model without this connection. The list must therefore have its
    // rows by now and keep them.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionMoved(); });
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Over empty space indexAt gives an invalid index, whose row is -1. A null menu means
        // there is nothing to show.
        if (QMenu* menu = contextMenu(list_->indexAt(at).row())) {
            // A scroll area reports this position in the coordinates of its viewport, so the
            // viewport has to map it.
            menu->exec(list_->viewport()->mapToGlobal(at));
            // The menu's parent is the sidebar, which would otherwise keep every closed menu until
            // it goes itself.
            menu->deleteLater();
        }
    });

    // The strip about sessions of another account, then the bar.
    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("otherAccountStrip"));
    gui::Shown::setToolTip(
        strip_,
        QStringLiteral(
            "The Claude app keeps one sidebar per account, so sessions from an account you switched away from stop "
            "showing there. Their transcripts are still on this Mac. Draxel can bring them back"));
    auto* stripRow = new QHBoxLayout(strip_);
    stripRow->setContentsMargins(16, 6, 16, 6);
    stripRow->setSpacing(Look::Space::small);
    stripRow->addWidget(Look::symbol(QStringLiteral("person.2"), Look::secondary(palette()), 14, strip_));
    stripText_ = new QLabel(strip_);
    stripText_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(stripText_, Palette::secondary());
    stripRow->addWidget(stripText_);
    stripRow->addStretch(1);
    auto* draxel = new QToolButton(strip_);
    draxel->setObjectName(QStringLiteral("openDraxel"));
    draxel->setText(QStringLiteral("Open Draxel"));
    draxel->setAutoRaise(true);
    draxel->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(draxel, QPalette::Link);
    draxel->setCursor(Qt::PointingHandCursor);
    connect(draxel, &QToolButton::clicked, this,
            [this] { MenuSeam::chosen(hooks_.openDraxel, QStringLiteral("Draxel")); });
    stripRow->addWidget(draxel);
    column->addWidget(strip_);
    column->addWidget(Look::divider(this));

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 16, 8);
    filter_ = new QToolButton(bar);
    filter_->setObjectName(QStringLiteral("historyFilter"));
    filter_->setAutoRaise(true);
    filter_->setToolTip(QStringLiteral(
        "Filter: active or archived sessions (archived in the Claude app), and ones not in the Claude app"));
    connect(filter_, &QToolButton::clicked, this, [this] {
        QMenu* menu = filterMenu();
        menu->exec(filter_->mapToGlobal(QPoint(0, filter_->height())));
        menu->deleteLater();
    });
    barRow->addWidget(filter_);
    barRow->addStretch(1);
    newFolder_ = new QToolButton(bar);
    newFolder_->setObjectName(QStringLiteral("historyNewFolder"));
    newFolder_->setAutoRaise(true);
    newFolder_->setIcon(QIcon(QPixmap::fromImage(
        Symbols::image(QStringLiteral("folder.badge.plus"), Look::secondary(palette()), 16, devicePixelRatioF()))));
    newFolder_->setToolTip(
        QStringLiteral("New folder. Drag sessions into it, or right-click a session → Move to Folder"));
    connect(newFolder_, &QToolButton::clicked, this, [this] { askNewFolder(); });
    barRow->addWidget(newFolder_);
    column->addWidget(bar);

    // Comes last because refresh touches the widgets made above, from the search field to the
    // filter button.
    refresh();
}

QListView* SessionsSidebar::list() const { return list_; }

// An unset prompt and a prompt that gives no name both end in nullopt before the model is touched.
// The id of the new folder lets the "Move to Folder" menu put a session straight into it.
std::optional<QString> SessionsSidebar::askNewFolder()
{
    const std::optional<QString> name
        = ask_ ? ask_(QStringLiteral("New Folder"), QStringLiteral("New Folder"), QStringLiteral("Create"))
               : std::nullopt;
    if (!name)
        return std::nullopt;
    return model_.newFolder(*name);
}

// Hands the picked line's tag to the model. An empty selection and a line without a tag both
// become nullopt.
void SessionsSidebar::selectionMoved()
{
    if (syncing_)
        return;
    const QModelIndexList picked = list_->selectionModel()->selectedIndexes();
    const SessionLine* r = picked.isEmpty() ? nullptr : rows_->row(picked.first().row());
    const std::optional<QString> tag = r ? r->tag() : std::nullopt;
    // An unchanged tag is not sent again, with one exception: when neither side has a tag but the
    // model still has a selected session, the empty pick goes through.
    if (tag == model_.sidebarTag() && (tag || !model_.selected()))
        return;
    model_.selectSidebar(tag);
}

void SessionsSidebar::refresh()
{
    // Covers the steps that can raise signals of the user's kind: filling the search field,
    // changing the rows and moving the selection. An early return added between here and the reset
    // would leave the sidebar deaf to the user.
    syncing_ = true;
    // Calling setText moves the cursor to the end and clears the undo history even for an equal
    // text, which would disturb someone typing in the middle of a word.
    if (search_->text() != model_.filters().search)
        search_->setText(model_.filters().search);
    // The rows come first, since the repaint check and indexOf below both go by the new row
    // numbers.
    rows_->refresh();
    repaintChangedLines();
    const int at = rows_->indexOf(model_.sidebarTag());
    // A tag without a line gives a negative position, which is turned into an invalid index, so no
    // line is shown as picked.
    ListPick::show(*list_->selectionModel(), at >= 0 ? rows_->index(at) : QModelIndex());
    syncing_ = false;

    const qint64 other = model_.otherAccount();
    strip_->setVisible(other >= 1);
    stripText_->setText(HistoryRowText::otherAccountLine(other));

    const bool filtered = model_.filtered();
    const QString symbol = filtered ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                    : QStringLiteral("line.3.horizontal.decrease.circle");
    const QColor tone = filtered ? palette().color(QPalette::Highlight) : Look::secondary(palette());
    // Symbol and colour together stand for the picture, so the icon is made again when the filters
    // start or stop applying or the palette gives another colour, and not at each refresh.
    const QString iconKey = symbol + tone.name();
    if (filter_->property("iconKey").toString() != iconKey) {
        filter_->setIcon(QIcon(QPixmap::fromImage(Symbols::image(symbol, tone, 16, devicePixelRatioF()))));
        filter_->setProperty("iconKey", iconKey);
        filter_->setProperty("filled", filtered);
    }
}

// Compares what the delegate noted when it last painted a line with what it would note now, and
// updates only the rectangles where the two differ. It must run after the rows are refreshed, as
// it reads the lines by their current numbers.
void SessionsSidebar::repaintChangedLines()
{
    // The lines from the one at the top of the view to the one at its bottom (all of them where
    // either edge falls between lines).
    const QRect view = list_->viewport()->rect();
    const QModelIndex top = list_->indexAt(QPoint(view.center().x(), view.top()));
    const QModelIndex bottom = list_->indexAt(QPoint(view.center().x(), view.bottom()));
    const int first = top.isValid() ? top.row() : 0;
    // In an empty list both edges are invalid, so the range is 0 to -1 and the loop does not run.
    const int last = bottom.isValid() ? bottom.row() : rows_->rowCount() - 1;
    for (int i = first; i <= last; ++i) {
        const QRect rect = list_->visualRect(rows_->index(i));
        // Where an edge fell between lines the range reaches to the end of the list, so lines out
        // of view are dropped before their texts are worked out.
        if (!rect.intersects(view))
            continue;
        const SidebarDelegate::Drawn drawn = delegate_->drawn(i);
        // A count of 0 means the line was not painted, so nothing on screen can be out of date;
        // its first paint takes the current texts.
        if (drawn.times > 0 && drawn.varying != delegate_->varying(*rows_->row(i)))
            list_->viewport()->update(rect);
    }
}

QMenu* SessionsSidebar::filterMenu()
{
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    // Read only while the menu is built. The actions capture the sidebar and their own value, so
    // none of them holds on to this reference.
    const SessionFilters& f = model_.filters();
    menu->addSection(QStringLiteral("Status"));
    addChoices(menu, {{"Active", "active"}, {"Archived", "archived"}, {"All", "all"}}, f.status, false,
               [this](const QString& v) { model_.setStatus(v); });
    menu->addSeparator();
    QMenu* group = menu->addMenu(QStringLiteral("Group by"));
    addChoices(group, {{"Same as the Claude app", "app"}, {"Date", "date"}, {"Folder", "project"}, {"None", "none"}},
               f.groupBy, true, [this](const QString& v) { model_.setGroupBy(v); });
    QMenu* sort = menu->addMenu(QStringLiteral("Sort by"));
    addChoices(sort, {{"Same as the Claude app", "app"}, {"Recent", "recency"}, {"Name", "alpha"}}, f.sortBy, true,
               [this](const QString& v) { model_.setSortBy(v); });
    QAction* notInApp = menu->addAction(QStringLiteral("Not in the Claude app"));
    notInApp->setCheckable(true);
    notInApp->setChecked(f.notInApp);
    notInApp->setToolTip(QStringLiteral("Sessions the Claude app has no record of: deleted there, or started in "
                                        "Terminal. Their files are still on disk"));
    // Connected after setChecked on purpose: unlike triggered, toggled also fires for a change
    // made in code, so the other order would write the filter back to the model just by opening
    // the menu.
    connect(notInApp, &QAction::toggled, this, [this](bool on) { model_.setNotInApp(on); });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Clear filters")), &QAction::triggered, this,
            [this] { model_.clearFilters(); });
    return menu;
}

// Sessions and folders have a menu; other kinds of line, and a row without a line, give null. The
// actions capture copies of the session or folder, so they still name the right one if the list
// changes while the menu is open.
QMenu* SessionsSidebar::contextMenu(int row)
{
    const SessionLine* found = rows_->row(row);
    if (!found)
        return nullptr;
    const SessionLine r = *found; // the lines change under the menu's actions
    if (r.kind == SessionLine::Kind::session) {
        // A line of kind session is taken to carry a session, so it is read without a check.
        const HistorySession s = *r.session;
        auto* menu = new QMenu(this);
        menu->setToolTipsVisible(true);
        connect(menu->addAction(r.pinned ? QStringLiteral("Unpin session") : QStringLiteral("Pin session")),
                &QAction::triggered, this, [this, s] { model_.togglePin(s); });
        QMenu* move = menu->addMenu(QStringLiteral("Move to Folder"));
        const std::optional<HistoryFolder> in = model_.folderOf(s);
        for (const HistoryFolder& f : model_.folders()) {
            // In a menu text a single & marks the shortcut letter and is not drawn, so it is
            // doubled: "R&D" is passed as "R&&D" and shows as "R&D". The name is copied first
            // because replace works in place.
            QAction* a = move->addAction(QString(f.name).replace(u'&', QStringLiteral("&&")));
            // The folder that already holds the session stays in the list but cannot be chosen; a
            // session in no folder can go to any of them.
            a->setEnabled(!in || in->id != f.id);
            const QString id = f.id;
            connect(a, &QAction::triggered, this, [this, s, id] { model_.move({s.id}, id); });
        }
        if (!model_.folders().isEmpty())
            move->addSeparator();
        connect(move->addAction(QStringLiteral("New Folder…")), &QAction::triggered, this, [this, s] {
            // Without a name no folder is made, and the session stays where it was.
            if (const std::optional<QString> id = askNewFolder())
                model_.move({s.id}, *id);
        });
        if (in)
            connect(menu->addAction(QStringLiteral("Remove from Folder")), &QAction::triggered, this,
                    [this, s] { model_.unfile({s.id}); });
        menu->addSeparator();
        // The setting is read at each opening, so a change shows in the next menu.
        SessionActionsMenu::add(menu, s, hooks_, SessionActionsMenu::devTools());
        return menu;
    }
    if (r.kind == SessionLine::Kind::folder) {
        const HistoryFolder f = *r.folder;
        auto* menu = new QMenu(this);
        menu->setToolTipsVisible(true);
        connect(menu->addAction(QStringLiteral("Rename Folder")), &QAction::triggered, this, [this, f] {
            // An unset prompt or no name leaves the folder as it is.
            if (const std::optional<QString> name
                = ask_ ? ask_(QStringLiteral("Rename Folder"), f.name, QStringLiteral("Rename")) : std::nullopt)
                model_.rename(f, *name);
        });
        QAction* del = menu->addAction(QStringLiteral("Delete Folder"));
        del->setToolTip(QStringLiteral("The sessions go back to the list"));
        connect(del, &QAction::triggered, this, [this, f] { model_.deleteFolder(f); });
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("New Folder")), &QAction::triggered, this, [this] { askNewFolder(); });
        return menu;
    }
    // Section headings, placeholders and the line of pinned answers have no menu.
    return nullptr;
}

/*
 * Builds a frame of three stacked pages once and then fills just the page in view from the model.
 * Input goes one way round: a tab, search or refresh action calls the model, and the model's
 * changed signal leads to redraw. That brings the tab bar and search field into step with the
 * model, then calls the draw method of the shown page. Each draw method empties its row layout,
 * filters the model's list by the search and builds new rows with the small helpers. Run goes back
 * to the model, while Paste leaves the view as a signal.
 */
#include "gui/commands/commands_view.h"

#include "base/commands/commands_model.h"
#include "base/commands/commands_page.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/look.h"
#include "platform/words.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>

using namespace CommandsPage;

namespace {

// Shared by the command names and the key combinations, so the second column starts at the same
// place in every row of both Claude Code pages.
constexpr int keyColumn = 220;

// Empties a row layout until takeAt returns null, so an empty layout is fine. Only widgets added
// directly are removed: a layout nested in the rows would go without its widgets, which is why
// each row is one QWidget with its own layout inside.
void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Later: a row's own button may be what led here.
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop and the view is still the parent until then, so
            // without hiding, the old row could be seen together with the new ones.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting it leaves the widget alone, which is
        // why the widget is dealt with separately above.
        delete item;
    }
}

QLabel* text(const QString& s, QWidget* parent, Look::Text style = Look::Text::body)
{
    auto* l = new QLabel(s, parent);
    // Left to detect the format itself, a QLabel could read a text with angle brackets as markup
    // and drop parts of it.
    l->setTextFormat(Qt::PlainText);
    l->setFont(Look::font(parent->font(), style));
    return l;
}

// A title from outside on one line, cut where the row's room ends so what stands after it
// (its keys, Run) stays in view; the whole title is its tooltip.
ElidedLabel* title(const QString& s, QWidget* parent)
{
    auto* l = new ElidedLabel(Qt::ElideRight, 60, parent);
    l->setFont(Look::font(parent->font(), Look::Text::body));
    l->showText(visible(s));
    l->setToolTip(l->text());
    return l;
}

// The system's fixed-width font, set to the body style's point size so that it matches the
// ordinary text beside it in a row.
QFont mono(const QFont& base)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(Look::font(base, Look::Text::body).pointSizeF());
    return f;
}

QPushButton* link(const QString& title, QWidget* parent)
{
    auto* b = new QPushButton(title, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // The object name follows from the title, so "Run" is found as "run" and "Paste" as "paste".
    // Rewording a button also renames it for code that looks it up.
    b->setObjectName(title.toLower());
    Look::tint(b, QPalette::Highlight);
    return b;
}

// A caption line in the secondary colour with 8 points around it.
QLabel* caption(QWidget* parent, const QString& name)
{
    // Starts empty; redraw or footers fills it in later.
    auto* l = text(QString(), parent, Look::Text::caption);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setContentsMargins(Look::Margin::tight);
    Look::tint(l, Palette::secondary());
    return l;
}

} // namespace

// Sets up everything that stays for the life of the view. Rows are left to redraw, which needs all
// the widgets and layouts made here and therefore runs last.
CommandsView::CommandsView(CommandsModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setMinimumSize(minimumWidth, minimumHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::none);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Look::Margin::panel);
    header->setSpacing(Look::Space::medium);
    segments_ = new QTabBar(this);
    segments_->setObjectName(QStringLiteral("segments"));
    segments_->setDrawBase(false);
    segments_->setExpanding(false);
    // The order fixes the indexes that redraw maps pages to: 0 for the app's menus, 1 for
    // commands, 2 for keys. The first label is a placeholder until redraw names the app the user
    // set.
    for (const char* label : {"Claude app", "Claude Code commands", "Claude Code keys"})
        segments_->addTab(QString::fromUtf8(label));
    header->addWidget(segments_);
    header->addStretch(1);
    refresh_ = new QPushButton(this);
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setToolTip(refreshTooltip());
    header->addWidget(refresh_);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    search_->setMinimumWidth(120);
    search_->setMaximumWidth(200);
    header->addWidget(search_);
    column->addLayout(header);
    column->addWidget(Look::divider(this));

    pages_ = new QStackedWidget(this);
    // Made with the view as parent, but page() adds it to a page's layout, which makes that page
    // its parent.
    closedNote_ = text(QString(), this);
    closedNote_->setObjectName(QStringLiteral("closed"));
    closedNote_->setContentsMargins(30, 30, 30, 30);
    closedNote_->setAlignment(Qt::AlignCenter);
    Look::tint(closedNote_, Palette::secondary());
    pages_->addWidget(page(menuRows_, menuFooter_, nullptr, closedNote_));

    pages_->addWidget(page(commandRows_, commandFooter_, &commandProblem_));
    pages_->addWidget(page(keyRows_, keyFooter_, &keyProblem_));
    column->addWidget(pages_, 1);

    // Connected only after the tabs are in place: adding the first tab to an empty bar makes it
    // current and emits currentChanged, which would set the model's tab to 0 before redraw had
    // read it.
    connect(segments_, &QTabBar::currentChanged, this, [this](int i) { model_.setTab(i); });
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& s) { model_.setSearch(s); });
    connect(refresh_, &QPushButton::clicked, this, [this] { model_.refreshFromDocs(); });
    connect(&model_, &CommandsModel::changed, this, &CommandsView::redraw);
    redraw();
}

// Makes one page and hands its changeable parts back through the reference and pointer arguments.
// The lead goes above the scroll area, the problem line and footer below it, so they stay in place
// while the rows scroll. A null problem or lead leaves that label out.
QWidget* CommandsView::page(QVBoxLayout*& rows, QLabel*& footer, QLabel** problem, QLabel* lead)
{
    auto* p = new QWidget(pages_);
    auto* v = new QVBoxLayout(p);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);
    if (lead)
        v->addWidget(lead);
    auto* scroll = new QScrollArea(p);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(Look::Margin::panel);
    outer->setSpacing(Look::Space::none);
    // The rows get a layout of their own, apart from the stretch that pushes them to the top.
    // Clearing the rows then leaves the stretch alone, and a count of 0 means that no row or
    // heading has been added yet.
    rows = new QVBoxLayout;
    rows->setSpacing(Look::Space::tight);
    outer->addLayout(rows);
    outer->addStretch(1);
    scroll->setWidget(content);
    v->addWidget(scroll, 1);
    // The Claude Code pages say when their lists could not be read afresh.
    if (problem) {
        *problem = caption(p, QStringLiteral("problem"));
        v->addWidget(*problem);
    }
    footer = caption(p, QStringLiteral("footer"));
    v->addWidget(footer);
    return p;
}

void CommandsView::redraw()
{
    const Page shown = CommandsPage::page(model_.tab());
    const int index = shown == Page::claudeApp ? 0 : shown == Page::codeCommands ? 1 : 2;
    if (segments_->currentIndex() != index) {
        // The model already has this tab. Unblocked, the change would call setTab in the middle of
        // the redraw.
        const QSignalBlocker block(segments_);
        segments_->setCurrentIndex(index);
    }
    // Compared first because setText moves the cursor to the end, which would disturb somebody
    // typing in the middle of the search.
    if (search_->text() != model_.search()) {
        const QSignalBlocker block(search_);
        search_->setText(model_.search());
    }
    pages_->setCurrentIndex(index);
    // The first tab and its footer name the chat app the user set, as the menus read are its.
    const ChatAppWords::Named app = model_.chatApp();
    if (segments_->tabText(0) != ChatAppWords::menusTab(app))
        segments_->setTabText(0, ChatAppWords::menusTab(app));
    const QString footer
        = ChatAppWords::menusRead(app)
          + QStringLiteral(" Run clicks the menu item for you; Quit, Delete and Log Out are left out.");
    if (menuFooter_->text() != footer)
        menuFooter_->setText(footer);
    refresh_->setVisible(shown != Page::claudeApp);
    // Disabled while a refresh is running, so a second click cannot ask for another.
    refresh_->setEnabled(!model_.refreshing());
    refresh_->setText(refreshTitle(model_.refreshing()));
    refresh_->setIcon(QIcon(
        Look::symbolPixmap(QStringLiteral("arrow.down.circle"), palette().color(QPalette::ButtonText), 16, this)));
    // Only the page shown is built; the others are built when they are turned to.
    if (shown == Page::claudeApp)
        drawMenus();
    else if (shown == Page::codeCommands)
        drawCommands();
    else
        drawKeys();
}

// Adds a heading to the end of the rows. The space above it depends on what is already there, so
// the rows must be cleared before the first heading of a redraw.
void CommandsView::section(QVBoxLayout* rows, const QString& header)
{
    QLabel* h = text(visible(header), this, Look::Text::subheadline);
    h->setObjectName(QStringLiteral("section"));
    QFont f = h->font();
    f.setWeight(QFont::DemiBold);
    h->setFont(f);
    Look::tint(h, Palette::secondary());
    // Tested before the heading is added, or it would count itself. The first one stands flush
    // with the top and later ones keep a gap from the rows above.
    if (rows->count() > 0)
        h->setContentsMargins(0, Look::Space::large, 0, 0);
    rows->addWidget(h);
}

void CommandsView::drawMenus()
{
    const QString note = model_.menusNote();
    closedNote_->setText(note);
    closedNote_->setVisible(!note.isEmpty());
    clear(menuRows_);
    // The search runs before the grouping, so the headings come from the rows that matched.
    for (const auto& s : sections(filter(model_.menus(), model_.search()))) {
        section(menuRows_, s.header);
        for (const MenuCommand& c : s.rows) {
            auto* row = new QWidget(this);
            row->setObjectName(QStringLiteral("row"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(Look::Margin::none);
            ElidedLabel* name = title(c.title, row);
            name->setObjectName(QStringLiteral("title"));
            // The title takes all the spare width, which keeps the keys and Run at the right edge.
            h->addWidget(name, 1);
            // Read from the app's menus in their own glyphs; shown in this desktop's (Ctrl+S).
            QLabel* keys = text(platform::Words::shown(visible(c.keys)), row);
            keys->setObjectName(QStringLiteral("keys"));
            Look::tint(keys, Palette::secondary());
            h->addWidget(keys);
            QPushButton* run = link(QStringLiteral("Run"), row);
            // The command is captured by copy, since the list being looped over is gone by the
            // time of a click.
            connect(run, &QPushButton::clicked, this, [this, c] { model_.run(c); });
            h->addWidget(run);
            menuRows_->addWidget(row);
        }
    }
}

// Both Claude Code pages show the same two notes from the model. An empty note hides its label, as
// the margins around it would otherwise still take up room.
void CommandsView::footers(QLabel* footer, QLabel* problem)
{
    footer->setText(model_.docNote());
    footer->setVisible(!model_.docNote().isEmpty());
    problem->setText(model_.problemNote());
    problem->setVisible(!model_.problemNote().isEmpty());
}

// Each row has three parts: the name in a fixed column, the description with an optional tag under
// it, and Paste. Name and button are aligned to the top so they stay level with the description's
// first line when it wraps.
void CommandsView::drawCommands()
{
    clear(commandRows_);
    for (const CodeCommand& c : filter(model_.code(), model_.search())) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("row"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        h->setSpacing(Look::Space::roomy);
        ElidedLabel* name = title(c.name, row);
        name->setObjectName(QStringLiteral("name"));
        // Replaces the body font that title() has just set.
        name->setFont(mono(font()));
        name->setFixedWidth(keyColumn);
        h->addWidget(name, 0, Qt::AlignTop);
        auto* about = new QVBoxLayout;
        about->setSpacing(Look::Space::hair);
        auto* what = new FittedLabel(row);
        what->setObjectName(QStringLiteral("what"));
        what->showText(visible(c.what), 3);
        about->addWidget(what);
        // A kind without a tag adds no label, so the row holds the description alone.
        if (const auto tag = kindTag(c.kind)) {
            QLabel* t = text(tag->text, row, Look::Text::caption2);
            t->setObjectName(QStringLiteral("tag"));
            if (tag->accent)
                Look::tint(t, QPalette::Highlight);
            else
                Look::tint(t, Palette::secondary());
            about->addWidget(t);
        }
        h->addLayout(about, 1);
        QPushButton* paste = link(QStringLiteral("Paste"), row);
        paste->setToolTip(QStringLiteral("Put ") + visible(c.name)
                          + QStringLiteral(" in Claude's message box. You press Enter"));
        // Captures a copy of the name, because the button outlives the list. A name "/x" is sent
        // as "/x" followed by one blank.
        connect(paste, &QPushButton::clicked, this, [this, name = c.name] { emit pasteClicked(name + u' '); });
        h->addWidget(paste, 0, Qt::AlignTop);
        commandRows_->addWidget(row);
    }
    footers(commandFooter_, commandProblem_);
}

// One row for both kinds of keys that drawKeys lists. The description stretches, so the "custom"
// mark, where there is one, ends up at the right edge.
void CommandsView::keyRow(QVBoxLayout* rows, const QString& keys, const QString& what, bool custom)
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("row"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    ElidedLabel* k = title(keys, row);
    k->setObjectName(QStringLiteral("keys"));
    k->setFont(mono(font()));
    k->setFixedWidth(keyColumn);
    // An exact comparison with the text the model gives for an action without keys; if that
    // wording changes, this must change with it or the fainter colour is lost.
    if (keys == QLatin1String("(unbound)"))
        Look::tint(k, Palette::tertiary());
    h->addWidget(k);
    h->addWidget(title(what, row), 1);
    if (custom) {
        QLabel* c = text(QStringLiteral("custom"), row, Look::Text::caption2);
        c->setObjectName(QStringLiteral("custom"));
        Look::tint(c, QPalette::Highlight);
        h->addWidget(c);
    }
    rows->addWidget(row);
}

// Quick keys come first under a fixed heading, which is left out when the search matches none of
// them. The actions follow under their own headings. An action whose custom flag has no value
// counts as not custom.
void CommandsView::drawKeys()
{
    clear(keyRows_);
    const QList<QuickKey> quick = filter(model_.quick(), model_.search());
    if (!quick.isEmpty()) {
        section(keyRows_, QStringLiteral("Typed at the start of a message"));
        for (const QuickKey& q : quick)
            keyRow(keyRows_, q.keys, q.what, false);
    }
    for (const auto& s : sections(filter(model_.actions(), model_.search()))) {
        section(keyRows_, s.header);
        for (const CodeAction& a : s.rows)
            keyRow(keyRows_, a.keys, a.what, a.custom.value_or(false));
    }
    footers(keyFooter_, keyProblem_);
}

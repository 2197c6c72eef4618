/*
 * Keeps a title, a search field and a table in step with the snippet model, and sends the user's
 * clicks, typing and selection back to it. The handlers only call the model; the widgets change in
 * refresh(), which runs once at the end of construction and again at each changed signal. Since
 * refresh() itself alters the selection, it holds updating_ true meanwhile and the selection
 * handler ignores what it hears. The rows last shown are remembered in shown_, so the table is
 * rebuilt only when they differ.
 */
#include "gui/snippets/lens_list_view.h"

#include "base/snippets/lens_editor.h"
#include "gui/shell/look.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

LensListView::LensListView(LensEditor& editor, QWidget* parent) : QWidget(parent), ed_(editor)
{
    setObjectName(QStringLiteral("list"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::none);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Look::Space::large, Look::Space::medium, Look::Space::large, Look::Space::medium);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Look::font(font(), Look::Text::headline));
    add_ = new QToolButton(this);
    add_->setAutoRaise(true);
    add_->setIcon(
        QIcon(Look::symbolPixmap(QStringLiteral("plus.circle"), palette().color(QPalette::ButtonText), 16, this)));
    add_->setToolTip(QStringLiteral("New snippet"));
    header->addWidget(title_, 1);
    header->addWidget(add_);
    column->addLayout(header);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(Look::Space::roomy, 0, Look::Space::roomy, Look::Space::small);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search"));
    searchRow->addWidget(search_);
    column->addLayout(searchRow);

    table_ = new QTreeWidget(this);
    table_->setColumnCount(3);
    table_->setHeaderLabels({QStringLiteral("Abbreviation"), QStringLiteral("Name"), QStringLiteral("Summary")});
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setSortingEnabled(false);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->header()->setSectionsClickable(false);
    table_->header()->setStretchLastSection(true);
    table_->setColumnWidth(0, 100);
    table_->setColumnWidth(1, 90);
    table_->header()->setMinimumSectionSize(70);
    column->addWidget(table_, 1);

    empty_ = new QLabel(this);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setContentsMargins(Look::Margin::page);
    Look::tint(empty_, Palette::secondary());
    column->addWidget(empty_);

    connect(add_, &QToolButton::clicked, this, [this] { ed_.newLens(); });
    // textEdited comes from the user's edits but not from setText, so the text refresh() writes
    // into the field is not sent back as a new search.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { ed_.setSearch(text); });
    connect(table_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Clearing the table or restoring its selection in refresh() also emits this signal;
        // passed on, it would overwrite the model's choice.
        if (updating_)
            return;
        // An empty selection is a choice too and reaches the model as nullopt; otherwise the id
        // stored on the row's first column is sent.
        const QList<QTreeWidgetItem*> chosen = table_->selectedItems();
        ed_.chooseLens(chosen.isEmpty() ? std::nullopt
                                        : std::optional<QString>(chosen.first()->data(0, Qt::UserRole).toString()));
    });
    connect(&ed_, &LensEditor::changed, this, &LensListView::refresh);
    refresh();
}

void LensListView::refresh()
{
    updating_ = true;
    const QString title = LensEditor::shownSetName(ed_.set());
    if (title_->text() != title)
        title_->setText(title);
    // Setting the text moves the cursor to the end, so a field that already matches is left alone
    // while the user types in its middle.
    if (search_->text() != ed_.search())
        search_->setText(ed_.search());

    const QList<Lens> lenses = ed_.shownLenses();
    QList<QStringList> rows;
    QStringList shown;
    for (const Lens& lens : lenses) {
        // The fourth entry is the id, which has no column: it makes two rows that read alike but
        // stand for different snippets count as a change.
        rows.append({ed_.store().abbreviation(lens.name), lens.name, LensStore::read(lens).summaryShown(), lens.id()});
        shown.append(rows.last().join(u'\n'));
    }
    // Rebuilding drops every item and the selection with them, so it is done only when a row's
    // text, id or place changed.
    if (shown != shown_) {
        table_->clear();
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(font().pointSizeF());
        const QColor dim = Look::secondary(palette());
        for (const QStringList& r : rows) {
            auto* item = new QTreeWidgetItem(table_, {r[0], r[1], r[2]});
            item->setFont(0, mono);
            item->setForeground(2, dim);
            item->setData(0, Qt::UserRole, r[3]);
        }
        shown_ = shown;
    }
    const QString selected = ed_.selected() ? ed_.selected()->id() : QString();
    // The model's selection is put back on each pass, as the rows may be new; rows that are no
    // longer chosen are switched off here as well.
    for (int i = 0; i < table_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = table_->topLevelItem(i);
        const bool on = item->data(0, Qt::UserRole).toString() == selected;
        if (item->isSelected() != on)
            item->setSelected(on);
    }
    const std::optional<QString> empty = ed_.emptySetLine();
    empty_->setVisible(empty.has_value());
    if (empty && empty_->text() != *empty)
        empty_->setText(*empty);
    updating_ = false;
}

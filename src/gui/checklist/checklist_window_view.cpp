/*
 * Lays out a checklist window and keeps its widgets in step with two sources: the board, whose
 * changed signal runs follow(), and the view mode, whose modeChanged signal runs followMode().
 * User input goes the other way, into the board or the view mode, and comes back to the widgets
 * through those signals. The loop ends because follow() writes a field or the picker only when it
 * differs, and because the input signals used here fire for user actions and not for values set in
 * code.
 */
#include "gui/checklist/checklist_window_view.h"

#include "base/checklist/checklist_model.h"
#include "base/checklist/checklist_prompts.h"
#include "base/checklist/checklist_texts.h"
#include "base/checklist/checklist_view.h"
#include "base/checklist/workflow_mock.h"
#include "gui/checklist/bulk_bar.h"
#include "gui/checklist/checklist_board.h"
#include "gui/checklist/checklist_detail.h"
#include "gui/checklist/checklist_table.h"
#include "gui/checklist/workflow_view.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/symbols.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// `mode` does double duty: it is the value passed to setMode() and, after "mode:", the button's
// object name by which segment() and followMode() find it.
struct ChecklistModeSegment {
    const char* title;
    const char* symbol;
    const char* mode;
};

constexpr ChecklistModeSegment checklistModes[] = {
    {"Table", "tablecells", "table"},
    {"Board", "rectangle.split.3x1", "board"},
    {"Workflow", "point.3.connected.trianglepath.dotted", "workflow"},
};

} // namespace

ChecklistWindowView::ChecklistWindowView(ChecklistModel& board, Deps deps, QWidget* parent)
    : QWidget(parent),
      board_(board),
      view_(new ChecklistView(deps.defaults, this)),
      flow_(new WorkflowMock(deps.scheduler, this))
{
    setObjectName(QStringLiteral("checklistWindowView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Look::Margin::none);
    col->setSpacing(0);

    // The header: the mode switch, the idea field and Add.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(Look::Margin::card);
    header->setSpacing(Look::Space::roomy);
    auto* modes = new QWidget(this);
    modes->setObjectName(QStringLiteral("modeSwitch"));
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->setContentsMargins(Look::Margin::none);
    modeRow->setSpacing(0);
    auto* group = new QButtonGroup(modes);
    // In an exclusive group a click on the checked segment leaves it checked, so the switch always
    // shows a mode even when the click changes nothing.
    group->setExclusive(true);
    for (const ChecklistModeSegment& m : checklistModes) {
        auto* b = new QToolButton(modes);
        b->setObjectName(QStringLiteral("mode:") + QLatin1String(m.mode));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(Symbols::icon(QLatin1String(m.symbol)));
        gui::Shown::setText(b, QLatin1String(m.title));
        b->setCheckable(true);
        b->setFocusPolicy(Qt::StrongFocus);
        group->addButton(b);
        modeRow->addWidget(b);
        segments_ << b;
        const QString mode = QLatin1String(m.mode);
        // The click only sets the mode; the pages are switched in followMode(), so a mode set from
        // elsewhere takes the same path.
        connect(b, &QToolButton::clicked, this, [this, mode] { view_->setMode(mode); });
    }
    header->addWidget(modes);
    idea_ = new QLineEdit(this);
    idea_->setObjectName(QStringLiteral("ideaField"));
    idea_->setClearButtonEnabled(false);
    gui::Shown::setPlaceholder(idea_, QStringLiteral("Add an idea to the Backlog"));
    // textEdited, unlike textChanged, stays silent on setText(), so follow() can write the board's
    // idea into the field without sending it back.
    connect(idea_, &QLineEdit::textEdited, this, [this](const QString& text) { board_.setIdea(text); });
    connect(idea_, &QLineEdit::returnPressed, this, [this] { board_.addIdea(); });
    header->addWidget(idea_, 1);
    add_ = new QPushButton(this);
    add_->setObjectName(QStringLiteral("addIdea"));
    add_->setAutoDefault(false);
    gui::Shown::setText(add_, QStringLiteral("Add"));
    connect(add_, &QPushButton::clicked, this, [this] { board_.addIdea(); });
    header->addWidget(add_);
    col->addLayout(header);

    // The second row: the repository picker on a workspace board, and the counts.
    auto* second = new QHBoxLayout;
    second->setContentsMargins(Look::Space::large, 0, Look::Space::large, Look::Space::small);
    second->setSpacing(Look::Space::roomy);
    pickerBox_ = new QWidget(this);
    pickerBox_->setObjectName(QStringLiteral("repoPickerBox"));
    auto* pickerRow = new QHBoxLayout(pickerBox_);
    pickerRow->setContentsMargins(Look::Margin::none);
    pickerRow->setSpacing(Look::Space::small);
    auto* pickerLabel = new QLabel(pickerBox_);
    gui::Shown::setText(pickerLabel, QStringLiteral("Repo"));
    picker_ = new QComboBox(pickerBox_);
    picker_->setObjectName(QStringLiteral("repoPicker"));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerLabel->setBuddy(picker_);
    gui::Shown::setToolTip(pickerBox_, QStringLiteral("The workspace board: every repo's rows, or one repo's"));
    gui::Shown::setToolTip(picker_, QStringLiteral("The workspace board: every repo's rows, or one repo's"));
    pickerRow->addWidget(pickerLabel);
    pickerRow->addWidget(picker_);
    // activated fires only when the user chooses an entry, so rebuilding the list or moving the
    // index in fillPicker() does not alter the filter. "Every repo" carries no data, which gives
    // an invalid variant and therefore no filter; the other entries carry a string, which may be
    // empty.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QVariant v = picker_->itemData(index);
        board_.setFilter(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
    });
    second->addWidget(pickerBox_);
    counts_ = new QLabel(this);
    counts_->setObjectName(QStringLiteral("countsLine"));
    counts_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(counts_, Palette::secondary());
    second->addWidget(counts_);
    second->addStretch(1);
    col->addLayout(second);

    bulk_ = new BulkBar(board_, this);
    col->addWidget(bulk_);
    col->addWidget(Look::divider(this));

    // The main area: the rows with the detail beside them, or the practice run.
    main_ = new QStackedWidget(this);
    main_->setObjectName(QStringLiteral("checklistMain"));
    split_ = new QSplitter(Qt::Horizontal, main_);
    split_->setObjectName(QStringLiteral("checklistSplit"));
    split_->setChildrenCollapsible(false);
    rows_ = new QStackedWidget(split_);
    rows_->setObjectName(QStringLiteral("checklistRows"));
    rows_->setMinimumWidth(640);
    table_ = new ChecklistTable(board_, rows_);
    cards_ = new ChecklistBoard(board_, ChecklistBoard::standard(), rows_);
    rows_->addWidget(table_);
    rows_->addWidget(cards_);
    auto* pane = new QScrollArea(split_);
    pane->setObjectName(QStringLiteral("detailPane"));
    // The pane sizes the detail to its own width, and with no horizontal bar the detail has to fit
    // between 220 and 280 pixels.
    pane->setWidgetResizable(true);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pane->setMinimumWidth(220);
    pane->setMaximumWidth(280);
    detail_ = new ChecklistDetail(board_, pane);
    pane->setWidget(detail_);
    split_->addWidget(rows_);
    split_->addWidget(pane);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 0);
    rows_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The rows take what the detail pane leaves: the pane starts at its widest.
    split_->setSizes({100000, 280});
    main_->addWidget(split_);
    workflow_ = new WorkflowView(*flow_, main_);
    main_->addWidget(workflow_);
    col->addWidget(main_, 1);

    // Each call links one pair, so together they form a chain from the last mode button through
    // the idea field, Add and the picker to the table. They need the widgets to exist, hence their
    // place after the layout.
    setTabOrder(segments_.last(), idea_);
    setTabOrder(idea_, add_);
    setTabOrder(add_, picker_);
    setTabOrder(picker_, table_);

    connect(&board_, &ChecklistModel::changed, this, [this] { follow(); });
    connect(view_, &ChecklistView::modeChanged, this, [this] { followMode(); });
    // The signals report later changes only, so both followers run once here to show the present
    // state. They touch nearly every widget made above and must stay after them.
    follow();
    followMode();
}

// The widgets, view_ and flow_ all hang below this widget in the parent tree and are freed with
// it. The board is only referred to, so it must outlive the view.
ChecklistWindowView::~ChecklistWindowView() = default;

// Finds a segment by object name, so "board" matches "mode:board"; an unknown mode gives null.
QAbstractButton* ChecklistWindowView::segment(const QString& mode) const
{
    for (QAbstractButton* b : segments_)
        if (b->objectName() == QStringLiteral("mode:") + mode)
            return b;
    return nullptr;
}

void ChecklistWindowView::follow()
{
    // Writing the same text again would move the cursor to the end while the user types in the
    // middle, since each edit comes back here through the board.
    if (idea_->text() != board_.idea())
        idea_->setText(board_.idea());
    // Words made only of what trimmed() strips count as no idea, so Add stays disabled for them.
    add_->setEnabled(!ChecklistPrompts::trimmed(board_.idea()).isEmpty());
    fillPicker();
    counts_->setText(ChecklistTexts::countsLine(board_));
    bulk_->setVisible(board_.selection().size() >= 2);
}

void ChecklistWindowView::fillPicker()
{
    pickerBox_->setVisible(board_.workspace().has_value());
    // The flag covers a board with no repositories: its list equals the initially empty
    // pickerRepos_, and without the flag the fixed entries would not be added the first time.
    if (!pickerBuilt_ || pickerRepos_ != board_.repos()) {
        pickerBuilt_ = true;
        pickerRepos_ = board_.repos();
        picker_->clear();
        picker_->addItem(gui::Shown::words(QStringLiteral("Every repo")));
        picker_->insertSeparator(1);
        for (const QString& repo : pickerRepos_)
            picker_->addItem(repo, repo);
        picker_->addItem(gui::Shown::words(QStringLiteral("No repo yet")), QString(QLatin1String("")));
    }
    int at = 0;
    // With two repositories the entries are 0 "Every repo", 1 the separator, 2 and 3 the
    // repositories, 4 "No repo yet". A filter on an empty name picks count() - 1 = 4, a filter on
    // the second repository finds 3, and no filter leaves 0. Keep "No repo yet" last, or this
    // index goes wrong.
    if (const auto& f = board_.filter()) {
        at = f->isEmpty() ? picker_->count() - 1 : picker_->findData(*f);
        if (at < 0) // a repository the answer no longer names
            at = 0;
    }
    if (picker_->currentIndex() != at)
        picker_->setCurrentIndex(at);
}

void ChecklistWindowView::followMode()
{
    const QString mode = view_->mode();
    // The exclusive group ignores unchecking its checked button, so the old segment goes out only
    // when the new one is checked; either order in the list ends with the right one lit.
    for (QAbstractButton* b : segments_)
        b->setChecked(b->objectName() == QStringLiteral("mode:") + mode);
    if (view_->workflow()) {
        main_->setCurrentWidget(workflow_);
        return;
    }
    main_->setCurrentWidget(split_);
    // The rows page is switched apart from the main page, so the detail pane stays beside both the
    // table and the board. The casts give the two branches one common type.
    rows_->setCurrentWidget(view_->board() ? static_cast<QWidget*>(cards_) : static_cast<QWidget*>(table_));
}

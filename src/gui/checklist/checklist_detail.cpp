/*
 * Draws the pane from the board's picked row and redraws it as the board changes. Each change
 * signal leads to follow(), which compares the board with what was last drawn and stops there if
 * nothing differs. Otherwise rebuild() empties the one column layout and fills it again, from the
 * picked row or from the explanation. No label is updated in place, so pointers to the pane's
 * widgets hold only until the next rebuild.
 */
#include "gui/checklist/checklist_detail.h"

#include "base/checklist/checklist_actions.h"
#include "base/checklist/checklist_model.h"
#include "base/checklist/checklist_texts.h"
#include "gui/checklist/checklist_menu.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/symbols.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes each text label of the pane. The font is derived from the parent's font, and wrapping is
// on unless the caller turns it off afterwards.
QLabel* checklistDetailLabel(QWidget* parent, const QString& text, Look::Text style,
                             std::optional<QFont::Weight> weight = std::nullopt, bool selectable = false)
{
    auto* l = new QLabel(parent);
    // What a person wrote is set as it is; our own words go through the desktop's.
    l->setTextFormat(Qt::PlainText);
    // Plain text is set first, so a title such as "<b>x</b>" shows its brackets instead of turning
    // bold.
    l->setText(text);
    l->setWordWrap(true);
    l->setFont(Look::font(parent->font(), style, weight));
    if (selectable)
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Empties a layout at every depth. takeAt() hands over the item but leaves its widget alive under
// the pane, so the widget is deleted separately; otherwise old labels would stay visible under the
// new ones.
void checklistDetailClear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            delete w;
        // A nested layout is its own item.
        if (QLayout* l = item->layout())
            checklistDetailClear(l);
        // For a nested layout this deletes the layout itself, so its contents have to be cleared
        // before this point.
        delete item;
    }
}

} // namespace

ChecklistDetail::ChecklistDetail(ChecklistModel& board, QWidget* parent)
    : QWidget(parent), board_(board), col_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("checklistDetail"));
    col_->setContentsMargins(16, 16, 16, 16);
    connect(&board_, &ChecklistModel::changed, this, [this] { follow(); });
    follow();
}

void ChecklistDetail::follow()
{
    const std::optional<ChecklistItem> item = board_.item();
    const bool workspace = board_.workspace().has_value();
    // The name and workspace flag count only while nothing is picked, because only the explanation
    // uses them. With a row picked, renaming the board rebuilds nothing. built_ forces the first
    // build, when an empty pane could otherwise pass for one already drawn.
    if (built_ && item == shown_ && (item || (name_ == board_.name() && workspace_ == workspace)))
        return;
    shown_ = item;
    name_ = board_.name();
    workspace_ = workspace;
    built_ = true;
    rebuild();
}

void ChecklistDetail::rebuild()
{
    checklistDetailClear(col_);
    // The button was deleted along with the heading it sits in, so the pointer is reset before
    // anyone can read it through actions(). showRow() sets it again; explain() leaves it null.
    actions_ = nullptr;
    if (shown_)
        showRow(*shown_);
    else
        explain();
    // Takes the spare height, so the content stays at the top. It is an item of the layout too and
    // goes with the next clear.
    col_->addStretch(1);
}

void ChecklistDetail::explain()
{
    col_->setSpacing(Look::Space::medium);
    const QStringList texts = ChecklistTexts::explanation(name_, workspace_);
    // The first text becomes the heading, the rest become dimmed body text.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QLabel* l = checklistDetailLabel(this, gui::Shown::words(texts.at(i)),
                                         i == 0 ? Look::Text::headline : Look::Text::body);
        l->setObjectName(i == 0 ? QStringLiteral("detailHeading") : QStringLiteral("detailText"));
        if (i > 0)
            Look::tint(l, Palette::secondary());
        col_->addWidget(l);
    }
}

void ChecklistDetail::showRow(const ChecklistItem& item)
{
    col_->setSpacing(Look::Space::large);
    // Heading: the number, the title over the description, and the action menu.
    // In a widget of its own, so the wrapped title's height is asked for the pane's width.
    auto* heading = new QWidget(this);
    heading->setObjectName(QStringLiteral("detailHeadingRow"));
    auto* head = new QHBoxLayout(heading);
    head->setContentsMargins(Look::Margin::none);
    head->setAlignment(Qt::AlignTop);
    QLabel* number = checklistDetailLabel(this, QStringLiteral("#%1").arg(item.id), Look::Text::title3);
    number->setObjectName(QStringLiteral("detailNumber"));
    // Undoes the wrapping the label helper turns on, so a number like #1234 stays on one line.
    number->setWordWrap(false);
    number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Look::tint(number, Palette::tertiary());
    head->addWidget(number, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(Look::Space::tight);
    QLabel* title = checklistDetailLabel(this, item.text, Look::Text::title3, std::nullopt, true);
    title->setObjectName(QStringLiteral("detailTitle"));
    words->addWidget(title);
    // A missing description and an empty one are treated alike: no label, and so no gap under the
    // title.
    if (item.about && !item.about->isEmpty()) {
        QLabel* about = checklistDetailLabel(this, *item.about, Look::Text::body, std::nullopt, true);
        about->setObjectName(QStringLiteral("detailAbout"));
        Look::tint(about, Palette::secondary());
        words->addWidget(about);
    }
    // The stretch gives the words all spare width, which pushes the action button to the right
    // edge.
    head->addLayout(words, 1);
    actions_ = new QToolButton(this);
    actions_->setObjectName(QStringLiteral("detailActions"));
    actions_->setIcon(Symbols::icon(QStringLiteral("ellipsis.circle")));
    actions_->setAutoRaise(true);
    actions_->setPopupMode(QToolButton::InstantPopup);
    // Hides the small arrow Qt draws on a tool button that has a menu, leaving the icon alone.
    actions_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    gui::Shown::setToolTip(actions_, QStringLiteral("Actions"));
    auto* menu = new QMenu(actions_);
    menu->setObjectName(QStringLiteral("detailMenu"));
    // Built as it opens, from the row as the board has it then.
    const qint64 id = item.id;
    // Captures the id rather than the row, whose data may have changed by the time the menu opens.
    // If the board no longer has that id, the menu stays empty.
    connect(menu, &QMenu::aboutToShow, menu, [this, menu, id] {
        menu->clear();
        for (const ChecklistItem& i : board_.items())
            if (i.id == id)
                ChecklistMenu::fill(menu, ChecklistActions::entries(board_, i));
    });
    actions_->setMenu(menu);
    head->addWidget(actions_, 0, Qt::AlignTop);
    // sizePolicy() returns a copy, so the changed policy has to be set back on the heading.
    QSizePolicy grows = heading->sizePolicy();
    grows.setHeightForWidth(true);
    heading->setSizePolicy(grows);
    col_->addWidget(heading);

    // The facts grid.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Look::Space::large);
    grid->setVerticalSpacing(Look::Space::small);
    int row = 0;
    for (const ChecklistTexts::Fact& f : ChecklistTexts::facts(item)) {
        QLabel* label = checklistDetailLabel(this, gui::Shown::words(f.label), Look::Text::callout);
        label->setObjectName(QStringLiteral("factLabel"));
        label->setWordWrap(false);
        Look::tint(label, Palette::secondary());
        QLabel* value = checklistDetailLabel(this, f.value, Look::Text::callout, std::nullopt, true);
        // Named after the label as ChecklistTexts gives it, not after the words shown, so the name
        // doesn't depend on how they are put on screen.
        value->setObjectName(QStringLiteral("fact:") + f.label);
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignTop);
        ++row;
    }
    // The value column takes the remaining width, while the labels keep to their own.
    grid->setColumnStretch(1, 1);
    col_->addLayout(grid);

    // Adds a captioned box to the pane's column and returns it for the caller to fill. Callers
    // check for content first, so no caption stands over an empty section.
    auto section = [this](const QString& caption, int spacing) {
        auto* box = new QVBoxLayout;
        box->setSpacing(spacing);
        QLabel* h = checklistDetailLabel(this, gui::Shown::words(caption), Look::Text::caption, QFont::DemiBold);
        h->setObjectName(QStringLiteral("detailSection"));
        Look::tint(h, Palette::secondary());
        box->addWidget(h);
        col_->addLayout(box);
        return box;
    };
    if (!item.words.isEmpty()) {
        QVBoxLayout* box = section(QStringLiteral("Earlier wording"), Look::Space::tight);
        for (const QString& w : item.words) {
            QLabel* l = checklistDetailLabel(this, w, Look::Text::callout);
            l->setObjectName(QStringLiteral("earlierWording"));
            // font() gives a copy; the strike-out shows only once the font is set back.
            QFont f = l->font();
            f.setStrikeOut(true);
            l->setFont(f);
            Look::tint(l, Palette::secondary());
            box->addWidget(l);
        }
    }
    if (!item.notes.isEmpty()) {
        QVBoxLayout* box = section(QStringLiteral("Notes"), Look::Space::medium);
        for (const ChecklistItem::Note& n : item.notes) {
            auto* note = new QVBoxLayout;
            note->setSpacing(Look::Space::hair);
            QLabel* text = checklistDetailLabel(this, n.text, Look::Text::body, std::nullopt, true);
            text->setObjectName(QStringLiteral("noteText"));
            QLabel* line = checklistDetailLabel(this, ChecklistTexts::noteLine(n), Look::Text::caption);
            line->setObjectName(QStringLiteral("noteLine"));
            Look::tint(line, Palette::secondary());
            note->addWidget(text);
            note->addWidget(line);
            box->addLayout(note);
        }
    }
}

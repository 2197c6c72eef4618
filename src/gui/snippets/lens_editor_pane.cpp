/*
 * Shows one snippet as an editable form, or a placeholder line when there is none to show. The
 * editor object holds the state and this pane mirrors it: typing and button presses call the
 * editor, the editor's change signal calls refresh, and refresh writes everything back into the
 * widgets. Because that loop runs while the user types, refresh must neither disturb a field that
 * already matches nor pass its own writes off as typing. Questions and actions outside the editor
 * go through the callbacks of the environment, each tested before use.
 */
#include "gui/snippets/lens_editor_pane.h"

#include "base/look/palette.h"
#include "base/snippets/lens_editor.h"
#include "gui/shell/field_box.h"
#include "gui/shell/look.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Plain text format keeps QLabel from reading snippet text or messages as rich text: a line with
// "<b>" in it shows those characters.
QLabel* label(const QString& text, Look::Text style, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(Look::font(parent->font(), style));
    return l;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    QLabel* l = label(text, Look::Text::caption, parent);
    l->setWordWrap(true);
    Look::tint(l, Palette::secondary());
    return l;
}

// QLineEdit::setText moves the cursor to the end and drops the undo history, even for equal text.
// Typing in the middle of a field comes back here through refresh, so without the test the cursor
// would jump after each key.
void setText(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

LensEditorPane::LensEditorPane(LensEditor& editor, Env env, QWidget* parent)
    : QWidget(parent), ed_(editor), env_(std::move(env))
{
    setObjectName(QStringLiteral("editor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Look::Margin::none);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    // The page order matters: this one is added first and gets index 0, the form gets index 1, and
    // refresh chooses between them by those numbers.
    auto* empty = new QWidget(pages_);
    auto* emptyColumn = new QVBoxLayout(empty);
    placeholder_ = label(LensEditor::placeholderLine, Look::Text::body, empty);
    placeholder_->setAlignment(Qt::AlignCenter);
    Look::tint(placeholder_, Palette::secondary());
    emptyColumn->addStretch();
    emptyColumn->addWidget(placeholder_);
    emptyColumn->addStretch();
    pages_->addWidget(empty);

    auto* form = new QWidget(pages_);
    auto* rows = new QVBoxLayout(form);
    rows->setContentsMargins(16, 16, 16, 16);
    rows->setSpacing(Look::Space::large);

    // Row 1: the abbreviation with its note, and the name beside it.
    auto* top = new QHBoxLayout;
    top->setSpacing(Look::Space::large);
    auto* left = new QVBoxLayout;
    left->setSpacing(Look::Space::tight);
    left->addWidget(label(QStringLiteral("Abbreviation"), Look::Text::headline, form));
    abbrev_ = new QLineEdit(form);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(Look::font(font(), Look::Text::title3).pointSizeF());
    abbrev_->setFont(mono);
    left->addWidget(abbrev_);
    // Refresh reuses this label for the clash warning, and puts the help line back once the clash
    // is gone.
    note_ = caption(env_.triggersTyped ? helpLine : helpLineUntyped, form);
    left->addWidget(note_);
    // Both columns stand at the row's top, whichever is the taller.
    left->addStretch(1);
    top->addLayout(left, 1);
    auto* right = new QWidget(form);
    right->setFixedWidth(180);
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(Look::Margin::none);
    rightColumn->setSpacing(Look::Space::tight);
    rightColumn->addWidget(label(QStringLiteral("Name"), Look::Text::headline, right));
    name_ = new QLineEdit(right);
    name_->setFont(Look::font(font(), Look::Text::title3));
    name_->setPlaceholderText(QStringLiteral("optional"));
    rightColumn->addWidget(name_);
    rightColumn->addWidget(caption(QStringLiteral("Optional. For menus; empty uses the abbreviation"), right));
    top->addWidget(right, 0, Qt::AlignTop);
    rows->addLayout(top);
    // The monospaced font stands higher or lower than the other: one height for both fields.
    const int fieldHeight = std::max(abbrev_->sizeHint().height(), name_->sizeHint().height());
    abbrev_->setFixedHeight(fieldHeight);
    name_->setFixedHeight(fieldHeight);

    rows->addWidget(label(QStringLiteral("Summary"), Look::Text::headline, form));
    summary_ = new QLineEdit(form);
    summary_->setPlaceholderText(QStringLiteral("One line: what this snippet does"));
    rows->addWidget(summary_);

    rows->addWidget(label(QStringLiteral("Expansion"), Look::Text::headline, form));
    body_ = new QPlainTextEdit(form);
    body_->setFrameShape(QFrame::NoFrame);
    body_->viewport()->setAutoFillBackground(false);
    body_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    body_->document()->setDocumentMargin(6);
    // The stretch gives the expansion the form's spare height; the other rows keep their own.
    rows->addWidget(fieldBox(body_, 6, false), 1);

    auto* counterRow = new QHBoxLayout;
    counterRow->addWidget(caption(QStringLiteral("Pastes exactly this. {n} counts up: img{n} → img1, img2…, back to 1 "
                                                 "after five quiet minutes"),
                                  form),
                          1);
    counter_ = new QPushButton(form);
    counter_->setFont(Look::font(font(), Look::Text::caption));
    counterRow->addWidget(counter_);
    rows->addLayout(counterRow);

    builtIn_ = caption(
        QStringLiteral("A built-in snippet. Saving makes your own copy in My snippets, which replaces it."), form);
    rows->addWidget(builtIn_);
    // Starts empty and is filled by refresh when the snippet's file could not be read.
    unreadable_ = caption({}, form);
    unreadable_->setObjectName(QStringLiteral("unreadable"));
    Look::tint(unreadable_, Palette::red());
    rows->addWidget(unreadable_);

    auto* buttons = new QHBoxLayout;
    save_ = new QPushButton(QStringLiteral("Save"), form);
    // The shortcut belongs to the button, so it does nothing while refresh has the button
    // disabled.
    save_->setShortcut(QKeySequence::Save);
    delete_ = new QPushButton(QStringLiteral("Delete"), form);
    Look::tint(delete_, Palette::destructive());
    // A push button with a menu keeps room for its arrow beside the word.
    use_ = new QPushButton(QStringLiteral("Use"), form);
    // Setting a menu on a push button does not hand over ownership, so the button is made its
    // parent here and deletes it.
    auto* use = new QMenu(use_);
    use->addAction(QStringLiteral("Paste into Claude"), this, [this] { ed_.pasteIntoClaude(); });
    use->addAction(QStringLiteral("New Claude session with it"), this, [this] { ed_.newClaudeSession(); });
    use->addAction(QStringLiteral("New Claude window with it"), this, [this] { ed_.newClaudeWindow(); });
    use->addSeparator();
    // The selection is looked up when the action is chosen, not when the menu is built, so it is
    // the snippet shown at that moment whose name is passed on. With nothing selected, or no
    // callback, the action does nothing.
    use->addAction(QStringLiteral("Agents talk this way"), this, [this] {
        if (ed_.selected() && env_.setMode)
            env_.setMode(ed_.selected()->name);
    });
    use_->setMenu(use);
    buttons->addWidget(save_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    buttons->addWidget(use_);
    rows->addLayout(buttons);

    last_ = caption({}, form);
    rows->addWidget(last_);
    pages_->addWidget(form);

    // What did not happen, under whichever page shows: a refused set name comes with no form.
    problem_ = label({}, Look::Text::caption, this);
    problem_->setWordWrap(true);
    problem_->setContentsMargins(16, 0, 16, 16);
    Look::tint(problem_, Palette::red());
    outer->addWidget(problem_);

    // textEdited comes only from the user's typing, not from setText, so the three line fields
    // need no guard against refresh. The expansion's textChanged comes from both, which is why it
    // tests the flag.
    connect(abbrev_, &QLineEdit::textEdited, this, [this](const QString& t) { ed_.editAbbrev(t); });
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { ed_.editName(t); });
    connect(summary_, &QLineEdit::textEdited, this, [this](const QString& t) { ed_.editSummary(t); });
    connect(body_, &QPlainTextEdit::textChanged, this, [this] {
        // Loading a snippet fills the field too; only the user's typing marks the form.
        if (!updating_)
            ed_.editBody(body_->toPlainText());
    });
    connect(save_, &QPushButton::clicked, this, &LensEditorPane::save);
    connect(delete_, &QPushButton::clicked, this, [this] { ed_.deleteLens(); });
    connect(counter_, &QPushButton::clicked, this, [this] { ed_.resetCounter(); });
    // Connected after the widgets are made, since refresh touches nearly all of them; the direct
    // call below fills the form for the first time, without waiting for a change.
    connect(&ed_, &LensEditor::changed, this, &LensEditorPane::refresh);
    refresh();
}

// Tries first without replacing anything. Only the "exists" answer leads to the question, which is
// given the editor's problem text; a yes saves again with replacing allowed. With no callback set,
// or on a no, the existing snippet stays.
void LensEditorPane::save()
{
    const LensSaved saved = ed_.save();
    // Another snippet of that name is replaced only when the user says so.
    if (saved.status == LensSaved::Status::exists && env_.replace && env_.replace(saved.problem))
        ed_.save(true);
}

// Copies the editor's whole state into the widgets, whatever it was that changed. The flag is up
// from the first line to the last, so filling the expansion is not reported back as an edit; a
// return in between would leave it up, and later typing there would be lost to the editor.
void LensEditorPane::refresh()
{
    updating_ = true;
    const LensEditor::Pane pane = ed_.pane();
    pages_->setCurrentIndex(pane == LensEditor::Pane::placeholder ? 0 : 1);
    setText(abbrev_, ed_.abbrev());
    abbrev_->setPlaceholderText(ed_.abbrevPlaceholder());
    setText(name_, ed_.name());
    setText(summary_, ed_.summary());
    // Same reason as for the line fields: setPlainText resets the cursor and the undo history, so
    // it runs only when the text really differs, as when another snippet is loaded.
    if (body_->toPlainText() != ed_.body())
        body_->setPlainText(ed_.body());

    // A clash takes the place of the help line, in red. The colour is set in both cases because
    // the label is reused and would otherwise stay red after the clash is resolved.
    const std::optional<QString> clash = ed_.clashNote();
    setText(note_, clash.value_or(env_.triggersTyped ? helpLine : helpLineUntyped));
    if (clash)
        Look::tint(note_, Palette::red());
    else
        Look::tint(note_, Palette::secondary());

    // Having a count is what matters, not its value: a count of 0 still shows the button, and no
    // count hides it.
    const std::optional<qint64> count = ed_.counterCount();
    counter_->setVisible(count.has_value());
    if (count)
        counter_->setText(LensEditor::counterLabel(*count));
    builtIn_->setVisible(pane == LensEditor::Pane::builtInSnippet);
    // A file not read whole shows what could be read (nothing), and none of it can be typed into.
    const std::optional<QString> unreadable = ed_.unreadableLine();
    unreadable_->setVisible(unreadable.has_value());
    setText(unreadable_, unreadable.value_or(QString()));
    // Read-only rather than disabled, so the text can still be selected and copied. Each refresh
    // sets it both ways, which opens the fields again when a readable snippet follows.
    for (QLineEdit* field : {abbrev_, name_, summary_})
        field->setReadOnly(unreadable.has_value());
    body_->setReadOnly(unreadable.has_value());
    save_->setEnabled(ed_.canSave());
    // Deleting is offered for the user's own snippets alone, while the Use menu also serves
    // built-in ones, though not a snippet whose file could not be read.
    delete_->setVisible(pane == LensEditor::Pane::userSnippet);
    use_->setVisible((pane == LensEditor::Pane::userSnippet || pane == LensEditor::Pane::builtInSnippet)
                     && !unreadable);
    setText(problem_, ed_.problem());
    // Hidden when empty, so the label's margins take no room below the page.
    problem_->setVisible(!ed_.problem().isEmpty());
    setText(last_, ed_.usageLine(env_.triggersTyped));
    updating_ = false;
}

/*
 * Builds the sheet for one agent and keeps its widgets in step with model_, which holds the edited
 * copy. User edits are written to the model first; changes to the set or kind of sources then go
 * through rebuildRows(), which ends in refresh(), while a name edit calls refresh() directly.
 * Confirm and remove both end in finish(), where the callback can keep the sheet open. Cancel
 * bypasses it through reject().
 */
#include "gui/mission_editor/agent_editor.h"

#include "base/look/palette.h"
#include "base/mission_editor/model_choices.h"
#include "gui/shell/look.h"
#include "gui/shell/page_view.h"
#include "gui/shell/symbols.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Picks the entry with this id, adding it under its own label when the list does not have it.
void pick(QComboBox* c, const QString& id, const QString& label)
{
    // findData() gives -1 for an unknown id. The id is then appended so the agent's stored choice
    // stays selected and is not swapped for a listed one: in a list of three it lands at index 4 -
    // 1 = 3.
    int i = c->findData(id);
    if (i < 0) {
        c->addItem(label, id);
        i = c->count() - 1;
    }
    c->setCurrentIndex(i);
}

} // namespace

// target_ has to be set before the body runs, because adding() reads it to choose the title, the
// fields and the buttons.
AgentEditor::AgentEditor(const AgentEditTarget& target, bool isTeam, Done done, QWidget* parent)
    : QDialog(parent), target_(target), isTeam_(isTeam), done_(std::move(done)), model_(target.initial)
{
    setObjectName(QStringLiteral("agentEditor"));
    setWindowTitle(AgentEditorModel::title(adding()));
    setFixedWidth(480);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::page);
    v->setSpacing(Look::Space::large);

    auto* title = new QLabel(AgentEditorModel::title(adding()), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Look::font(title->font(), Look::Text::title3, QFont::Bold));
    v->addWidget(title);

    // When the name is not shown, name_ stays null, and so does what nameField() returns.
    if (AgentEditorModel::showsName(isTeam_, adding())) {
        auto* form = new QFormLayout;
        name_ = new QLineEdit(model_.sat.name, this);
        name_->setObjectName(QStringLiteral("name"));
        name_->setPlaceholderText(QStringLiteral("amazon, walmart, reddit\u2026"));
        form->addRow(QStringLiteral("Name"), name_);
        v->addLayout(form);
        // textEdited fires for typing but not for setText(), so only the user's edits reach the
        // model. The refresh updates whether the agent can be confirmed.
        connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
            model_.sat.name = t;
            refresh();
        });
    }

    v->addWidget(heading(QStringLiteral("What it reads"), this));
    empty_ = secondaryLabel(QStringLiteral("Nothing yet: it searches the web for the mission's goal."), this);
    empty_->setObjectName(QStringLiteral("emptyNote"));
    v->addWidget(empty_);
    rowsBox_ = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rowsBox_);
    rowsLayout_->setContentsMargins(Look::Margin::none);
    rowsLayout_->setSpacing(Look::Space::small);
    v->addWidget(rowsBox_);
    add_ = new QToolButton(this);
    add_->setObjectName(QStringLiteral("addSource"));
    add_->setText(QStringLiteral("Add source"));
    add_->setIcon(Symbols::icon(QStringLiteral("plus")));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setAutoRaise(true);
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* offer = new QMenu(add_);
    // Every kind gets its action once, here; refresh() later hides those not on offer. The raw
    // value stored as data is how refresh() finds the kind again.
    for (SourceRow::Kind k : SourceRow::allKinds()) {
        QAction* a = offer->addAction(Symbols::icon(SourceRow::symbol(k)), SourceRow::label(k));
        a->setData(SourceRow::rawValue(k));
        connect(a, &QAction::triggered, this, [this, k] {
            // The model changes before the rows are rebuilt from it.
            model_.add(k);
            rebuildRows();
        });
    }
    add_->setMenu(offer);
    v->addWidget(add_, 0, Qt::AlignLeft);

    auto* picks = new QFormLayout;
    modelPicker_ = new QComboBox(this);
    modelPicker_->setObjectName(QStringLiteral("model"));
    for (const ModelChoices::Option& o : ModelChoices::options())
        modelPicker_->addItem(o.label, o.id);
    // Also covers a model id that is missing from the options, which is then added under its own
    // label.
    pick(modelPicker_, model_.sat.model, ModelChoices::label(model_.sat.model));
    effortPicker_ = new QComboBox(this);
    effortPicker_->setObjectName(QStringLiteral("effort"));
    for (const EffortChoices::Option& o : EffortChoices::all())
        effortPicker_->addItem(o.label, o.id);
    pick(effortPicker_, model_.sat.effort, EffortChoices::label(model_.sat.effort));
    picks->addRow(QStringLiteral("Model"), modelPicker_);
    picks->addRow(QStringLiteral("Effort"), effortPicker_);
    v->addLayout(picks);
    auto* help = secondaryLabel(
        QStringLiteral(
            "Gathering (reading a feed, a search, a tracking lookup) runs fine on Sonnet or Haiku. The lead, "
            "who reads every pull and writes the report, is where Opus pays off. More effort thinks longer: "
            "better for the lead's judgment, slower and more tokens. Gatherers and lookups do fine on Low or "
            "Medium."),
        this);
    help->setFont(Look::font(help->font(), Look::Text::caption));
    v->addWidget(help);
    // activated reports the user's choices only, so the selection made by pick() does not write
    // back to the model.
    connect(modelPicker_, &QComboBox::activated, this,
            [this](int i) { model_.sat.model = modelPicker_->itemData(i).toString(); });
    connect(effortPicker_, &QComboBox::activated, this,
            [this](int i) { model_.sat.effort = effortPicker_->itemData(i).toString(); });

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    // The reason comes from the callback and is shown literally, without any markup being
    // interpreted.
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    Look::tint(problem_, Palette::red());
    problem_->hide();
    v->addWidget(problem_);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 8, 0, 0);
    remove_ = new QPushButton(QStringLiteral("Remove agent"), this);
    remove_->setObjectName(QStringLiteral("removeAgent"));
    // Push buttons in a dialog are auto-default and take over Enter while focused. Turning that
    // off here and on Cancel leaves Enter to the confirm button.
    remove_->setAutoDefault(false);
    {
        QPalette pal = remove_->palette();
        pal.setColor(QPalette::ButtonText, QColor(0xd7, 0x3a, 0x2c));
        remove_->setPalette(pal);
    }
    remove_->setVisible(AgentEditorModel::showsRemove(isTeam_, adding()));
    bar->addWidget(remove_);
    bar->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    bar->addWidget(cancel_);
    confirm_ = new QPushButton(AgentEditorModel::confirm(adding()), this);
    confirm_->setObjectName(QStringLiteral("confirm"));
    confirm_->setDefault(true);
    bar->addWidget(confirm_);
    v->addLayout(bar);

    // An empty answer asks the callback to remove the agent.
    connect(remove_, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        // Repeats the test behind the button's enabled state, so an agent that fails it is not
        // handed over even if that state lags behind the model.
        if (model_.canConfirm(adding()))
            finish(model_.result());
    });

    // Comes last because it ends in refresh(), which uses the empty note, the add button's menu
    // and the confirm button.
    rebuildRows();
}

QList<QWidget*> AgentEditor::sourceRows() const { return rows_; }

void AgentEditor::finish(const std::optional<MissionDraft::Satellite>& sat)
{
    // Once an answer has been taken, a further click cannot call done_ a second time.
    if (answered_)
        return;
    if (done_) {
        // A returned text is a refusal: it is shown and the function leaves before answered_ is
        // set, so the user can correct the agent and answer again. Without a callback the sheet
        // simply accepts.
        if (const std::optional<QString> why = done_(sat)) {
            problem_->setText(*why);
            problem_->show();
            return;
        }
    }
    answered_ = true;
    accept();
}

void AgentEditor::rebuildRows()
{
    // Rows go later, not now: this often runs from a click inside one of them.
    for (QWidget* w : std::as_const(rows_)) {
        // Detaching takes the old row out of rowsBox_ at once, so only new rows are found among
        // its children, while the object itself lives until control returns to the event loop.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    rows_.clear();
    for (const SourceRow& r : std::as_const(model_.rows)) {
        // The handlers capture this copy of the id, not the reference r, because the model's list
        // changes under them when a row is added, removed or given another kind.
        const QUuid id = r.id;
        auto* row = new QWidget(rowsBox_);
        row->setObjectName(QStringLiteral("sourceRow"));
        row->setProperty("kind", SourceRow::rawValue(r.kind));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        h->setSpacing(Look::Space::medium);

        auto* kind = new QToolButton(row);
        kind->setObjectName(QStringLiteral("kind"));
        kind->setIcon(Symbols::icon(SourceRow::symbol(r.kind)));
        kind->setFixedWidth(18 + 8);
        kind->setAutoRaise(true);
        kind->setPopupMode(QToolButton::InstantPopup);
        kind->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        kind->setToolTip(SourceRow::kindHelp(r.kind));
        auto* menu = new QMenu(kind);
        for (SourceRow::Kind k : SourceRow::allKinds()) {
            QAction* a = menu->addAction(Symbols::icon(SourceRow::symbol(k)), SourceRow::label(k));
            a->setData(SourceRow::rawValue(k));
            connect(a, &QAction::triggered, this, [this, id, k] {
                model_.setKind(id, k);
                // A new kind can swap the text field for a label and changes the icon, example and
                // help, so the row is built anew.
                rebuildRows();
            });
        }
        kind->setMenu(menu);
        h->addWidget(kind);

        // This kind has no value to type, so it shows its label in place of a field.
        if (r.kind == SourceRow::Kind::mine) {
            auto* l = new QLabel(SourceRow::label(r.kind), row);
            l->setObjectName(QStringLiteral("mine"));
            h->addWidget(l, 1);
        } else {
            auto* field = new QLineEdit(r.value, row);
            field->setObjectName(QStringLiteral("value"));
            field->setAccessibleName(SourceRow::label(r.kind));
            field->setPlaceholderText(SourceRow::example(r.kind));
            field->setToolTip(SourceRow::label(r.kind));
            // Typing updates the model without a rebuild, which would replace the field and lose
            // the cursor in it.
            connect(field, &QLineEdit::textEdited, this, [this, id](const QString& t) { model_.setValue(id, t); });
            h->addWidget(field, 1);
        }

        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setIcon(Symbols::icon(QStringLiteral("minus.circle.fill")));
        remove->setAutoRaise(true);
        remove->setToolTip(QStringLiteral("Remove this source"));
        connect(remove, &QToolButton::clicked, this, [this, id] {
            model_.remove(id);
            rebuildRows();
        });
        h->addWidget(remove);
        rowsLayout_->addWidget(row);
        rows_.append(row);
    }
    // Each change to the rows passes through here, so the note, the offered kinds and the confirm
    // button follow it.
    refresh();
}

void AgentEditor::refresh()
{
    // The note and the rows box take turns: exactly one of them is set to show.
    empty_->setVisible(model_.rows.isEmpty());
    rowsBox_->setVisible(!model_.rows.isEmpty());
    // The entries stay; only what is on offer shows (this runs from their own clicks).
    const QList<SourceRow::Kind> offered = model_.offered();
    for (QAction* a : add_->menu()->actions())
        a->setVisible(offered.contains(*SourceRow::fromRaw(a->data().toString())));
    confirm_->setEnabled(model_.canConfirm(adding()));
}

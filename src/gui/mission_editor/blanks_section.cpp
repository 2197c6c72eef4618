/*
 * Shows one text field for each blank of the draft and writes typed values back to the shared
 * state. refresh() rebuilds the rows only when the blanks themselves change; otherwise it just
 * syncs values into the existing fields, so typing does not destroy the field in use.
 */
#include "gui/mission_editor/blanks_section.h"

#include "base/agent_window/hub_state.h"
#include "base/mission_editor/mission_form_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

BlanksSection::BlanksSection(HubState& state, QWidget* parent)
    : FormSection(QStringLiteral("Fill in"), parent), state_(state)
{
    refresh();
}

void BlanksSection::refresh()
{
    const QList<MissionDraft::Blank>& blanks = state_.draft().blanks;
    // Values are left out on purpose: a new key, label, prompt or order calls for new rows, a new
    // value does not.
    QStringList shape;
    for (const MissionDraft::Blank& b : blanks)
        shape << b.key << b.label << b.prompt;
    if (shape != shape_ || fields_.size() != blanks.size()) {
        shape_ = shape;
        for (QWidget* w : rowWidgets_) {
            // Later: a field of these rows may be the one whose signal led here.
            w->hide();
            w->deleteLater();
        }
        rowWidgets_.clear();
        fields_.clear();
        for (const MissionDraft::Blank& b : blanks) {
            auto* field = new QLineEdit(card());
            field->setObjectName(QStringLiteral("blank-") + b.key);
            field->setPlaceholderText(b.prompt);
            field->setAccessibleName(b.label);
            const QString key = b.key;
            connect(field, &QLineEdit::textEdited, this, [this, key](const QString& text) {
                // Edits a copy and finds the blank by key, then hands the whole draft back.
                MissionDraft d = state_.draft();
                for (MissionDraft::Blank& blank : d.blanks)
                    if (blank.key == key)
                        blank.value = text;
                state_.setDraft(d);
            });
            QWidget* row = FormLook::fieldRow(b.label, field, card());
            rows()->addWidget(row);
            rowWidgets_.append(row);
            fields_.append(field);
        }
    }
    // fields_ was filled in the order of blanks, so one index serves both.
    for (qsizetype i = 0; i < blanks.size(); ++i)
        FormLook::sync(fields_.at(i), blanks.at(i).value);
    setFooter(MissionFormRules::blanksFooter(state_.draft()));
    setVisible(!blanks.isEmpty());
}

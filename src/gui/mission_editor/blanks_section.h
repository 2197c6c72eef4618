#pragma once
// The mission form's "Fill in" section: one field per blank of the draft, each bound to that
// blank's value; nothing at all while the draft has no blanks.
#include "gui/mission_editor/form_section.h"

#include <QList>

class HubState;
class QLineEdit;

class BlanksSection : public FormSection {
    Q_OBJECT
public:
    explicit BlanksSection(HubState& state, QWidget* parent = nullptr);
    // Rebuilds the rows only when the draft's blanks are other ones; otherwise sets the values
    // that differ from what the fields show.
    void refresh();

    // The fields, in the order of the blanks (objectNames "blank-<key>").
    QList<QLineEdit*> fields() const { return fields_; }

private:
    HubState& state_;
    QList<QLineEdit*> fields_;
    QList<QWidget*> rowWidgets_;
    QStringList shape_; // key, label and prompt of each blank the rows were built for
};

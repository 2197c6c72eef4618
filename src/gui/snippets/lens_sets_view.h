#pragma once
// The snippet window's sets column: one row per set with its switch, symbol, name and count,
// the "New set" field with its button, and "Restore Defaults…". Everything it shows comes
// from the window's model and the library at each change.
#include "base/snippets/lens_set_row.h"

#include <QList>
#include <QWidget>

class LensEditor;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

class LensSetsView : public QWidget {
    Q_OBJECT
public:
    explicit LensSetsView(LensEditor& editor, QWidget* parent = nullptr);
    void refresh();

    QListWidget* list() const { return list_; }
    QLineEdit* newSetField() const { return newSet_; }
    QToolButton* makeButton() const { return make_; }
    QPushButton* restoreButton() const { return restore_; }

private:
    void rebuildRows(const QList<LensSetRow>& rows);
    LensEditor& ed_;
    QListWidget* list_;
    QLineEdit* newSet_;
    QToolButton* make_;
    QPushButton* restore_;
    QList<LensSetRow> rows_;
    bool updating_ = false;
};

#pragma once
// The snippet window's middle column: the shown set's title with the "New snippet" button,
// the "Search" field and the table of the set's snippets (abbreviation, name, summary), with
// a line under an empty set.
#include <QStringList>
#include <QWidget>

class LensEditor;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;

class LensListView : public QWidget {
    Q_OBJECT
public:
    explicit LensListView(LensEditor& editor, QWidget* parent = nullptr);
    void refresh();

    QLabel* title() const { return title_; }
    QToolButton* newButton() const { return add_; }
    QLineEdit* searchField() const { return search_; }
    QTreeWidget* table() const { return table_; }
    QLabel* emptyLine() const { return empty_; }

private:
    LensEditor& ed_;
    QLabel* title_;
    QToolButton* add_;
    QLineEdit* search_;
    QTreeWidget* table_;
    QLabel* empty_;
    QStringList shown_; // what the table shows, row by row
    bool updating_ = false;
};

#pragma once
// The snippet window's editor pane: the form of one snippet (abbreviation, name, summary,
// expansion) with its clash note, counter line, built-in line, "Save", "Delete" and the "Use"
// menu, or the placeholder line while nothing is chosen. It reads the window's model at each
// change and writes the form's fields back to it.
#include <QWidget>
#include <functional>

class LensEditor;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

class LensEditorPane : public QWidget {
    Q_OBJECT
public:
    struct Env {
        // Asks whether to replace another snippet of the same name: true to replace.
        std::function<bool(const QString& question)> replace;
        // AgentStore.setMode with the snippet's name.
        std::function<void(const QString& name)> setMode;
        // Whether a typed ;name reaches the expander on this desktop (not on Wayland).
        bool triggersTyped = true;
    };

    LensEditorPane(LensEditor& editor, Env env, QWidget* parent = nullptr);
    void refresh();
    void save();

    QStackedWidget* pages() const { return pages_; }
    QLabel* placeholder() const { return placeholder_; }
    QLineEdit* abbrevField() const { return abbrev_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* summaryField() const { return summary_; }
    QPlainTextEdit* bodyField() const { return body_; }
    QLabel* note() const { return note_; }
    QPushButton* counterButton() const { return counter_; }
    QLabel* builtInLine() const { return builtIn_; }
    QLabel* unreadableLine() const { return unreadable_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* useButton() const { return use_; }
    QLabel* lastLine() const { return last_; }
    QLabel* problemLine() const { return problem_; }

    static inline const QString helpLine = QStringLiteral("What you type in Claude. Anything: ;chill, cc, //c");
    // Where no typed abbreviation reaches us (Wayland), it is only what an X11 session would take.
    static inline const QString helpLineUntyped
        = QStringLiteral("Typed in Claude on an X11 session, not here. Anything: ;chill, cc, //c");

private:
    LensEditor& ed_;
    Env env_;
    QStackedWidget* pages_;
    QLabel* placeholder_;
    QLineEdit* abbrev_;
    QLineEdit* name_;
    QLineEdit* summary_;
    QPlainTextEdit* body_;
    QLabel* note_;
    QPushButton* counter_;
    QLabel* builtIn_;
    QLabel* unreadable_;
    QPushButton* save_;
    QPushButton* delete_;
    QPushButton* use_;
    QLabel* last_;
    QLabel* problem_;
    bool updating_ = false;
};

#pragma once
// The Claude commands window's content: three pages chosen by segments (the Claude app's menus,
// Claude Code's commands, Claude Code's keys), a search that filters the page shown and, on the
// two Claude Code pages, a button that asks the engine for fresh lists. Everything it shows is
// derived from the model on each change; it keeps no state of its own.
#include <QWidget>

class CommandsModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
struct CodeAction;

class CommandsView : public QWidget {
    Q_OBJECT
public:
    explicit CommandsView(CommandsModel& model, QWidget* parent = nullptr);

    static constexpr int minimumWidth = 600;
    static constexpr int minimumHeight = 420;

    // Re-reads the model; called on each of its changes.
    void redraw();

signals:
    // A "Paste" button: the command and one blank, for the paste route's pasteIntoClaude.
    void pasteClicked(const QString& text);

private:
    QWidget* page(QVBoxLayout*& rows, QLabel*& footer, QLabel** problem, QLabel* lead = nullptr);
    void drawMenus();
    void drawCommands();
    void drawKeys();
    void section(QVBoxLayout* rows, const QString& header);
    void keyRow(QVBoxLayout* rows, const QString& keys, const QString& what, bool custom);
    void footers(QLabel* footer, QLabel* problem);

    CommandsModel& model_;
    QTabBar* segments_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QLineEdit* search_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* closedNote_ = nullptr;
    QVBoxLayout* menuRows_ = nullptr;
    QVBoxLayout* commandRows_ = nullptr;
    QVBoxLayout* keyRows_ = nullptr;
    QLabel* menuFooter_ = nullptr;
    QLabel* commandFooter_ = nullptr;
    QLabel* keyFooter_ = nullptr;
    QLabel* commandProblem_ = nullptr;
    QLabel* keyProblem_ = nullptr;
};

#pragma once
// The assistant persona's setup window ("--marlo"): made once, titled with the persona's name
// (and retitled when it changes), centred at creation, kept when closed. It holds the persona's
// set-up: the Telegram bridge installs its steps (name and look, the bot, the owner's hello, a
// first goal) as the window's content; without them it holds the persona's own page: the name
// with its rename, the four looks and the picture drawn from the chosen one.
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class Defaults;
}

namespace gui {

class MarloPage : public QWidget {
    Q_OBJECT
public:
    struct Env {
        platform::Defaults* defaults = nullptr;
        std::function<void(const QString&)> rename; // Marlo::rename
        std::function<double()> now;                // seconds since 1970
        QString avatarFile;
        // The running app's, as src/app/wiring/shell_wiring.cpp makes them.
        static Env process();
    };
    explicit MarloPage(Env env, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QPushButton* lookButton(int look) const;
    QLabel* avatar() const { return avatar_; }
    // Re-reads the name and the look.
    void refresh();

private:
    Env env_;
    QLineEdit* name_ = nullptr;
    QList<QPushButton*> looks_;
    QLabel* avatar_ = nullptr;
};

} // namespace gui

namespace MarloWindow {

// Makes the window on first use (drawing the picture of the current look first), then brings
// it to the front.
void show();
QWidget* window();
// The Telegram bridge's set-up: builds the window's content in place of the persona page.
void useContent(std::function<QWidget*(QWidget* parent)> make);

} // namespace MarloWindow

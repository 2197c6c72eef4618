#pragma once
// The reset hint of the Welcome window: why the accessibility switch may not take, the
// Terminal command that removes the application's old entry (selectable, with Copy), and a
// button that relaunches the application.
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace gui {

class ResetHintView : public QWidget {
    Q_OBJECT
public:
    struct Env {
        std::function<QString()> appName;
        std::function<QString()> command; // read afresh for drawing and at each Copy
        std::function<void(const QString&)> copy;
        std::function<void()> reopen;
        // The running application's names, pasteboard and relaunch, as
        // src/app/wiring/guard_wiring.cpp makes them.
        static Env process();
    };
    explicit ResetHintView(Env env, QWidget* parent = nullptr);

    // Re-reads the names and the command.
    void refresh();

private:
    Env env_;
    QLabel* explanation_ = nullptr;
    QLabel* command_ = nullptr;
    QPushButton* reopen_ = nullptr;
};

} // namespace gui

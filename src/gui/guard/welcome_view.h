#pragma once
// The content of the Welcome window: a header, one row per permission with its state and the
// button that asks for it, the reset hint while accessibility will not take, a footer and the
// finishing button ("Done" or "Later", the window's default button). It redraws on every change
// of its model or of the permissions watcher; while it is on screen the model refreshes on every
// change the platform tells of (every 1.5 s where it cannot tell).
#include "base/guard/permissions.h"
#include "base/guard/welcome_content.h"

#include <QIcon>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class WelcomeModel;

namespace gui {

class ResetHintView;

class WelcomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 560;

    // What the view reads while it draws and what its buttons call.
    struct Env {
        std::function<Flavor()> edition;
        std::function<QString()> appName;
        std::function<QString()> persona;
        std::function<QString()> permissionName;
        std::function<QIcon()> icon; // the application's icon; a null icon draws none
        std::function<void(Permissions::Which)> fix;
        std::function<void()> reopen;
        std::function<void(bool done)> finish;
        std::function<QString()> resetCommand;
        std::function<void(const QString&)> copy;
        // The line that switches trust on where there is no settings pane; none on macOS.
        std::function<std::optional<QString>()> trustCommand;
        // The running app's, as src/app/wiring/guard_wiring.cpp makes them.
        static Env process();
    };

    WelcomeView(WelcomeModel& model, Env env, QWidget* parent = nullptr);
    ~WelcomeView() override;

    // What is shown now.
    const WelcomeContent& content() const { return content_; }
    QPushButton* finishButton() const { return finish_; }
    // Re-reads everything and redraws.
    void refresh();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Return and Enter press the finishing button wherever the focus is in the window.
    void keyPressEvent(QKeyEvent* e) override;

private:
    struct Row;
    WelcomeContent::Facts facts() const;
    void build();
    void fitHeight();

    WelcomeModel& model_;
    Env env_;
    WelcomeContent content_;
    QLabel* title_ = nullptr;
    QLabel* intro_ = nullptr;
    std::vector<std::unique_ptr<Row>> rows_;
    ResetHintView* resetHint_ = nullptr;
    QLabel* footer_ = nullptr;
    QPushButton* finish_ = nullptr;
    bool built_ = false;
};

} // namespace gui

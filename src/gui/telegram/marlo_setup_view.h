#pragma once
// The assistant's set-up window: a header with the persona's tile, then four numbered steps,
// always all shown and workable in any order (name and look, connecting the Telegram bot, the
// owner saying hi with the pairing code, a first goal), the notes under them and the finishing
// button ("Later", or "Done" once the owner wrote). Every row is a function of the set-up model
// and the bridge, redrawn in place when either moves, so the keyboard's place survives. While
// the view is on screen the model watches the clipboard for a copied token.
#include "base/telegram/marlo_setup_content.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>

class Chip;
class DragAvatar;
class LookButton;
class MarloSetupModel;
class QLabel;
class QLineEdit;
class QPushButton;
class SetupStepRow;
class Spinner;

namespace gui {

class MarloSetupView : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 560;

    struct Env {
        std::function<QString()> appName;
        std::function<QString()> persona; // the persona's name as it is read
        std::function<void(const QUrl&)> open;
        // Asks whether to disconnect the bot and does it on yes.
        std::function<void()> confirmDisconnect;
        // Whether a bot token is stored.
        std::function<bool()> configured;
        QString avatarFile;
        // The running app's, as src/app/wiring/telegram_wiring.cpp makes them.
        static Env process();
    };

    MarloSetupView(MarloSetupModel& model, Env env, QWidget* parent = nullptr);
    ~MarloSetupView() override;

    const MarloSetupContent& content() const { return content_; }
    void refresh();

    // What a test reaches, as a person would.
    SetupStepRow* step(int n) const { return steps_.value(n - 1); }
    QLabel* title() const { return title_; }
    QLineEdit* nameField() const { return name_; }
    LookButton* lookButton(int look) const { return looks_.value(look); }
    QList<Chip*> instructionChips() const { return chips_; }
    QPushButton* botFatherButton() const { return botFather_; }
    QLineEdit* tokenField() const { return token_; }
    QPushButton* useButton() const { return use_; }
    Spinner* checkSpinner() const { return checkSpinner_; }
    QLabel* problemLabel() const { return problem_; }
    QLabel* connectedLabel() const { return connected_; }
    QPushButton* disconnectButton() const { return disconnect_; }
    DragAvatar* avatar() const { return avatar_; }
    QLabel* inviteLabel() const { return invite_; }
    Chip* codeChip() const { return code_; }
    QPushButton* openBotButton() const { return openBot_; }
    QLabel* waitingLabel() const { return waiting_; }
    QLabel* helloLabel() const { return hello_; }
    QLineEdit* goalField() const { return goal_; }
    QPushButton* nextButton() const { return next_; }
    Spinner* goalSpinner() const { return goalSpinner_; }
    QLabel* goalProblemLabel() const { return goalProblem_; }
    QLabel* draftTitle() const { return draftTitle_; }
    QLabel* draftBrief() const { return draftBrief_; }
    QLabel* draftLine() const { return draftLine_; }
    QPushButton* startButton() const { return start_; }
    QPushButton* changeButton() const { return change_; }
    QLabel* startedLabel() const { return started_; }
    QList<QLabel*> notes() const { return notes_; }
    QPushButton* finishButton() const { return finish_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void build();
    QWidget* buildStep1();
    QWidget* buildStep2();
    QWidget* buildStep3();
    QWidget* buildStep4();
    QLabel* greenLine(QWidget* parent, QLabel** symbol);
    void fitHeight();
    void disconnectBot();

    MarloSetupModel& model_;
    Env env_;
    MarloSetupContent content_;
    bool built_ = false;

    QWidget* tile_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QList<SetupStepRow*> steps_;
    QLineEdit* name_ = nullptr;
    QList<LookButton*> looks_;

    QWidget* instructions_ = nullptr;
    QList<QLabel*> instructionTexts_;
    QList<Chip*> chips_;
    QWidget* tokenRow_ = nullptr;
    QPushButton* botFather_ = nullptr;
    QLineEdit* token_ = nullptr;
    Spinner* checkSpinner_ = nullptr;
    QPushButton* use_ = nullptr;
    QLabel* problem_ = nullptr;
    QWidget* connectedBox_ = nullptr;
    QLabel* connectedMark_ = nullptr;
    QLabel* connected_ = nullptr;
    QPushButton* disconnect_ = nullptr;
    DragAvatar* avatar_ = nullptr;
    QLabel* avatarHint_ = nullptr;

    QWidget* helloBox_ = nullptr;
    QLabel* helloMark_ = nullptr;
    QLabel* hello_ = nullptr;
    QWidget* inviteBox_ = nullptr;
    QLabel* invite_ = nullptr;
    QWidget* codeRow_ = nullptr;
    QLabel* codeLabel_ = nullptr;
    Chip* code_ = nullptr;
    QPushButton* openBot_ = nullptr;
    Spinner* waitSpinner_ = nullptr;
    QLabel* waiting_ = nullptr;

    QWidget* startedBox_ = nullptr;
    QLabel* startedMark_ = nullptr;
    QLabel* started_ = nullptr;
    QWidget* draftBox_ = nullptr;
    QLabel* draftTitle_ = nullptr;
    QLabel* draftBrief_ = nullptr;
    QLabel* draftLine_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* change_ = nullptr;
    QLabel* draftProblem_ = nullptr;
    QWidget* goalBox_ = nullptr;
    QLabel* goalIntro_ = nullptr;
    QLineEdit* goal_ = nullptr;
    Spinner* goalSpinner_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* goalProblem_ = nullptr;

    QList<QLabel*> noteMarks_;
    QList<QLabel*> notes_;
    QPushButton* finish_ = nullptr;
};

} // namespace gui

#pragma once
// The ask panel's card, 420 points wide: the capture's thumbnail and the question (a field
// while asking, the sent text after), then by phase the hint, the waiting line, or the answer
// as markdown with its actions. It draws the ask's state and the voice; every action is the
// ask flow's.
#include <QWidget>

class AskFlow;
class AskState;
class MarkdownView;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class ThinkingDots;

class AskView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardWidth = 420;
    static constexpr int radius = 14;
    static constexpr int answerHeight = 300;

    AskView(AskFlow& flow, AskState& state, QWidget* parent = nullptr);

    // The parts, for tests.
    QLabel* thumbnail() const { return thumb_; }
    QLineEdit* field() const { return field_; }
    QLabel* questionLabel() const { return question_; }
    QLabel* micMark() const { return mic_; }
    QToolButton* closeButton() const { return close_; }
    QLabel* hintLabel() const { return hint_; }
    QWidget* thinkingRow() const { return thinking_; }
    QScrollArea* answerArea() const { return scroll_; }
    MarkdownView* answerView() const { return answer_; }
    QPushButton* openChatButton() const { return openChat_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* pasteButton() const { return paste_; }
    QPushButton* readButton() const { return read_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void updateVoice();

    AskFlow& flow_;
    AskState& state_;
    QLabel* thumb_ = nullptr;
    QLineEdit* field_ = nullptr;
    QLabel* question_ = nullptr;
    QLabel* mic_ = nullptr;
    QToolButton* close_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* thinking_ = nullptr;
    ThinkingDots* dots_ = nullptr;
    QWidget* answered_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    MarkdownView* answer_ = nullptr;
    QPushButton* openChat_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* paste_ = nullptr;
    QPushButton* read_ = nullptr;
};

#pragma once
// One conversation drawn as a scrolling column of turns, oldest at the top, keeping the newest
// in view. Each turn (TurnView) is one run: the question as a bubble on the right with its
// screenshot, and under the agent's symbol the run's step list and its answer, progress or
// failure. A republished conversation updates the turns in place: new ones are added, changed
// ones redrawn, finished unchanged ones left alone (their folders no longer change).
#include "base/agents/agent.h"
#include "base/agents/conversation.h"
#include "base/conversation/turn_text.h"

#include <QHash>
#include <QScrollArea>
#include <QStringList>
#include <functional>
#include <optional>

class MarkdownView;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SpeakButton;
class StepList;

// What a turn's clicks reach on the desktop.
struct TurnActions {
    std::function<void(const QString& folder)> reveal; // "Show files": the run folder selected
    std::function<void(const QString& file)> open;     // the screenshot in the default viewer
    static TurnActions desktop();
};

class TurnView : public QWidget {
    Q_OBJECT
public:
    TurnView(const Run& turn, const Agent& agent, TurnActions actions, QWidget* parent = nullptr);
    // The same turn as the store republished it.
    void setRun(const Run& turn);
    void setAgent(const Agent& agent);

    const Run& run() const { return run_; }
    const TurnText::Shown& shown() const { return shown_; }
    // How often the run folder was read for what the turn shows.
    int reads() const { return reads_; }

    QLabel* bubble() const { return bubble_; }
    QLabel* meta() const { return meta_; }
    QLabel* screenshot() const { return screenshot_; }
    StepList* steps() const { return steps_; }
    // The status content's pieces; null when the column shows none of them.
    MarkdownView* answer() const { return answer_; }
    SpeakButton* speak() const { return speak_; }
    QLabel* statusLine() const { return statusLine_; }
    QLabel* statusLabel() const { return statusLabel_; }
    QLabel* error() const { return error_; }
    QPushButton* showFiles() const { return showFiles_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showQuestion();
    void buildStatus();

    Run run_;
    Agent agent_;
    TurnActions actions_;
    TurnText::Shown shown_;
    int reads_ = 0;
    QLabel* screenshot_;
    QLabel* bubble_;
    QLabel* meta_;
    QLabel* icon_;
    StepList* steps_;
    QWidget* status_;
    QVBoxLayout* statusLayout_;
    MarkdownView* answer_ = nullptr;
    SpeakButton* speak_ = nullptr;
    QLabel* statusLine_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* showFiles_ = nullptr;
};

class Transcript : public QScrollArea {
    Q_OBJECT
public:
    explicit Transcript(const Agent& agent, TurnActions actions = TurnActions::desktop(), QWidget* parent = nullptr);

    // The conversation as the store now publishes it (another conversation replaces the turns).
    void setChat(const Conversation& chat);
    void setAgent(const Agent& agent);

    const QString& chatId() const { return chatId_; }
    QStringList turnIds() const;
    TurnView* turn(const QString& id) const { return views_.value(id); }
    // Scrolls to the newest turn asked for so far: on first showing and whenever a turn was
    // added or removed or a status changed.
    int scrolls() const { return scrolls_; }
    bool atEnd() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scrollToEnd();
    void follow();

    Agent agent_;
    TurnActions actions_;
    QString chatId_;
    QWidget* column_;
    QVBoxLayout* rows_;
    QWidget* end_;
    QList<TurnView*> order_;
    QHash<QString, TurnView*> views_;
    std::optional<QStringList> statuses_;
    int scrolls_ = 0;
    bool stick_ = false;
    bool appeared_ = false;
};

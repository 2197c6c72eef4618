#pragma once
// The usage window's content: while a report is on screen, the limits, the tokens with their
// period picker and history, and the activity; "Updating…" while the engine is asked, and a
// word when the report on screen is older than a run that failed; before any report, the
// waiting line or the error. Rebuilt from the models at each change they tell of; the engine
// runs off the GUI thread, so a slow one only keeps the waiting line up.
#include <QDateTime>
#include <QWidget>
#include <functional>

class ActivityModel;
class UsageModel;
class QScrollArea;
class QVBoxLayout;

class UsageView : public QWidget {
    Q_OBJECT
public:
    UsageView(
        UsageModel& usage, ActivityModel& activity, QWidget* parent = nullptr,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });

    static constexpr QSize minimum{520, 420};

protected:
    void showEvent(QShowEvent* e) override;
    // A change of scheme while the window is open draws it again in the new one.
    void changeEvent(QEvent* e) override;

private:
    // A change is drawn on the next turn of the event loop, so a click that changes the model is
    // over before the widget it came from is replaced, and a burst of changes draws once.
    void rebuildSoon(bool all);
    void rebuild();
    void rebuildActivity();

    UsageModel& usage_;
    ActivityModel& activity_;
    std::function<QDateTime()> now_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* activityHolder_ = nullptr; // owned by the content while shown in it
    bool pendingAll_ = false, pendingActivity_ = false;
    bool repaintActivity_ = false; // the scheme changed: the activity is made again too
};

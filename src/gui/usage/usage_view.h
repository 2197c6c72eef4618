#pragma once
// The usage window's content: while a report is on screen, the limits, the tokens with their
// period picker and history, and the activity; "Updating…" while the engine is asked, and a
// word when the report on screen is older than a run that failed; before any report, the
// waiting line or the error. The engine runs off the GUI thread, so a slow one only keeps the
// waiting line up.
//
// The sections are made once and shown again at each change the models tell of, each doing no
// more than what changed asks; the token detail and the activity, lower down, are made on later
// turns than the rest, one each, so opening the window holds the GUI thread for one frame at a
// time.
#include "base/usage/usage_report.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <optional>

class ActivityModel;
class ActivitySection;
class LimitsSection;
class TokenSection;
class UsageModel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

class UsageView : public QWidget {
    Q_OBJECT
public:
    UsageView(
        UsageModel& usage, ActivityModel& activity, QWidget* parent = nullptr,
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); });

    static constexpr QSize minimum{520, 420};
    static constexpr int frameMs = 16;

    // A change of the models, or a section, is still to be drawn.
    bool pending() const;

protected:
    void showEvent(QShowEvent* e) override;
    // A change of scheme while the window is open draws it again in the new one.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // A change is drawn on the next turn of the event loop, so a click that changes the model is
    // over before the widget it came from is replaced, and a burst of changes draws once.
    void refreshSoon(bool all);
    void refresh();
    void refreshActivity();
    // What the first pass left, a pass each: the token detail, then the activity.
    void makeLater();
    void makeActivity();
    // Every section made again, in the scheme now in force.
    void remake();
    void place(QVBoxLayout* slot, QWidget*& held, QWidget* next);

    enum class Banner { none, updating, stale };
    struct LimitsShown {
        std::optional<UsageReport::Limits> limits;
        bool checking = false;
        qint64 minute = 0;
        bool operator==(const LimitsShown&) const = default;
    };

    UsageModel& usage_;
    ActivityModel& activity_;
    std::function<QDateTime()> now_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* bannerSlot_ = nullptr;
    QVBoxLayout* stateSlot_ = nullptr;
    QVBoxLayout* limitsSlot_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* state_ = nullptr; // the waiting line or the error, before any report
    QWidget* limits_ = nullptr;
    TokenSection* tokens_ = nullptr;
    QWidget* divider_ = nullptr;
    ActivitySection* activitySection_ = nullptr;
    QTimer* activityTimer_ = nullptr;
    Banner bannerShown_ = Banner::none;
    std::optional<QString> stateShown_; // the error text, or empty for the waiting line
    std::optional<LimitsShown> limitsShown_;
    bool pendingAll_ = false, pendingActivity_ = false, remakePosted_ = false;
};

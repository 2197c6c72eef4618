#pragma once
// The guide as the application runs it: its one session driver with the windows lent to it
// (the goal's ask panel, the bubble, the rings) and the watch that follows the user, wired
// together over one desktop. open() is what the menus' "Guide me…", the dock's tile and the
// launch flag call; the first use of shared() also starts the watch of which app was in front
// before ours, so a guide opened from our own menu still guides the app the user was in.
#include "base/enhance/enhance_choice.h"
#include "base/guide/guide_follow.h"
#include "base/guide/guide_screen.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class BubbleWindow;
class GuideAskView;
class GuideRings;
class GuideState;
class WarmAgent;
namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation
namespace platform {
class Desktop;
class Defaults;
} // namespace platform

namespace Guide {
class GuideDriver;
}

class GuideHost : public QObject {
public:
    struct Deps {
        platform::Desktop* desktop = nullptr;
        platform::Defaults* defaults = nullptr; // the desktop's standard defaults when null
        WarmAgent* warm = nullptr;              // WarmAgent::guide() when null
        QString home;                           // the data home (Zephle::home() when empty)
        std::function<Enhance::Choice()> picked;
        std::function<void(const QString&)> log;
        QString appName; // AppName::shown() when empty
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        std::function<bool()> askWithVoice;
        std::function<void(const QString& text, const QString& id)> speak;

        // The running app's, as src/app/wiring/guide_wiring.cpp makes them.
        static Deps process();
    };
    explicit GuideHost(Deps deps, QObject* parent = nullptr);
    ~GuideHost() override;

    // The application's, over the process desktop; made on first use and installed as the
    // driver's shared one.
    static GuideHost& shared();
    // Whether the application's was made (the settings redraw rings only then).
    static GuideHost* existing();

    // Opens the guide for the app in front; closes the guide.
    void open();
    // The frames of our alerts that are up: the ask card stands clear of them, now and as it opens.
    void clearOf(const QList<platform::NsRect>& alerts);
    void close();
    // The goal's Return: the first look, with the app it guides brought forward.
    void begin();
    // The rings again in the current look (a ring setting changed), when some are shown.
    void restyleRings();

    Guide::GuideDriver& driver() const { return *driver_; }
    Guide::GuideFollow& follow() const { return *follow_; }
    Guide::GuideScreen& screen() const { return *screen_; }
    GuideRings& rings() const { return *rings_; }
    BubbleWindow& bubble() const { return *bubble_; }
    // The goal's ask panel while the user types the goal; null otherwise.
    GuideAskView* askPanel() const;
    // Takes the ask panel off the screen, when there is one.
    void hideAskPanel();

private:
    void placeAskPanel();
    void showAskPanel(GuideState* state);
    // What the driver's look learnt, for the follow tick.
    void syncFollow();
    void replaced(GuideState* state);

    Deps deps_;
    std::unique_ptr<Guide::GuideScreen> screen_;
    std::unique_ptr<Guide::GuideDriver> driver_;
    std::unique_ptr<Guide::GuideFollow> follow_;
    std::unique_ptr<GuideRings> rings_;
    std::unique_ptr<BubbleWindow> bubble_;
    QPointer<GuideAskView> ask_;
    QList<platform::NsRect> alerts_;
};

#pragma once
// One guide session from the goal to the end: the reading taken ahead while the user types,
// every look (the screen read, the instant ring, the request to the guide agent), the steps
// streaming in from the run's stream file, the run's end with its one model fallback, and the
// questions about the steps. Everything runs on the GUI thread; readings run on a worker and
// come back here.
//
// A session is a token: closing the guide or opening a new session ends it, and every reading,
// picture, run start, stream tick and run end that comes back for an ended session is dropped,
// so late work never reopens a closed guide.
#include "base/agents/run_state.h"
#include "base/enhance/enhance_choice.h"
#include "base/guide/guide_look.h"
#include "base/guide/guide_state.h"
#include "base/guide/step_assembly.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class WarmAgent;
namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation

namespace Guide {

class GuideScreen;

class GuideDriver final : public QObject {
    Q_OBJECT
public:
    using Picture = std::optional<QByteArray>;
    struct Deps {
        GuideScreen* screen = nullptr;
        // Pictures a screen rectangle at most `width` pixels wide; `done` runs once on the GUI
        // thread with the PNG bytes or none.
        std::function<void(const platform::AxRect& area, int width, std::function<void(Picture)> done)> snap;
        WarmAgent* warm = nullptr; // WarmAgent::guide() when null
        // The watch of a run's end (RunState::watch over the data home when empty).
        std::function<void(const QString& agent, const QString& id, RunState::Done done)> watch;
        QString home; // the data home (Zephle::home() when empty)
        // The model choice (Guide::picked() when empty).
        std::function<Enhance::Choice()> picked;
        foundation::Clock* clock = nullptr;         // the system clock when null
        foundation::Scheduler* scheduler = nullptr; // Scheduler::main() when null
        std::function<void(const QString&)> log;    // Log::line when empty
        QString appName;                            // AppName::shown() when empty
        // The user's ask-by-voice setting and the shared voice; nothing is spoken when empty.
        std::function<bool()> askWithVoice;
        std::function<void(const QString& text, const QString& id)> speak;
    };

    explicit GuideDriver(Deps deps, QObject* parent = nullptr);
    ~GuideDriver() override;

    // The application's one driver, made and installed by whoever builds the guide's windows
    // (the screen's reading needs our own windows' frames); null until then.
    static GuideDriver* shared();
    static void setShared(GuideDriver* driver);

    // Check modes: no bubble, no rings, no watch of the user (none of the views' requests below).
    void setDryRun(bool on) { dryRun_ = on; }
    bool dryRun() const { return dryRun_; }

    // The current session's state; a new one at every start().
    GuideState* state() const { return state_.get(); }
    StepAssembly& steps() { return steps_; }
    const std::optional<Look>& pre() const { return pre_; }
    // Whether the current look rang a control at once from the reading taken ahead, before its
    // agent answered; the ring stays until the first streamed step takes its place.
    bool rangAtOnce() const { return rangAtOnce_; }
    // The steps of the current run's answer that have streamed in so far; 0 until it starts.
    int streamed() const { return streamed_; }
    // The app and window title of the last look's reading, and the titles it took controls from.
    const std::optional<std::pair<qint64, std::optional<QString>>>& lookedAt() const { return lookedAt_; }
    const QSet<QString>& lookedTitles() const { return lookedTitles_; }

    void start();
    // The person's answer to "which app?", where the desktop could not tell: the guide is about
    // that app for this session.
    void pick(const platform::RunningApp& app);
    void begin();
    void look(bool first, const std::optional<QString>& note, bool changed);
    void close();

    // The question box under the steps.
    void openMore();
    void tell();
    void askAbout(const QString& question);

    // Run ids come from the engine's output and are joined into a path: only its own form is
    // taken ("yyyyMMdd-HHmmss", perhaps with "-NN").
    static bool runIdOk(const QString& id);

signals:
    // A new session's state replaced the old one (which is deleted on a later turn).
    void stateReplaced(GuideState* state);

    // What the session asks of the windows lent to it, which the guide's host connects.
    // The goal's ask panel over a new session's state, and its end.
    void askPanelRequested(GuideState* state);
    void askPanelDismissed();
    // The bubble shown or refreshed for the current state; hidden.
    void bubbleRequested();
    void bubbleDismissed();
    // The bubble made the key window, so its question box takes the typing.
    void bubbleFocusRequested();
    // The rings over the steps' controls, drawn only where the app's windows have places on
    // the screen; cleared.
    void ringsRequested();
    void ringsCleared();
    // The watch of the user's clicks and keys (it installs itself only while steps show), and
    // its end.
    void watchRequested();
    void watchEnded();
    // The follow timer while steps show; its end also forgets the element the last click
    // focused.
    void followRequested();
    void followEnded();

private:
    struct Stream;
    bool live(quint64 session) const { return session == session_; }
    bool picked_ = false; // this session's app is the person's pick
    // Emits one of the views' requests, unless this is a dry run.
    void toViews(void (GuideDriver::*request)());
    void requestRings();
    void prefetch(qint64 pid);
    void freshPrefetch(qint64 pid, std::function<void(std::optional<Look>)> done);
    void lookWith(quint64 session, bool first, const std::optional<QString>& note, bool changed, const Look& look);
    void ask(bool first, const std::optional<QString>& note, bool changed, const platform::AxRect& window,
             const GuideControls& found, std::optional<Picture> png);
    void send(quint64 session, bool first, const QString& prompt, const QString& context, const Picture& png);
    void started(quint64 session, const std::optional<QString>& id);
    void streamSteps(const QString& id);
    void tick(const std::shared_ptr<Stream>& stream);
    void check(const RunState& run);
    void fallBack(const Enhance::Choice& choice);
    void askStarted(quint64 session, const std::optional<QString>& id);
    void answered(const std::optional<QString>& text, const QString& fallback);
    void failed(const QString& say);
    bool allDone() const;
    qint64 now() const;
    qint64 since(qint64 ms) const { return now() - ms; }
    void log(const QString& line) const { deps_.log(line); }

    Deps deps_;
    bool dryRun_ = false;
    quint64 session_ = 0;
    std::unique_ptr<GuideState> state_;
    StepAssembly steps_;
    std::optional<Look> pre_;
    std::optional<std::pair<qint64, std::optional<QString>>> lookedAt_;
    QSet<QString> lookedTitles_;
    int streamed_ = 0;
    bool rangAtOnce_ = false;
    std::optional<qint64> asked_;
    std::optional<QString> fellBack_;
    QObject* reads_ = nullptr; // the context of this session's screen readings
};

} // namespace Guide

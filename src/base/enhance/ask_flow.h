#pragma once
// The quick ask about a fresh capture, without its window: at most one ask at a time, opened
// under the capture; the question typed, or spoken with a pause of 1.4 s after the speech
// ending it; sent with the capture to the chat agent; its run polled every 0.5 s, looked up by
// agent and id, until it ends with an answer or a sentence saying why there is none. The panel
// that shows it connects to the window requests it signals. Main thread only.
#include "base/agents/run.h"
#include "base/enhance/ask_state.h"
#include "base/foundation/clock.h"
#include "platform/geometry.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Voice;

class AskFlow : public QObject {
    Q_OBJECT
public:
    // The run that answers, known by its agent and its id.
    struct AskRun {
        QString agent;
        QString id;
    };
    using Started = std::function<void(std::optional<AskRun> run)>;

    struct Deps {
        Voice* voice = nullptr; // none: no dictation and nothing read aloud
        foundation::Scheduler* scheduler = nullptr;
        // Starts the chat agent's run on the capture; `started` hears the run once the engine
        // named it, or none when it started nothing.
        std::function<void(const QByteArray& png, const QString& question, Started started)> ask;
        // An agent's runs as the agent store lists them now.
        std::function<QList<Run>(const QString& agent)> runsOf;
        std::function<void(const Run& run)> markSeen;
        // Sends the capture its usual way instead (the paste route).
        std::function<void(const QByteArray& png)> paste;
        // Puts the answer on the clipboard as plain text.
        std::function<void(const QString& text)> copy;
        // Points the agents window at the chat agent and shows it (nothing without one).
        std::function<void()> openChat;
        std::function<QString()> appName;
        std::function<void(const QString&)> log;

        // The running app's, as src/app/wiring/enhance_wiring.cpp makes them (the ask panel
        // connects its window to the flow's requests).
        static Deps process();
    };

    static constexpr qint64 silenceMs = 1400;
    static constexpr qint64 pollMs = 500;

    explicit AskFlow(Deps deps, QObject* parent = nullptr);
    ~AskFlow() override;

    // Closes any open ask and opens one for `png` at `anchor`, listening when `listen`.
    void show(const QByteArray& png, platform::NsPoint anchor, bool listen);
    // Sends the question when asking and it is not blank.
    void send();
    // Closes the open ask, if any: dictation is dropped, the poll stops, its answer stops being
    // read; a run under way goes on, unheard.
    void close();
    // Escape and "Paste capture": gives up the question and sends the capture its usual way.
    void sendCapture();
    // "Open in Chat": the agents window on the chat agent, and the ask closed.
    void openChat();
    // "Copy answer": the answer (or the failure sentence) as plain text; the ask stays open.
    void copyAnswer();
    // "Read aloud" and "Stop": the answer under its run's id, or its reading stopped.
    void readAloud();
    // Whether the answer of this ask is being read.
    bool readingAnswer() const;

    // The open ask; none when closed.
    AskState* state() const { return state_.get(); }
    Voice* voice() const { return deps_.voice; }
    const platform::NsPoint& anchor() const { return anchor_; }

signals:
    // The panel's window: made and shown for a new ask with its top-left corner (y up) at the
    // anchor, resized to its content with that corner kept, and closed.
    void windowOpenRequested(AskState* state, platform::NsPoint anchor);
    void windowFitRequested();
    void windowCloseRequested();

private:
    void listen();
    void stopListening();
    void heard(quint64 ask);
    void armSilence(quint64 ask);
    void started(quint64 ask, std::optional<AskRun> run);
    void check(quint64 ask);
    void fit();
    void cancel(foundation::TaskId& task);

    Deps deps_;
    std::unique_ptr<AskState> state_;
    platform::NsPoint anchor_;
    bool speakAnswer_ = false;
    // Counts asks, so a callback of a closed or replaced one never touches a later one.
    quint64 ask_ = 0;
    foundation::TaskId silence_ = 0;
    foundation::TaskId poll_ = 0;
    QMetaObject::Connection heardLink_;
    QMetaObject::Connection soundLink_;
};

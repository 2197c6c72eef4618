#pragma once
// The hold-to-talk voice agent: the user holds a key combination (or the dock's voice tile),
// speaks and lets go; the words go as one turn to a live engine session of kind "voice", and
// the answer is spoken sentence by sentence while it is still being written. The session stays
// open across questions and, once closed (ten quiet minutes, a changed style, model or tool),
// the next one resumes the same engine conversation until the user starts a new one.
//
// It also holds the fixed vocabulary other parts of the application show: the reply styles,
// the prompt a voice session starts with, the short model names and the model choices every
// model picker offers.
//
// Talking over an answer: what is still to come of the answer talked over is never spoken,
// and its end (or the end of a session that was closed) never decides the phase of the
// question asked after it, so the next answer is always heard.
#include "base/live/live_session.h"
#include "base/live/live_session_delegate.h"
#include "base/live/voice_hotkey.h"
#include "base/shell/marlo_hooks.h"
#include "base/speech/voice_language.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AgentStore;
class Voice;
namespace foundation {
class Scheduler;
}
namespace platform {
class Defaults;
class Hotkeys;
class Monitors;
struct InputEvent;
} // namespace platform

class VoiceAgent final : public QObject, public Marlo::VoiceHook {
    Q_OBJECT
public:
    enum class Style { brief, normal, detailed };

    // The desktop's shortcut for the hold, where the desktop binds it (Wayland).
    static inline const QString hotkeyId = QStringLiteral("talk");
    static inline const QString hotkeyTrigger = QStringLiteral("CTRL+ALT+SPACE");

    static QList<Style> styles() { return {Style::brief, Style::normal, Style::detailed}; }
    // The value stored under "voiceStyle", and back: none for any other text.
    static QString rawValue(Style style);
    static std::optional<Style> style(const QString& raw);
    // The stored setting as the agent reads it: brief, detailed, else normal (absent included).
    static Style storedStyle(const std::optional<QString>& raw);
    static QString label(Style style);

    // The system prompt of a voice session. The language line names the chosen language unless
    // it is English or a Whisper model is the recognizer (Whisper hears every language alike).
    static QString prompt(Style style, const VoiceLanguage& language, bool whisperChosen);
    // With the shared voice's language and recognizer (the settings' language without one).
    static QString prompt(Style style);
    // The rules for speech, also used by the Telegram bridge's voice notes.
    static const QString& speechRules();

    // ---- the agent ----
    enum class Phase { idle, listening, thinking, speaking };
    using Hotkey = VoiceHotkey;

    // The live session as the agent uses it; the real one is a LiveSession.
    class Session {
    public:
        virtual ~Session() = default;
        virtual bool alive() const = 0;
        virtual void send(const QString& text, const QString& language, const QString& recognizer) = 0;
        virtual void close() = 0;
    };

    struct Deps {
        // The speech object; Voice::shared() at each use when null. Without one nothing listens.
        Voice* voice = nullptr;
        foundation::Scheduler* scheduler = nullptr; // Scheduler::main() when null
        platform::Defaults* defaults = nullptr;     // the app's own when null
        std::function<bool()> featureOn;            // the gate's "voice"; on when unset
        std::function<bool()> editionHasVoice;      // the edition's feature set; true when unset
        std::function<void(const QString&)> log;    // Log::line when unset
        // Starts a session with the given delegate, whose object is `guard` (LiveSession::start
        // when unset).
        std::function<std::shared_ptr<Session>(const LiveSession::Options&, LiveSessionDelegate*, QObject* guard)>
            openSession;
        // What the default sessions start with (the engine root, environment and log).
        LiveSession::Deps live;
        std::function<QString(Style)> prompt;         // VoiceAgent::prompt(style) when unset
        std::function<void()> refreshLocation;        // before every question; nothing when unset
        std::function<void(const QString&)> markSeen; // a finished turn's run; nothing when unset
        // The hotkey's monitors (none: no hotkey) and the trust gate they wait behind (at once
        // when unset).
        platform::Monitors* monitors = nullptr;
        // Where the global monitor is refused (Wayland), the desktop's shortcut for the hold:
        // its press starts talking and its release stops, as "talk start" and "talk stop" do.
        platform::Hotkeys* hotkeys = nullptr;
        std::function<void(std::function<void()>)> whenTrusted;
        // The warm-ups of the start: the neural voice at once, the recognizer 8.0 s later.
        std::function<void()> warmVoice;
        std::function<void()> warmRecognizer;
    };

    explicit VoiceAgent(Deps deps, QObject* parent = nullptr);
    ~VoiceAgent() override;

    // The process's agent, once the application has made it; null before.
    static VoiceAgent* shared();
    static void setShared(VoiceAgent* agent);

    // Marks the run of a finished live turn seen, from a fresh read of the store, so a voice
    // turn does not show as unread.
    static void markTurnSeen(AgentStore& store, const QString& turn);

    // The start: the hotkey behind the trust gate, and the warm-ups when switched on.
    void start();

    Phase phase() const { return phase_; }
    const QString& heard() const { return heard_; }
    const QString& said() const { return said_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    const Hotkey& hotkey() const { return hotkey_; }
    // The keys talking is held with anywhere: where the desktop bound them for us (a shortcuts
    // portal), the keys it says; else the chosen hotkey's.
    QString hotkeyLabel() const;
    void setHotkey(const QString& id);
    Style style() const { return style_; }
    void setStyle(Style style);
    // The stored "model.voice" (empty for the engine's default).
    QString model() const;
    void setModel(const QString& id);
    // The live words of the dictation under way.
    QString dictating() const;

    void startTalking();
    void stopTalking();
    void newConversation();
    // Closes the live session so the next question starts a new engine process that resumes
    // the conversation (a new persona name, tools, voice model or speech language).
    void toolsChanged();

    // One modifier change, as the hotkey's monitors see it.
    void hotkeyEvent(quint64 flags);
    // The timing of a hold: a press shorter than this does nothing.
    static constexpr int holdMs = 250;
    static constexpr int idleMs = 600000;
    static constexpr int speechPollMs = 300;

    // The persona's rename.
    bool hasLiveSession() const override;
    void closeLiveSession() override;

signals:
    void changed();

private:
    class Link;
    friend class Link;
    void spoke(quint64 generation, const QString& sentence, const QString& turn);
    void finished(quint64 generation, const QString& turn, const std::optional<QString>& sessionID, bool ok);
    Voice* voice() const;
    void installHotkey();
    void ask(const QString& text);
    void touchIdle();
    void watchSpeech(const QString& turn);
    void hide();
    void dropSession();
    bool carried(quint64 generation) const;
    void setPhase(Phase phase);
    void setSaid(const QString& text);
    void endedTurn(const QString& turn);

    Deps deps_;
    Phase phase_ = Phase::idle;
    QString heard_, said_;
    bool enabled_ = true;
    Hotkey hotkey_;
    Style style_ = Style::normal;

    bool held_ = false;        // the hold has started talking
    quint64 pendingStart_ = 0; // the start of a hold, not yet due
    bool monitorsInstalled_ = false;
    bool hotkeyWatched_ = false;
    std::shared_ptr<Session> session_;
    quint64 generation_ = 0; // of the session held
    quint64 nextGeneration_ = 1;
    std::vector<std::unique_ptr<Link>> links_; // one per session that may still report
    std::optional<QString> sessionID_;
    quint64 idleTask_ = 0, doneTask_ = 0;
    quint64 dictation_ = 0; // tells the completion of one dictation from a later one's

    // The question under way: the session it was sent on (0: none), the turn that answers it
    // once known, whether that turn ended, and the turns no longer its answer.
    quint64 question_ = 0;
    std::optional<QString> answer_;
    bool answerEnded_ = false;
    QSet<QString> talkedOver_; // answers the user talked over, until their end arrives
    QStringList ended_;        // the last turns that ended, so a second end of one is known
};

#pragma once
// The voice agent over a voice, sessions, key monitors and a clock the test drives.
#include "base/foundation/clock.h"
#include "base/live/voice_agent.h"
#include "base/speech/voice.h"
#include "platform/defaults.h"
#include "platform/monitors.h"
#include "platform/sim/sim_hotkeys.h"
#include "support/qt_printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace voicetest {

// Speech and dictation that record what they are asked, in one list.
class ScriptVoice final : public Voice {
public:
    QStringList calls;
    // The callback of a dictation that was finished but not yet recognised; recognise() calls it.
    std::function<void(const QString&)> pending;
    QString label = QStringLiteral("PocketSphinx (English)");
    bool micFails = false;

    void startListening() override
    {
        calls << "listen";
        // With micFails the call is recorded but listening never begins, so a later
        // finishListening() does nothing.
        setListening(!micFails);
    }
    void finishListening(std::function<void(const QString&)> done) override
    {
        // Without a running dictation the callback is dropped uncalled and nothing is recorded.
        if (!listening())
            return;
        calls << "finish";
        setListening(false);
        pending = std::move(done);
    }
    void speak(const QString& text, const QString& id) override { calls << "speak " + id + " " + text; }
    void stop() override
    {
        calls << "stop";
        setSpeakingID(std::nullopt);
    }
    void beginSpeaking(const QString& id) override
    {
        calls << "begin " + id;
        setSpeakingID(id);
    }
    void appendSpeech(const QString& text) override { calls << "say " + text; }
    void endSpeaking() override { calls << "end"; }
    void render(const QString&, QObject*, std::function<void(const QStringList&)>) override {}
    QString recognizerLabel() const override { return label; }

    void recognise(const QString& text)
    {
        ASSERT_TRUE(pending) << "no dictation being finished";
        // Empties pending before the call, so a callback that finishes another dictation can store
        // a new one without losing it.
        std::exchange(pending, {})(text);
    }
    // Speech that ran out by itself: the state changes as in stop(), but no call is recorded,
    // since nobody asked for it.
    void heardToTheEnd() { setSpeakingID(std::nullopt); }
    // The calls since the last look.
    QStringList take() { return std::exchange(calls, {}); }
};

// A session the test answers for, as the engine would through its delegate.
struct FakeSession final : VoiceAgent::Session {
    LiveSession::Options options;
    LiveSessionDelegate* delegate = nullptr;
    bool live = true;
    // Closing is only counted. The session stays live until the test says otherwise with die() or
    // by setting the flag.
    int closes = 0;
    QList<QStringList> sent; // text, language, recognizer
    bool alive() const override { return live; }
    void send(const QString& text, const QString& language, const QString& recognizer) override
    {
        sent.append({text, language, recognizer});
    }
    void close() override { ++closes; }

    void say(const QString& turn, const QString& sentence) { delegate->spoke(sentence, turn); }
    void done(const QString& turn, bool ok = true, std::optional<QString> session = QString("sess-1"))
    {
        delegate->finished(turn, session, ok);
    }
    // The engine ends: the live session reports the turn it was on as failed.
    void die(const QString& turn)
    {
        // Cleared before the report, so an agent that asks alive() from inside finished() already
        // sees a dead session.
        live = false;
        delegate->finished(turn, QString("sess-1"), false);
    }
};

struct Monitors final : platform::Monitors {
    bool refuseGlobal = false; // as on Wayland, where no app sees the keys of another
    QList<std::function<void(const platform::InputEvent&)>> globals;
    QList<std::function<bool(const platform::InputEvent&)>> locals;
    std::optional<platform::MonitorToken> addGlobal(quint64 mask,
                                                    std::function<void(const platform::InputEvent&)> h) override
    {
        EXPECT_EQ(mask, platform::InputMask::flagsChanged);
        if (refuseGlobal)
            return std::nullopt;
        globals << h;
        // The token is the count after adding, so the first global monitor gets 1; local ones
        // start at 101, which keeps the two kinds apart for up to 100 global ones.
        return globals.size();
    }
    platform::MonitorToken addLocal(quint64 mask, std::function<bool(const platform::InputEvent&)> h) override
    {
        EXPECT_EQ(mask, platform::InputMask::flagsChanged);
        locals << h;
        return 100 + locals.size();
    }
    // Handlers stay in the lists after their removal, so a test can still call one and positions
    // don't shift.
    void remove(platform::MonitorToken) override {}
};

struct Rig {
    QTemporaryDir dir;
    // Must stay above the scheduler, which is built from it.
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    platform::Defaults defaults{"test", dir.path() + "/defaults.json"};
    ScriptVoice voice;
    Monitors monitors;
    platform::sim::SimHotkeys hotkeys; // the desktop's shortcuts, where it binds them
    QStringList log, seen;
    QList<std::shared_ptr<FakeSession>> sessions;
    bool featureOn = true, edition = true;
    int warmVoice = 0, warmRecognizer = 0;
    std::function<void()> trusted;
    // Declared last and so destroyed first, while the voice, monitors and defaults it points to
    // still exist.
    std::unique_ptr<VoiceAgent> agent;

    Rig() { make(); }
    // May be called again to build a new agent over the same defaults, voice and lists, much like
    // a restart of the app. The switches are read through functions, so changing featureOn or
    // edition needs no new agent.
    void make()
    {
        VoiceAgent::Deps d;
        d.voice = &voice;
        d.scheduler = &scheduler;
        d.defaults = &defaults;
        d.featureOn = [this] { return featureOn; };
        d.editionHasVoice = [this] { return edition; };
        d.log = [this](const QString& l) { log << l; };
        d.openSession = [this](const LiveSession::Options& o, LiveSessionDelegate* delegate, QObject*) {
            auto s = std::make_shared<FakeSession>();
            s->options = o;
            s->delegate = delegate;
            // The list shares ownership, so a test can still look at a session after the agent has
            // let go of it.
            sessions << s;
            return s;
        };
        d.prompt = [](VoiceAgent::Style s) { return "prompt " + VoiceAgent::rawValue(s); };
        d.markSeen = [this](const QString& turn) { seen << turn; };
        d.monitors = &monitors;
        d.hotkeys = &hotkeys;
        // The work is kept, not run: a test calls trusted() to play the moment at which trust is
        // given.
        d.whenTrusted = [this](std::function<void()> work) { trusted = std::move(work); };
        d.warmVoice = [this] { ++warmVoice; };
        d.warmRecognizer = [this] { ++warmRecognizer; };
        // Without this the old agent would live until the new one was built, and both would be
        // attached to the same voice for a moment.
        agent.reset();
        agent = std::make_unique<VoiceAgent>(d);
    }
    // The newest session; at least one must have been opened.
    FakeSession& session() { return *sessions.last(); }
    // A press of the tile, the words heard and the release: the question is asked.
    void ask(const QString& words)
    {
        agent->startTalking();
        agent->stopTalking();
        voice.recognise(words);
    }
    QStringList takeLog() { return std::exchange(log, {}); }
};

} // namespace voicetest

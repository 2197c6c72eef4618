#pragma once
// One run of the guide agent that a check starts itself: the engine is asked to start it (or
// to continue an earlier one), its run id is taken from what it printed, and the calling thread
// sleeps between looks at the run's status until it ends or the wait is over. The checks that
// use it end the process afterwards, so nothing else needs the thread meanwhile.
#include "base/agents/run_state.h"
#include "base/foundation/engine_request.h"

#include <QImage>

#include <functional>
#include <optional>

namespace Guide {

class CheckRun {
public:
    struct Deps {
        foundation::EngineRequest engine; // no program without an engine root
        QString home;                     // the data home the runs are read from
        std::function<void(qint64 ms)> sleep;
        std::function<qint64()> nowMs;
        qint64 waitMs = 180'000;
        qint64 pollMs = 500;

        // The running app's (Zephle's engine and data home, the real clock and sleeps), as
        // src/app/wiring/guide_wiring.cpp makes them.
        static Deps process();
        bool hasEngine() const { return engine.engine && engine.engine(); }
    };
    struct Outcome {
        QString printed;               // all the engine printed, as UTF-8
        std::optional<QString> id;     // none: no run id of the engine's own form in it
        std::optional<RunState> ended; // none: still working, or unreadable, when the wait ran out
        qint64 waitedMs = 0;           // from the id's arrival to the end of the wait
        // The run's answer; none when it did not end or left no readable result.
        std::optional<QString> answer() const { return ended ? ended->result : std::nullopt; }
    };

    // "run guide <prompt> --image <picture> --context <context>", or with `follow` "follow <id>
    // <prompt> ..." to continue that run's conversation.
    static QStringList arguments(const QString& prompt, const QString& picture, const QString& context,
                                 const std::optional<QString>& follow);
    static Outcome run(const QStringList& args, const Deps& deps);
};

// The picture and the context a check hands to its run, in the user's private temporary folder,
// named "zephle-<kind>-<UUID>.png" and ".md". Both are removed, the picture first, whichever
// way the check leaves once they were named.
class CheckFiles {
public:
    // A name of each, none written yet; an empty path when no private folder can be made.
    explicit CheckFiles(const QString& kind);
    ~CheckFiles();
    CheckFiles(const CheckFiles&) = delete;
    CheckFiles& operator=(const CheckFiles&) = delete;

    const QString& picture() const { return picture_; }
    const QString& context() const { return context_; }
    // Written whole with mode 0600, replacing what is there, never through a link; false when
    // it could not be.
    bool writePicture(const QByteArray& png) const;
    // The image encoded as PNG first; what cannot be encoded is written as an empty file.
    bool writePicture(const QImage& image) const;
    bool writeContext(const QString& text) const;

private:
    QString picture_;
    QString context_;
};

} // namespace Guide

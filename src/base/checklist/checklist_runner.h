#pragma once
// The one way the checklist asks the engine: "checklist", "--by" and the app's actor word,
// "--json" when the caller reads the board, then the caller's scope, flags, "--" and verb.
// Both pipes are drained while the engine runs, and the answer comes once, on the GUI thread,
// however the run ended: a run that could not start or did not end in time is a failure
// like a refusal, so a caller waiting on it (the several-row actions) always goes on.
//
// The actor word is the app's fixed identity on every board ("bram"); it says who acted, and
// is no secret and no credential.
#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ChecklistRunner {
public:
    struct Deps {
        // The engine program, asked afresh at each run; none without an engine root.
        std::function<std::optional<QString>()> engine;
        std::function<QProcessEnvironment()> environment;
        std::function<void(const QString&)> log;
        // The engine answers a board in milliseconds; one that has not ended by then is stopped.
        qint64 limitMs = 60'000;

        // The running app's (Zephle::program, Zephle::engineEnv and Log::line), as
        // src/app/wiring/checklist_wiring.cpp makes them.
        static Deps process();
    };

    struct Outcome {
        bool started = false;
        QByteArray out;                 // all of standard output, also on a failure
        std::optional<QString> failure; // none on exit 0
    };

    static inline const QString actor = QStringLiteral("bram");
    static inline const QString refused = QStringLiteral("The checklist refused that.");
    static inline const QString notStarted = QStringLiteral("The checklist could not be started.");

    explicit ChecklistRunner(Deps deps) : deps_(std::move(deps)) {}

    // The engine's whole argument list for the caller's `args`.
    static QStringList argv(const QStringList& args, bool json);

    // Starts one run and returns at once; `done` runs once on the GUI thread, and is dropped
    // (the run stopped) when `context` goes first.
    void run(const QStringList& args, bool json, QObject* context, std::function<void(const Outcome&)> done) const;

private:
    Deps deps_;
};

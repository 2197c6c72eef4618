#pragma once
// A manual clock and scheduler with a simulated privacy provider whose delayed answers land on
// that clock, a log that keeps its lines, and a highlighter that counts what it was asked.
#include "base/foundation/clock.h"
#include "base/guard/permissions.h"
#include "platform/sim/sim_privacy.h"

#include <QStringList>

struct FakeHighlighter : HighlighterHook {
    int installs = 0;
    QList<bool> canCapture; // every value set, in order
    void install() override { ++installs; }
    void setCanCapture(bool on) override { canCapture << on; }
};

struct GuardEnv {
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    platform::sim::SimPrivacy privacy{
        [this](qint64 ms, std::function<void()> fn) { scheduler.after(ms, std::move(fn)); }};
    QStringList log;
    FakeHighlighter highlighter;
    std::function<void()> activate; // what the application's activation would call

    Permissions::Deps deps()
    {
        Permissions::Deps d;
        d.privacy = &privacy;
        d.scheduler = &scheduler;
        d.highlighter = [this] { return &highlighter; };
        d.log = [this](const QString& line) { log << line; };
        d.permissionName = [] { return QStringLiteral("Accessibility"); };
        d.onActivation = [this](std::function<void()> fn) { activate = std::move(fn); };
        return d;
    }

    void grant(platform::sim::Permission p, bool on = true) { privacy.set(p, on); }
};

#pragma once
// The enhancer's send simulation: the one-pass send's pacing driven against a fake chat app
// held in memory, in five timing cases, checking that every picture is pasted exactly once, in
// order, then the words, and that all of it shows in the fake app. Nothing reaches a real app.
#include "base/foundation/clock.h"

#include <QString>
#include <functional>

struct SendSimCase {
    QString name;
    int pictures = 1;
    double shows = 0.05; // seconds after its paste at which the fake shows a picture
    bool readable = true;
};

// The five cases, in the order they run.
QList<SendSimCase> sendSimCases();

// Runs the cases; `runFor(ms)` turns the main loop for that long. Prints one line per case and a
// summary; answers whether every case passed.
bool sendSim(foundation::Scheduler& scheduler, const foundation::Clock& clock,
             const std::function<void(qint64 ms)>& runFor, const std::function<void(const QString&)>& print,
             const QList<SendSimCase>& cases = sendSimCases());

#pragma once
// A process control that records what a mode did to the process instead of doing it.
#include "base/devmodes/dev_mode_table.h"

#include <QList>
#include <QStringList>
#include <optional>
#include <utility>

struct FakeProcess final : devmodes::ProcessControl {
    QStringList lines;
    QStringList errors;
    bool lineBuffered = false;
    QList<std::function<void()>> posted;
    QList<std::pair<qint64, int>> loops; // (limit, status after it) of each runLoop()
    std::optional<int> exited;
    std::optional<int> abandoned;

    void print(const QString& line) override { lines << line; }
    void printError(const QString& line) override { errors << line; }
    void lineBuffer() override { lineBuffered = true; }
    void post(std::function<void()> fn) override { posted << std::move(fn); }
    // Runs what was posted; a loop that nothing ends runs into its limit.
    int runLoop(qint64 ms, int statusAfter) override
    {
        loops.append({ms, statusAfter});
        while (!posted.isEmpty() && !exited)
            posted.takeFirst()();
        if (exited)
            return *exited;
        return ms >= 0 ? statusAfter : -1;
    }
    void exit(int status) override
    {
        if (!exited)
            exited = status;
    }
    void abandon(int status) override { abandoned = status; }
    bool ending() const override { return exited.has_value(); }
};

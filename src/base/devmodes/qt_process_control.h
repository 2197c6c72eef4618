#pragma once
#include "base/devmodes/process_control.h"

namespace devmodes {

// The process's own control over stdio and the Qt event loop.
class QtProcessControl final : public ProcessControl {
public:
    void print(const QString& line) override;
    void printError(const QString& line) override;
    void lineBuffer() override;
    void post(std::function<void()> fn) override;
    int runLoop(qint64 ms, int statusAfter) override;
    void exit(int status) override;
    void abandon(int status) override;
    bool ending() const override { return ending_; }

private:
    bool ending_ = false;
};

} // namespace devmodes

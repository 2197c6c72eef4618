#pragma once
// How a write of the snippet library went: nothing to say, or one sentence for the user.
#include <QString>

struct LensOutcome {
    QString problem; // empty: done

    bool ok() const { return problem.isEmpty(); }
    static LensOutcome failed(QString why) { return {std::move(why)}; }
};

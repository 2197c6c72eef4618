#pragma once
// How the guide folds its agent's answer to a question about the steps into the steps shown,
// without the agent and without the screen: three steps, one question and one canned answer
// of five lines go through the guide's own answer handling, then eight expectations, one line
// each, and the bubble pictured light and dark.
#include "base/guide/checks/bubble_shot.h"
#include "base/guide/guide_state.h"

#include <QList>
#include <functional>
#include <optional>

namespace Guide {

class FoldCheck {
public:
    static const QString domain;
    static QString privacyAddress();
    static QString termsAddress();
    static QString rootAddress();
    // The five lines the check answers with.
    static QString cannedAnswer();

    struct Deps {
        std::function<void(const QString&)> print;
        BubbleShot picture; // none draws no pictures
        std::function<qint64()> nowMs;
        // Another answer in place of the canned one: a test gives a wrong one to see it fail.
        std::optional<QString> answer;
    };

    // The status: 0 when all eight held, else 1. The pictures are `out` + "-light.png" and
    // "-dark.png".
    static int run(const QString& out, const Deps& deps);

    struct Verdict {
        bool held = false;
        QString label;
    };
    // The first six expectations, read from the folded state.
    static QList<Verdict> afterAnswer(const GuideState& state);
    // "  2. Type your … box  ↳ Your site's front page, e.g. …"
    static QString stepLine(const GuideStep& step);
};

} // namespace Guide

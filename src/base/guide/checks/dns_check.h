#pragma once
// The guide and its agent on a task over two browser tabs, without a browser: what to type is
// on the hosting provider's page, where to type it on the registrar's form. Two scripted looks,
// each answer taken by the guide's own step handling, then nine expectations, one line each.
#include "base/guide/checks/bubble_shot.h"
#include "base/guide/checks/mock_look.h"
#include "base/guide/step_assembly.h"

#include <QStringList>

namespace Guide {

class DnsCheck {
public:
    static const QString goal;
    static const QString target; // the project's own record value the first screen shows

    struct Deps {
        MockLook::Deps look;
        std::function<void(const QString&)> print;
        // The bubble over the state, dark, written to a path; none draws no bubble picture.
        BubbleShot stepsPicture;
    };

    // The status: 0 when all nine held, 1 otherwise or when a look got no answer.
    static int run(const QString& out, const Deps& deps);

    // Feeds one look's answer into the steps, as the guide takes an answer.
    static void take(StepAssembly& steps, const QString& answer);
    // "  | line" for each line of the answer.
    static QString echo(const QString& answer);

    struct Verdict {
        bool held = false;
        QString label;
        QString detail;
        QString line() const;
    };
    static QList<Verdict> firstLook(const QList<GuideStep>& steps);
    static QList<Verdict> secondLook(const QList<GuideStep>& added, const QString& seen, const GuideControls& second,
                                     const StepAssembly& steps);
};

} // namespace Guide

#pragma once
// The observable state of one guide session, drawn by the ask view and the bubble and written by
// every guide operation on the GUI thread. Published fields change through publish(), which
// announces the change; plain fields change silently and views read them when something
// published moves.
#include "base/guide/guide_step.h"
#include "platform/workspace.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <optional>

class GuideState : public QObject {
    Q_OBJECT
public:
    enum class Phase { asking, looking, showing, done, failed };

    explicit GuideState(qint64 nowMs, QObject* parent = nullptr);

    // Published.
    QString goal;
    Phase phase = Phase::asking;
    QString say;
    QList<GuideStep> steps;
    QString after;
    bool moreOpen = false;
    bool answering = false;
    std::optional<QString> answer;
    QString more;
    bool minimized = false;
    qint64 sinceMs = 0;
    bool streaming = false;
    std::optional<int> copied;
    // Why no rings are drawn: the desktop gives no place on the screen for the app's windows.
    // Empty where it does.
    QString noRings;

    // Plain.
    bool last = false;
    std::optional<QPointF> placed;
    int count = 0;
    QString appName;
    // Where the desktop cannot tell which app is in front: the apps the person picks from.
    QList<platform::RunningApp> choices;
    std::optional<QString> runID;
    std::optional<int> copyHover;

    template <class T, class V> void publish(T GuideState::*field, V&& value)
    {
        this->*field = std::forward<V>(value);
        emit changed();
    }

    // The id the next step gets: one more than the last given, across looks.
    int takeStepId() { return ++count; }
    // A look begins: the step list and what hangs on it go, the ids given so far stay given.
    void clearForLook(qint64 nowMs);

signals:
    void changed();
};

#pragma once
// The guide's bubble window: a borderless panel above the guided app's windows and below the
// rings, which never takes the front and takes the keyboard only when asked to (the question
// box). Unplaced, it sits in a corner clear of the rings; once the user drags it, it hangs from
// the top-left corner they dropped it at, in this session and the next ones. It passes on the
// bubble's clicks as its own signals, so they stay connected across the bubbles it makes.
#include "gui/guide/guide_bubble.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace platform {
class Desktop;
class Defaults;
} // namespace platform

class BubbleWindow : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::Desktop* desktop = nullptr;
        platform::Defaults* defaults = nullptr; // the standard defaults when null
        GuideState* state = nullptr;
        QString appName;
        const foundation::Clock* clock = nullptr;
    };
    explicit BubbleWindow(Deps deps, QObject* parent = nullptr);
    ~BubbleWindow() override;

    // Shows the bubble, or shows it again at its content's size and its place.
    void show();
    void dragged(platform::NsPoint mouse);
    void dropped();
    // Takes the window away; the next show makes a new one.
    void close();
    // A new session: its bubble is a new window over its own state.
    void setState(GuideState* state);
    // The question box is open: the bubble takes the keyboard.
    void makeKey();

    GuideBubble* bubble() const { return panel_; }
    bool dryRun = false;

signals:
    // What the user clicked in the bubble, as GuideBubble's signals say.
    void closeClicked();
    void lookAgainClicked(bool first);
    void crossClicked(int id);
    void copyClicked(int id);
    void questionBoxClicked();
    void questionSent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    platform::Defaults& defaults() const;

    Deps deps_;
    QPointer<GuideBubble> panel_;
    bool placing_ = false;
    // Where the guide put the window last: a move to it that arrives late is still ours.
    std::optional<platform::NsPoint> set_;
    struct Drag {
        platform::NsPoint mouse;
        platform::NsPoint origin;
    };
    std::optional<Drag> drag_;
};

#pragma once
// The toolbar button that fills the key window beside the Dock overlay and puts it back,
// with ⌃⌘F. Its icon shows which of the two the next press does.
#include <QToolButton>
#include <functional>

class QWindow;

// A counter bumped after every toggle the button makes, so whatever shows the button's state
// redraws.
class FillState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int tick READ tick NOTIFY tickChanged)
public:
    using QObject::QObject;
    int tick() const { return tick_; }
    void bump()
    {
        ++tick_;
        emit tickChanged(tick_);
    }
signals:
    void tickChanged(int tick);

private:
    int tick_ = 0;
};

class FillButton : public QToolButton {
    Q_OBJECT
public:
    explicit FillButton(QWidget* parent = nullptr);

    FillState& state() { return state_; }
    // The symbol the label shows now.
    QString symbolName() const;
    // "Fill the screen up to <app>'s dock (⌃⌘F); again to put it back".
    static QString help(const QString& appName);

    // Which window a press acts on; the key window unless a test points it elsewhere.
    void setTarget(std::function<QWindow*()> target) { target_ = std::move(target); }
    // Whether frames move with an animation (tests turn it off).
    void setAnimated(bool on) { animated_ = on; }

    void toggle();

protected:
    bool event(QEvent* e) override;

private:
    void refresh();

    FillState state_;
    std::function<QWindow*()> target_;
    bool animated_ = true;
};

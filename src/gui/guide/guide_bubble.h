#pragma once
// The guide's bubble: the user's goal with the fold and close buttons, then by phase the waiting
// line, the numbered steps with what follows them and the buttons, or the closing line; the
// question box when the user opened it. Folded, it is one pill that unfolds on a click. It
// follows the guide's state by itself; every button calls an operation of the session.
#include "base/guide/guide_state.h"
#include "platform/geometry.h"

#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;
class QVBoxLayout;
namespace foundation {
class Clock;
}

struct GuideBubbleActions {
    std::function<void()> close;
    std::function<void(bool first, std::optional<QString> note, bool changed)> look;
    std::function<void(int id)> cross;
    std::function<void(int id)> copy;
    std::function<void()> openMore;
    std::function<void()> tell;
    // The window again at its content's new size.
    std::function<void()> showBubble;
    // A drag of the panel: the mouse in the bottom-left space, and its end.
    std::function<void(platform::NsPoint mouse)> dragged;
    std::function<void()> dropped;
};

class GuideBubble : public QWidget {
    Q_OBJECT
public:
    GuideBubble(GuideState& state, GuideBubbleActions actions, QString appName,
                const foundation::Clock* clock = nullptr, QWidget* parent = nullptr);

    static constexpr int panelWidth = 340;
    QLineEdit* questionField() const { return field_; }
    // The outline of what it draws: the panel's rounded rectangle, or the pill's capsule.
    QPainterPath outline() const;
    // The drawn waiting line, for tests that read it.
    QString waitingLine() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    QWidget* panelContent();
    QWidget* buttonRow();
    QWidget* pill();
    void syncQuestion();
    void refreshWaiting();

    GuideState& state_;
    GuideBubbleActions actions_;
    QString appName_;
    const foundation::Clock* clock_;
    QVBoxLayout* root_ = nullptr;
    QWidget* body_ = nullptr;     // rebuilt on every change of the state
    QWidget* question_ = nullptr; // kept, so typing into it survives the rebuilds
    QLineEdit* field_ = nullptr;
    QToolButton* send_ = nullptr;
    QPointer<QWidget> waiting_;
    QTimer tick_;
    std::optional<QPointF> press_;
    bool dragging_ = false;
    bool minimized_ = false;
};

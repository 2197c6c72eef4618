#pragma once
// The guide's bubble: the user's goal with the fold and close buttons, then by phase the waiting
// line, the numbered steps with what follows them and the buttons, or the closing line; the
// question box when the user opened it. Folded, it is one pill that unfolds on a click. It
// follows the guide's state by itself; every button says what was clicked through a signal, which
// the guide's host connects to the session's operations.
#include "base/guide/guide_state.h"
#include "platform/geometry.h"

#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;
class QVBoxLayout;
namespace foundation {
class Clock;
}

class GuideBubble : public QWidget {
    Q_OBJECT
public:
    GuideBubble(GuideState& state, QString appName, const foundation::Clock* clock = nullptr,
                QWidget* parent = nullptr);

    static constexpr int panelWidth = 340;
    QLineEdit* questionField() const { return field_; }
    // The outline of what it draws: the panel's rounded rectangle, or the pill's capsule.
    QPainterPath outline() const;
    // The drawn waiting line, for tests that read it.
    QString waitingLine() const;

signals:
    void closeClicked(); // the cross, "Done" and "Close"
    // "Look again", or "Try again" after a failure; first when no run has begun yet.
    void lookAgainClicked(bool first);
    void crossClicked(int id); // a step's number
    void copyClicked(int id);  // a step's value box
    void questionBoxClicked();
    void questionSent(); // Return in the question box, or its send button
    // Folded or unfolded: the window again at its content's new size.
    void folded();
    // A drag of the panel: the mouse in the bottom-left space, and its end.
    void dragged(platform::NsPoint mouse);
    void dropped();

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

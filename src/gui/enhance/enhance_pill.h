#pragma once
// The folded Enhance window: the app's icon, "Enhance" and the picture count in a capsule,
// with the sign that it opens again. A press and a move drag it; a press that barely moves
// opens the window.
#include <QWidget>

class EnhanceModel;

class EnhancePill : public QWidget {
    Q_OBJECT
public:
    explicit EnhancePill(EnhanceModel& model, QWidget* parent = nullptr);
    QSize sizeHint() const override;

signals:
    // Each time the pill has moved as a window, by a drag, a fold or the window manager.
    void moved(QPoint topLeft);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;

private:
    EnhanceModel& model_;
};

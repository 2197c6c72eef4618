#pragma once
// A widget the user drags the floating icon or the dock by; a press that barely moves is a
// click, which it signals as tapped() instead. The rules are the controller's DragHandle.
#include "base/dock/drag_handle.h"

#include <QWidget>

namespace gui {

class DragArea : public QWidget {
    Q_OBJECT
public:
    DragArea(Overlay& overlay, bool icon, QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    DragHandle handle_;
};

} // namespace gui

#pragma once
// The open dock's column: 200 points wide, a header the user drags it by (its mark closes the
// dock, its pin follows the Claude window) over the column the tiles go in, and the column's
// height reported to the controller.
#include <QWidget>

class Overlay;
class QToolButton;
class QVBoxLayout;

namespace gui {

class OverlayView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 200;
    static constexpr int rowWidth = 176;

    explicit OverlayView(Overlay& overlay, QWidget* parent = nullptr);
    // Where the tiles go, between the side margins.
    QVBoxLayout* column() const { return column_; }
    QToolButton* pinButton() const { return pin_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void refresh();
    void report();
    Overlay& overlay_;
    QVBoxLayout* column_;
    QToolButton* pin_;
};

} // namespace gui

#pragma once
// The red dot that marks something new, `size` points across, with the help text
// "New result".
#include <QWidget>

class UnreadBadge : public QWidget {
    Q_OBJECT
public:
    explicit UnreadBadge(double size, QWidget* parent = nullptr);
    double dotSize() const { return size_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double size_;
};

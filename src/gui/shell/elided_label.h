#pragma once
// A one-line label cut with an ellipsis where its room ends. text() keeps the whole text; only
// the drawing is cut, so the row never widens for a long status or title.
#include <QLabel>

class ElidedLabel : public QLabel {
public:
    // `shortest` is the width the label asks for at least in a tight row.
    ElidedLabel(Qt::TextElideMode mode, int shortest, QWidget* parent = nullptr);
    // Sets the text only when it differs, so an unchanged refresh does not repaint.
    void showText(const QString& text);
    // What is drawn at the present width.
    QString shown() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Qt::TextElideMode mode_;
    int shortest_;
};

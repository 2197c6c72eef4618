#pragma once
// A word-wrapped rich text label that lays out its text as seldom as it can. A plain QLabel
// lays its text out twice for every height it is asked for, even a height it gave a moment ago,
// and lays it out again in the first paint after a resize, which marks it for a second paint.
// This one keeps the heights it measured for its text and font, and lays its text out for a
// new size as it is resized, so the paint that follows finds it ready.
#include <QLabel>
#include <QList>
#include <utility>

class RichTextLabel : public QLabel {
public:
    explicit RichTextLabel(QWidget* parent = nullptr);
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The label's own answer at `width`, kept.
    int measure(int width) const;
    mutable QString measured_;                   // the text the heights below are for
    mutable QList<std::pair<int, int>> heights_; // width, height; the latest last
};

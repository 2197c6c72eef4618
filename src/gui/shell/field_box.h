#pragma once
// The framed look of an input field or box around any content: a faint fill of the
// foreground colour behind it and a 1-point border over it, fainter when subtle, following
// the light or dark scheme of the palette it draws with. It adds no space of its own.
#include <QPointer>
#include <QWidget>

class FieldBox : public QWidget {
    Q_OBJECT
public:
    FieldBox(QWidget* content, double radius, bool subtle, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    double radius() const { return radius_; }
    bool subtle() const { return subtle_; }

    // The fill and border of a box of `rect`, for views that draw boxes themselves.
    static void paintFill(QPainter& painter, const QRectF& rect, double radius, bool subtle, const QPalette& palette);
    static void paintBorder(QPainter& painter, const QRectF& rect, double radius, bool subtle, const QPalette& palette);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* e) override;

private:
    class Border;
    QPointer<QWidget> content_;
    Border* border_ = nullptr;
    double radius_;
    bool subtle_;
};

// Wraps `content` in a field box: fieldBox(edit, 6, false).
FieldBox* fieldBox(QWidget* content, double radius, bool subtle = false);

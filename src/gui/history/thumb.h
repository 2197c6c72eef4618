#pragma once
// One picture of a turn as a thumbnail: `size` points wide and 0.7 of that high, the picture
// filling the frame (cut where it overflows), rounded corners of 8 and a hairline edge; a grey
// ground until the picture has been decoded, or for good when it is not one. A click says
// `tapped`; a double click opens the file with its application, only when its content is a
// picture, so a path from a transcript can never start a program.
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class Thumb : public QWidget {
    Q_OBJECT
public:
    Thumb(QString path, double size, QWidget* parent = nullptr);

    const QString& path() const { return path_; }
    void setPath(const QString& path);
    bool loaded() const { return image_.has_value(); }
    // The pixel size the thumbnail is made at: three times its width in points.
    static int pixels(double size) { return int(size * 3); }
    // Where a double click sends a picture; the desktop's file opener unless a test puts its own.
    using Open = std::function<bool(const QString&)>;
    void setOpen(Open open) { open_ = std::move(open); }
    // The double click: opens the file when it decodes as a picture; false when refused.
    bool openFile();

    QSize sizeHint() const override;

    // Draws a thumbnail (or its placeholder) into `frame`, for views that paint many.
    static void paint(QPainter& painter, const QRectF& frame, const std::optional<QImage>& image,
                      const QPalette& palette);

signals:
    // A left press on the thumbnail.
    void tapped();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void load();

    QString path_;
    double size_;
    std::optional<QImage> image_;
    Open open_;
};

#pragma once
// The persona's picture, small, to drag out of the window (into BotFather's chat): the drag
// carries the picture's file, or nothing when the file cannot be read.
#include <QLabel>

class QMimeData;

class DragAvatar : public QLabel {
    Q_OBJECT
public:
    static constexpr int side = 36;
    static constexpr qreal radius = 8;
    DragAvatar(QString file, QWidget* parent = nullptr);
    // Reads the file again (after a change of look).
    void reload();
    // What a drag carries now.
    QMimeData* dragData() const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QString file_;
    QPoint pressed_;
    bool armed_ = false;
};

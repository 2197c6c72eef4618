#pragma once
// Items left to right, wrapping onto the next line when the room is narrow (a card beside the
// side chat can have little of it). Each item is centred on its line's height.
#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    FlowLayout(int hSpacing, int vSpacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int i) const override;
    QLayoutItem* takeAt(int i) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    // One line when there is room for it.
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    // Lays the items out in lines; the height used.
    int arrange(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> items_;
    int h_, v_;
};

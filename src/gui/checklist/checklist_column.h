#pragma once
// One board column: its title and count over the cards of one list, on a rounded ground. The
// whole column takes dropped texts (a card's row number, or anything else) and hands them to
// the board's drop rule; the drop is always taken.
#include <QFrame>
#include <QListView>

class ChecklistModel;
class ChecklistColumnModel;
class QLabel;

class ChecklistCardList : public QListView {
    Q_OBJECT
public:
    using QListView::QListView;

signals:
    // Texts were dropped on the list (the drop is always taken).
    void dropped(const QStringList& texts);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class ChecklistColumn : public QFrame {
    Q_OBJECT
public:
    ChecklistColumn(ChecklistModel& board, const QString& list, const QString& title, QWidget* parent = nullptr);

    const QString& list() const;
    QListView* cards() const { return cards_; }
    ChecklistColumnModel* rows() const { return rows_; }
    QLabel* count() const { return count_; }
    // Where a row's card is drawn in the card list's viewport; empty when it is not here.
    QRect cardRect(qint64 id) const;
    void follow();

    // The texts a drop brings: one a line.
    static QStringList texts(const QMimeData* mime);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void take(const QStringList& texts);

    ChecklistModel& board_;
    ChecklistColumnModel* rows_;
    ChecklistCardList* cards_;
    QLabel* count_;
};

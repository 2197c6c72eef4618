#pragma once
// One board card drawn: the title, up to three lines of description, and the footer ("#42",
// the state tag on the now list, the estimate, the time taken), inset 8 on a rounded card of
// the window's ground, outlined in the accent when it is the picked row. Cards stand 6 apart.
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStyledItemDelegate>
#include <optional>

class ChecklistModel;

class ChecklistCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int inset = 8;
    static constexpr int gap = 6;
    static constexpr qreal radius = 8;

    ChecklistCardDelegate(ChecklistModel& board, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    struct Faces {
        QFont base, title, caption, tag;
        QFontMetricsF titleMetrics, captionMetrics;
        qreal footer; // the footer line's height
    };
    const Faces& faces(const QFont& base) const;

    ChecklistModel& board_;
    mutable std::optional<Faces> faces_;
    struct Kept {
        int width;
        QString text;
        std::optional<QString> about;
        QSize size;
    };
    mutable QHash<qint64, Kept> sizes_; // by row id
};

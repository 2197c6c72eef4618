#pragma once
// One row of a ranked breakdown: its name (cut in the middle when long), a bar as long as its
// share of the whole (at least 2 points), and its count and share.
#include <QWidget>

class ShareBar : public QWidget {
    Q_OBJECT
public:
    ShareBar(const QString& label, qint64 n, qint64 total, QWidget* parent = nullptr);
    // The bar's length for a width of `available` points.
    static double length(double available, qint64 n, qint64 total);

    class Track : public QWidget {
    public:
        Track(qint64 n, qint64 total, QWidget* parent);
        QSize sizeHint() const override { return {120, 10}; }

    protected:
        void paintEvent(QPaintEvent*) override;

    private:
        qint64 n_, total_;
    };
};

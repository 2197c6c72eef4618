#pragma once
// A limit window's meter: a rounded track with its filled part, as wide as the share used
// (full past 100), tinted by how full it is. Painted, so what it shows is its fill and nothing
// a style adds.
#include "base/usage/limit_meter.h"

#include <QWidget>

class MeterBar : public QWidget {
    Q_OBJECT
public:
    explicit MeterBar(qint64 pct, QWidget* parent = nullptr);
    qint64 pct() const { return pct_; }
    QColor fillColor() const;
    QSize sizeHint() const override { return {200, 8}; }
    QSize minimumSizeHint() const override { return {20, 8}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qint64 pct_;
};

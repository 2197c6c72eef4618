#pragma once
// A row of segments of which one is chosen (the usage window's period pickers): a click on
// another segment signals picked() with its tag.
#include "base/usage/usage_periods.h"

#include <QWidget>

class QButtonGroup;

class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    SegmentedPicker(const QList<UsagePeriods::Period>& periods, const QString& chosen, QWidget* parent = nullptr);
    QString chosen() const;
    // Shows `tag` as chosen without signalling picked().
    void setChosen(const QString& tag);
    // The segment of a tag, for tests that click it.
    QWidget* segment(const QString& tag) const;

signals:
    void picked(const QString& tag);

private:
    QList<UsagePeriods::Period> periods_;
    QButtonGroup* group_ = nullptr;
};

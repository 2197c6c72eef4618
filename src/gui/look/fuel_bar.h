#pragma once
// The stacked bar of how a fuel total splits between contributors, with an optional legend
// under it. It redraws when "fuel.unit" changes.
#include "base/look/fuel_bar_layout.h"
#include "base/look/palette.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform {
class Defaults;
}

class FuelBar : public QWidget {
    Q_OBJECT
public:
    // Parts in display order; colours are tones so the bar follows the scheme.
    struct Part {
        QString id;
        Fuel fuel;
        Palette::Tone color;
    };
    // `defaults` holds "fuel.unit"; the standard defaults when none is given.
    FuelBar(QList<Part> parts, bool legend, platform::Defaults* defaults = nullptr, QWidget* parent = nullptr);

    void setParts(QList<Part> parts);
    bool inTokens() const;
    // The layout of the bar as drawn at the current width.
    FuelBarLayout layout() const;
    // The help text of the segment under a point of the widget, empty over none.
    QString helpAt(const QPointF& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* e) override;

private:
    QList<FuelPart> resolved() const;
    QFont captionFont(bool medium) const;
    double legendHeight() const;

    QList<Part> parts_;
    bool legend_;
    QPointer<platform::Defaults> defaults_;
};

#pragma once
// A small filled dot of one colour: a state at a glance (a mission running on its own, a team
// member's mark). The colour is a Tone, so the dot follows a change of scheme by itself.
#include "base/look/palette.h"

#include <QWidget>

#include <optional>

class StatusDot : public QWidget {
public:
    StatusDot(int side, Palette::Tone tone, QWidget* parent = nullptr);
    // Repaints only when something changes. `alpha` replaces the tone's own opacity.
    void setTone(const Palette::Tone& tone, std::optional<double> alpha = std::nullopt);
    // The colour drawn in the dot's present palette.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Palette::Tone tone_;
    std::optional<double> alpha_;
};

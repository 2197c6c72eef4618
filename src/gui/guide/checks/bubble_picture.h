#pragma once
// The guide's bubble drawn off screen, for the check modes' pictures: hosted at its fitting size
// in a window that is never shown, given a moment to lay itself out, and drawn at the screen's
// pixel ratio in the colour scheme asked for (the application's scheme is put back after).
#include "base/guide/checks/bubble_shot.h"

#include <QImage>
#include <functional>

class QWidget;

namespace BubblePicture {

using Wait = std::function<void(int ms)>;

// Null when nothing could be drawn.
QImage draw(GuideState& state, Palette::Scheme scheme, int settleMs, const Wait& wait);
// Any widget drawn the same way, at its own size: its background is left clear.
QImage drawWidget(QWidget& widget, int settleMs, const Wait& wait);
// A picture maker for the checks that waits with `wait`.
Guide::BubbleShot shot(Wait wait);
// The same, saying whether each picture was written.
Guide::BubbleWrite writer(Wait wait);

// The application's palette in `scheme` while one lives.
class SchemeScope {
public:
    explicit SchemeScope(Palette::Scheme scheme);
    ~SchemeScope();
    SchemeScope(const SchemeScope&) = delete;
    SchemeScope& operator=(const SchemeScope&) = delete;

private:
    struct Kept;
    Kept* kept_;
};

} // namespace BubblePicture

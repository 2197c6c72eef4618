#pragma once
// Counts the paint events a widget gets while installed as its event filter: what a test of
// "this redraws" or "this redraws nothing" watches.
#include <QEvent>
#include <QObject>

namespace support {

struct PaintCount : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        n += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace support

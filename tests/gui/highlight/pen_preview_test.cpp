// The pen's preview: the words circled by the pen as stored, redrawn when the setting changes.
#include "gui/highlight/pen_preview.h"
#include "platform/defaults.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PenPreview, TheWordsAreCircledByThePenAsStored)
{
    QTemporaryDir dir;
    platform::Defaults d(QStringLiteral("test"), dir.filePath("d.json"));
    gui::PenPreview view(d);
    view.resize(360, 90);
    view.show();
    const QRectF words = view.wordsBox(), loop = view.loopBox();
    EXPECT_EQ(words.left(), 150);
    EXPECT_NEAR(words.center().y(), 45, 0.5);
    EXPECT_TRUE(loop.contains(words));
    EXPECT_EQ(loop.left(), 120);
    EXPECT_NEAR(loop.width(), words.width() + 60, 1e-9);

    const auto inkAt = [&](const QImage& img, QPointF p) {
        const QColor c = img.pixelColor(p.toPoint());
        return c;
    };
    // The loop's rightmost part passes 0.42 of the box's width right of its middle.
    const QPointF right(loop.center().x() + 0.42 * loop.width(), loop.center().y());
    for (const auto& [key, hue] : {std::pair{"pink", 330.0}, std::pair{"green", 130.0}, std::pair{"blue", 210.0}}) {
        d.set(QStringLiteral("highlight.penColor"), QString::fromLatin1(key));
        view.update();
        const QImage img = view.grab().toImage();
        QColor best;
        // Somewhere within a few points of that place the stroke shows in the pen's colour.
        for (int dx = -6; dx <= 6; ++dx)
            for (int dy = -6; dy <= 6; ++dy) {
                const QColor c = inkAt(img, right + QPointF(dx, dy));
                if (c.saturation() > best.saturation())
                    best = c;
            }
        EXPECT_GT(best.saturation(), 120) << key;
        EXPECT_NEAR(best.hslHueF() * 360, hue, 35) << key;
    }
}

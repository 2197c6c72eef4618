// The one type scale: each style's size against the desktop's 13-point body, its weight, and
// what a label in each style draws.
#include "gui/look/look_env.h"

#include "gui/shell/look.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>

using Look::Text;

TEST_F(LookTest, EachTextStyleHasItsShareOfTheBodySize)
{
    struct Case {
        Text style;
        double points; // on a 13-point body
        QFont::Weight weight;
    };
    const Case cases[] = {
        {Text::title, 20, QFont::Normal},       {Text::title2, 17, QFont::Normal},
        {Text::title3, 15, QFont::Normal},      {Text::headline, 13, QFont::DemiBold},
        {Text::body, 13, QFont::Normal},        {Text::callout, 12, QFont::Normal},
        {Text::subheadline, 11, QFont::Normal}, {Text::caption, 10, QFont::Normal},
        {Text::caption2, 9.5, QFont::Normal},
    };
    QFont body;
    body.setPointSizeF(13);
    for (const Case& c : cases) {
        const QFont f = Look::font(body, c.style);
        EXPECT_DOUBLE_EQ(f.pointSizeF(), c.points) << int(c.style);
        EXPECT_EQ(f.weight(), c.weight) << int(c.style);
    }
    // The scale follows the font it is given, and an asked-for weight wins over the style's.
    QFont larger;
    larger.setPointSizeF(26);
    EXPECT_DOUBLE_EQ(Look::font(larger, Text::caption).pointSizeF(), 20);
    EXPECT_EQ(Look::font(body, Text::headline, QFont::Bold).weight(), QFont::Bold);
    EXPECT_EQ(Look::font(body, Text::caption, QFont::Medium).weight(), QFont::Medium);
}

TEST_F(LookTest, TheSmallestStylesStayReadableAndPixelFontsScaleToo)
{
    QFont tiny;
    tiny.setPointSizeF(6);
    EXPECT_DOUBLE_EQ(Look::font(tiny, Text::caption2).pointSizeF(), 7);
    QFont pixels;
    pixels.setPixelSize(26);
    const QFont title = Look::font(pixels, Text::title);
    EXPECT_EQ(title.pixelSize(), 40);
    EXPECT_LE(title.pointSizeF(), 0);
}

// Labels in a larger style draw taller ink than in a smaller one: the scale reaches the screen.
TEST_F(LookTest, LabelsInEachStyleDrawTallerInkForLargerStyles)
{
    auto inkHeight = [](const QImage& img) {
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    break;
                }
        return top < 0 ? 0 : bottom - top + 1;
    };
    int previous = 1 << 20;
    for (Text style : {Text::title, Text::title3, Text::body, Text::caption}) {
        QLabel l(QStringLiteral("Hg"));
        QPalette p = l.palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        l.setPalette(p);
        l.setAutoFillBackground(true);
        QFont base;
        base.setPointSizeF(13);
        l.setFont(Look::font(base, style));
        l.resize(200, 80);
        QImage img(l.size(), QImage::Format_ARGB32);
        img.fill(Qt::white);
        l.render(&img);
        const int h = inkHeight(img);
        EXPECT_GT(h, 0) << int(style);
        EXPECT_LT(h, previous) << int(style);
        previous = h;
    }
}

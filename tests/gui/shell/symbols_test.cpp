// The symbol table against the installed icon theme, tinting and the fallback.
#include "gui/look/look_env.h"

#include "gui/shell/symbols.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>

// Looks symbols up by name and judges what comes back: the icon file behind each table entry and
// the pixels of the drawn images. The image tests count pixels above an alpha limit, so soft edges
// don't decide the result, and demand a minimum of ink, so a blank image can't pass. Tinting is
// checked per requested colour, palette following by switching the scheme under one existing icon,
// and the two pins by comparing their amounts of ink.
TEST_F(LookTest, EverySymbolOfTheTableHasItsIconFile)
{
    const QStringList names = Symbols::names();
    ASSERT_GT(names.size(), 100);
    for (const char* common : {"gearshape", "xmark", "play.fill", "trash", "plus", "checkmark", "sparkles",
                               "arrow.up.right.and.arrow.down.left", "arrow.down.left.and.arrow.up.right"})
        EXPECT_TRUE(Symbols::known(QString::fromUtf8(common))) << common;
    for (const QString& n : names) {
        const QString file = Symbols::file(n);
        EXPECT_FALSE(file.isEmpty()) << n.toStdString() << " -> " << Symbols::entry(n).toStdString()
                                     << " (is breeze-icon-theme installed?)";
        // An empty path passes here because the check above has already reported it; this one
        // catches a path that leads to no regular file.
        EXPECT_TRUE(file.isEmpty() || QFileInfo(file).isFile()) << n.toStdString();
    }
}

TEST_F(LookTest, SymbolsAreTintedInTheirColour)
{
    // Twice over: the second round comes from the kept images.
    for (const QColor colour : {QColor(Qt::white), QColor(0x00, 0x7A, 0xFF), QColor(Qt::black), QColor(Qt::white),
                                QColor(0x00, 0x7A, 0xFF), QColor(Qt::black)}) {
        const QImage img = Symbols::image(QStringLiteral("gearshape"), colour, 32);
        ASSERT_EQ(img.size(), QSize(32, 32));
        int covered = 0, offColour = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QColor c = img.pixelColor(x, y);
                // Edge pixels are partly transparent and their colour may be rounded, so the exact
                // comparison is kept to nearly opaque ones.
                if (c.alpha() < 250)
                    continue;
                ++covered;
                // QColor::rgb() leaves the alpha out, so a pixel at alpha 252 still matches an
                // opaque colour if its red, green and blue agree.
                offColour += c.rgb() != colour.rgb();
            }
        EXPECT_GT(covered, 20) << colour.name().toStdString();
        EXPECT_EQ(offColour, 0) << colour.name().toStdString();
    }
    // The device pixel ratio is carried: 16 points at 2x are 32 pixels.
    const QImage hi = Symbols::image(QStringLiteral("xmark"), Qt::red, 16, 2.0);
    EXPECT_EQ(hi.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(hi.devicePixelRatio(), 2.0);
    const QImage lo = Symbols::image(QStringLiteral("xmark"), Qt::red, 16, 1.0);
    EXPECT_EQ(lo.size(), QSize(16, 16));
    EXPECT_DOUBLE_EQ(lo.devicePixelRatio(), 1.0);
}

TEST_F(LookTest, UnknownSymbolsDrawTheFallback)
{
    EXPECT_FALSE(Symbols::known(QStringLiteral("no.such.symbol")));
    EXPECT_TRUE(Symbols::file(QStringLiteral("no.such.symbol")).isEmpty());
    // A name without a file must still give a picture; the ink count and the comparison with the
    // gear below show that it is neither blank nor simply the gear.
    const QImage unknown = Symbols::image(QStringLiteral("no.such.symbol"), Qt::black, 32);
    const QImage gear = Symbols::image(QStringLiteral("gearshape"), Qt::black, 32);
    save(unknown, QStringLiteral("symbol_fallback"));
    int inked = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            inked += unknown.pixelColor(x, y).alpha() > 128;
    EXPECT_GT(inked, 20);
    EXPECT_NE(unknown, gear);
}

TEST_F(LookTest, SymbolIconsFollowTheApplicationPalette)
{
    const QIcon icon = Symbols::icon(QStringLiteral("trash"));
    // The most opaque pixel of the drawing carries its colour.
    auto ink = [&] {
        // The pixmap is asked for at each call, after the scheme has changed, so the one icon made
        // above has to pick up the new palette by itself.
        const QImage img = icon.pixmap(24, 24).toImage();
        QColor best;
        // An invalid QColor reports alpha 255, which no pixel could beat, hence the isValid()
        // test. The bar starts at 128 and rises with each find; if nothing passes it, the invalid
        // colour returned fails the assertion below.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() > std::max(best.isValid() ? best.alpha() : 0, 128))
                    best = img.pixelColor(x, y);
        return best;
    };
    useScheme(Palette::Scheme::light);
    const QColor light = ink();
    useScheme(Palette::Scheme::dark);
    const QColor dark = ink();
    ASSERT_TRUE(light.isValid() && dark.isValid());
    EXPECT_LT(light.lightness(), 128);
    EXPECT_GT(dark.lightness(), 128);
}

TEST_F(LookTest, PinAndPinFillAreTwoIconsToldApart)
{
    for (const qreal dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const QImage pin = Symbols::image(QStringLiteral("pin"), Qt::black, 14, dpr);
        const QImage fill = Symbols::image(QStringLiteral("pin.fill"), Qt::black, 14, dpr);
        save(fill, dpr > 1 ? QStringLiteral("symbol_pin_fill@2x") : QStringLiteral("symbol_pin_fill"));
        int pinInk = 0, fillInk = 0, holes = 0;
        // At 2x the image is 28 pixels wide, so r is 14 and holes are looked for within 8.4 pixels
        // of the centre. Clear pixels in the corners outside the disc are thus not taken for
        // holes. The added 0.5 measures from pixel centres.
        const double r = fill.width() / 2.0;
        for (int y = 0; y < fill.height(); ++y)
            for (int x = 0; x < fill.width(); ++x) {
                pinInk += pin.pixelColor(x, y).alpha() > 128;
                const bool inked = fill.pixelColor(x, y).alpha() > 128;
                fillInk += inked;
                holes += !inked && std::hypot(x + 0.5 - r, y + 0.5 - r) < r * 0.6;
            }
        // The pinned one is a solid disc with the pin cut out of it: far more ink, with the
        // pin's shape as holes inside.
        EXPECT_GT(pinInk, 10);
        EXPECT_GT(fillInk, pinInk * 2);
        EXPECT_GT(holes, pinInk / 4);
    }
}

/*
 * Checks the two edition marks as geometry and as pixels, and the way EditionMark chooses between
 * them. The helpers read alpha and colour from rendered images and rebuild the card's and the
 * pen's coordinate systems, so expected points can be written in the artwork's own units.
 * FactoryShape is tested on its path before FactoryMark is tested as an image, while MossbyMark is
 * tested on rendered images throughout. The last tests cover what callers rely on: the painter's
 * state restored, refusal without an active painter, menu bar images that are made once, and a
 * preview sheet saved to disk.
 */
#include "base/shell/edition_mark.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <gtest/gtest.h>

#include <deque>

namespace {

// The alpha of the device pixel under a point given in the image's points.
int alphaAt(const QImage& img, QPointF p)
{
    // Points are scaled to device pixels. In an 18-point image at scale 8, the point (3, 15) reads
    // pixel (24, 120).
    const qreal s = img.devicePixelRatio();
    // Flooring, unlike a plain cast, sends -0.1 to -1, so a point just off the left or top edge
    // counts as outside and not as pixel 0.
    const int x = int(std::floor(p.x() * s)), y = int(std::floor(p.y() * s));
    // Points off the image read as clear, so a check for ink there fails instead of reading out of
    // range.
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height())
        return 0;
    return qAlpha(img.pixel(x, y));
}

// Templates are black wherever they cover anything.
bool onlyBlack(const QImage& img)
{
    // Premultiplying zeroes the colour of fully clear pixels, so a colour left behind under zero
    // alpha does not count.
    const QImage pm = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pm.height(); ++y)
        for (int x = 0; x < pm.width(); ++x) {
            const QRgb c = pm.pixel(x, y);
            if (qRed(c) || qGreen(c) || qBlue(c))
                return false;
        }
    return true;
}

// Gives the largest difference in alpha or red at any pixel; green and blue are not compared.
// Images of unequal size give 256, one more than two channels can differ by, so no tolerance lets
// them pass.
int maxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb c = a.pixel(x, y), d = b.pixel(x, y);
            worst = std::max({worst, std::abs(qAlpha(c) - qAlpha(d)), std::abs(qRed(c) - qRed(d))});
        }
    return worst;
}

// Counts each pixel with any alpha at all, faint antialiased rims included.
int inkPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

// The mark's own transforms, written out again so the test does not lean on the drawing code.
QTransform cardSpace()
{
    // Qt applies the last call first: a point is turned by -6 degrees, then moved. The card's
    // origin lands on (450, 540), and (-220, 0) on its left edge lands near (231.2, 563.0).
    QTransform t;
    t.translate(450, 540);
    t.rotate(-6);
    return t;
}

QTransform penSpace()
{
    // Scaled, then turned, then moved, so the nib's tip at the origin lands on (586, 652). The
    // barrel point (0, -565) shrinks to (0, -339) and ends near (775.6, 371.0).
    QTransform t;
    t.translate(586, 652);
    t.rotate(34);
    t.scale(0.6, 0.6);
    return t;
}

QPainterPath penOutline()
{
    // The tip is at the origin and the pen extends towards negative y. The barrel runs from -660
    // to -470 and so overlaps the nib's top at -490. The slit and the gap, which the drawing
    // leaves clear, are not part of this outline.
    QPainterPath p;
    p.moveTo(-118, -490);
    p.lineTo(118, -490);
    p.cubicTo(140, -320, 52, -110, 0, 0);
    p.cubicTo(-52, -110, -140, -320, -118, -490);
    p.closeSubpath();
    p.addRect(-100, -660, 200, 190);
    return p;
}

QImage mossbyAtScaleOne()
{
    QImage img(1100, 1000, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn or measured.
    img.fill(Qt::transparent);
    QPainter p(&img);
    // A rectangle of exactly the artwork's size and place gives scale 1 with no shift, so artwork
    // coordinates are pixel coordinates in the returned image.
    EXPECT_TRUE(MossbyMark::draw(&p, QRectF(176, 222, 684, 635)));
    return img;
}

} // namespace

TEST(FactoryShape, FitsTheGridCentredInTheRectangle)
{
    const struct {
        QRectF rect;
        QRectF bounds;
    } table[] = {
        // Unit 1, centred horizontally: the grid starts 9 points in, the left wall at 1.5 more.
        {{0, 0, 36, 18}, {10.5, 2, 13.8, 14.5}},
        {{0, 0, 18, 18}, {1.5, 2, 13.8, 14.5}},
        // Unit 2 on a tall rectangle, centred vertically.
        {{0, 0, 36, 60}, {3, 12 + 4, 27.6, 29}},
        {{10, 20, 18, 18}, {11.5, 22, 13.8, 14.5}},
    };
    // The unit is the shorter side over 18. For 36 by 60 it is 2: the 36-point grid starts (60 -
    // 36) / 2 = 12 down, the top lies 2 units or 4 points lower, and the width is 13.8 * 2 = 27.6.
    // The last row is the second one moved by (10, 20).
    for (const auto& row : table) {
        const QRectF b = FactoryShape().path(row.rect).boundingRect();
        EXPECT_NEAR(b.left(), row.bounds.left(), 1e-9);
        EXPECT_NEAR(b.top(), row.bounds.top(), 1e-9);
        EXPECT_NEAR(b.width(), row.bounds.width(), 1e-9);
        EXPECT_NEAR(b.height(), row.bounds.height(), 1e-9);
    }
}

TEST(FactoryShape, WallsRoofTowerAndDoor)
{
    // An 18-point square gives unit 1 and no offset, so the points below are plain grid
    // coordinates, with y growing downwards.
    const QPainterPath path = FactoryShape().path(QRectF(0, 0, 18, 18));
    const struct {
        QPointF p;
        bool filled;
        const char* what;
    } table[] = {
        {{3, 15}, true, "wall near the ground"},
        {{13.8, 3}, true, "tower"},
        {{13.8, 1.8}, false, "above the tower's top at 2"},
        {{1.8, 6.6}, true, "first tooth high on the left"},
        {{5.0, 8.5}, false, "first tooth low on the right: the teeth slope down to the right"},
        {{3.3, 7.0}, false, "above the first tooth's slope"},
        {{3.3, 8.2}, true, "under the first tooth's slope"},
        {{5.3, 6.5}, true, "just right of the first rise"},
        {{10.5, 7.0}, false, "above the third tooth"},
        {{6.9, 14}, true, "wall left of the door"},
        {{10.3, 14}, true, "wall right of the door"},
        {{8.6, 11.7}, true, "wall over the door, whose top is at 12"},
        {{8.6, 12.3}, false, "inside the door"},
        {{8.6, 16.3}, false, "the door reaches the ground: no sliver under it"},
        {{3, 16.7}, false, "below the ground line at 16.5"},
        {{1.2, 10}, false, "left of the wall"},
        {{15.6, 10}, false, "right of the wall"},
    };
    for (const auto& row : table)
        EXPECT_EQ(path.contains(row.p), row.filled) << row.what;
}

TEST(FactoryMark, RendersBlackOnClearWithTheDoorAsItsOnlyOpening)
{
    const QImage img = FactoryMark::image(18, 8);
    // This must stop the test on failure: the flood fill below relies on the image being square.
    ASSERT_EQ(img.size(), QSize(144, 144));
    EXPECT_TRUE(onlyBlack(img));
    EXPECT_GT(alphaAt(img, {3, 15}), 250);
    EXPECT_GT(alphaAt(img, {13.8, 3}), 250);
    EXPECT_EQ(alphaAt(img, {8.6, 14}), 0);
    EXPECT_EQ(alphaAt(img, {8.6, 16.4}), 0);
    EXPECT_EQ(alphaAt(img, {3.3, 6.8}), 0);
    EXPECT_EQ(alphaAt(img, {1, 1}), 0);

    // Every clear pixel is reachable from the edge: no hole but the door, which is open.
    std::vector<char> seen(img.width() * img.height(), 0);
    // A flood fill over clear pixels, started from those on the border. What it cannot reach is
    // enclosed by ink.
    std::deque<QPoint> todo;
    // Half coverage is the dividing line, so each antialiased rim pixel counts as either ink or
    // clear.
    const auto clear = [&](int x, int y) { return qAlpha(img.pixel(x, y)) < 128; };
    // One index walks all four sides, which works only because width and height are equal.
    for (int i = 0; i < img.width(); ++i)
        for (QPoint p : {QPoint(i, 0), QPoint(i, img.height() - 1), QPoint(0, i), QPoint(img.width() - 1, i)})
            if (clear(p.x(), p.y()) && !seen[p.y() * img.width() + p.x()]) {
                // Pixels are marked when queued, not when taken out, so none is queued twice. The
                // corners come up twice among the seeds.
                seen[p.y() * img.width() + p.x()] = 1;
                todo.push_back(p);
            }
    while (!todo.empty()) {
        const QPoint p = todo.front();
        todo.pop_front();
        // Only the four direct neighbours are followed, so the fill cannot slip diagonally between
        // two inked pixels.
        for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
            const QPoint q = p + d;
            if (q.x() < 0 || q.y() < 0 || q.x() >= img.width() || q.y() >= img.height())
                continue;
            char& s = seen[q.y() * img.width() + q.x()];
            if (!s && clear(q.x(), q.y())) {
                s = 1;
                todo.push_back(q);
            }
        }
    }
    // The door passes because it is open at the ground. A row of ink closing it would leave its
    // pixels clear but unreached, and they would be counted here.
    int enclosed = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            enclosed += clear(x, y) && !seen[y * img.width() + x];
    EXPECT_EQ(enclosed, 0);
}

TEST(MossbyMark, ArtworkAtScaleOne)
{
    const QImage img = mossbyAtScaleOne();
    EXPECT_TRUE(onlyBlack(img));
    // The table gives points in card or pen units and maps them to pixels, so it stays readable
    // despite the two rotations.
    const QTransform card = cardSpace(), pen = penSpace();
    const struct {
        QPointF p;
        bool filled;
        const char* what;
    } table[] = {
        {card.map(QPointF(-100, -205)), true, "band across the card's top"},
        {card.map(QPointF(-220, 0)), true, "card's left edge"},
        {card.map(QPointF(0, 270)), true, "card's bottom edge"},
        {card.map(QPointF(-120, -35)), true, "the line"},
        {card.map(QPointF(-90, 121.25)), true, "the signature's first curve"},
        {card.map(QPointF(-100, -90)), false, "card's empty middle"},
        {card.map(QPointF(0, 200)), false, "under the signature"},
        {pen.map(QPointF(0, -565)), true, "barrel"},
        {pen.map(QPointF(50, -380)), true, "nib beside the slit"},
        {pen.map(QPointF(0, -200)), false, "the nib's slit"},
        {pen.map(QPointF(0, -482)), false, "gap between barrel and nib"},
        {pen.map(QPointF(125, -482)), false, "gap reaches past the nib's shoulders"},
        {pen.map(QPointF(130, -565)), false, "margin beside the barrel"},
        {QPointF(120, 120), false, "outside the artwork"},
    };
    for (const auto& row : table) {
        // Ink must be nearly full and clear must be exactly 0. A new point has to lie well inside
        // its region, since an antialiased edge pixel would satisfy neither.
        if (row.filled)
            EXPECT_GT(alphaAt(img, row.p), 250) << row.what;
        else
            EXPECT_EQ(alphaAt(img, row.p), 0) << row.what;
    }
}

TEST(MossbyMark, AClearMarginSeparatesPenAndCard)
{
    const QImage img = mossbyAtScaleOne();
    // The inverses take a pixel back into pen or card units, where the outlines are defined.
    const QTransform toPen = penSpace().inverted();
    const QTransform toCard = cardSpace().inverted();
    const QPainterPath pen = penOutline();
    QPainterPathStroker wide, narrow, border;
    wide.setWidth(100);  // within 50 pen units of the outline
    narrow.setWidth(20); // leave the antialiased rim out
    // A stroke reaches half its width to each side, so this covers 29 card units either side of
    // the card's outline.
    border.setWidth(58);
    wide.setJoinStyle(Qt::RoundJoin);
    narrow.setJoinStyle(Qt::RoundJoin);
    const QPainterPath near = wide.createStroke(pen), rim = narrow.createStroke(pen);
    QPainterPath cardShape;
    cardShape.addRoundedRect(QRectF(-220, -270, 440, 540), 60, 60);
    const QPainterPath cardEdge = border.createStroke(cardShape);

    // Only the pen's surroundings are scanned, and clipping to the image keeps the pixel reads in
    // range.
    const QRect scan = penSpace().map(near).boundingRect().toAlignedRect().intersected(img.rect());
    int band = 0, overCard = 0, inked = 0;
    // Steps of 2 both ways sample one pixel in four.
    for (int y = scan.top(); y <= scan.bottom(); y += 2)
        for (int x = scan.left(); x <= scan.right(); x += 2) {
            // The pixel's centre is tested, not its corner.
            const QPointF world(x + 0.5, y + 0.5);
            const QPointF p = toPen.map(world);
            // What stays is the ring outside the pen between 10 and 50 units from its outline. At
            // the pen's scale of 0.6 that is 6 to 30 pixels.
            if (!near.contains(p) || pen.contains(p) || rim.contains(p))
                continue;
            ++band;
            overCard += cardEdge.contains(toCard.map(world));
            inked += qAlpha(img.pixel(x, y)) > 8;
        }
    // Without this, an empty ring would let the check for no ink pass on nothing.
    EXPECT_GT(band, 1000);
    // The margin crosses the card's edge, so it cuts ink that was there.
    EXPECT_GT(overCard, 50);
    EXPECT_EQ(inked, 0);
}

TEST(MossbyMark, FitsAndCentresInAnyRectangle)
{
    const QImage one = mossbyAtScaleOne();
    // The same artwork in a rectangle at the origin is the same picture, moved.
    QImage moved(684, 635, QImage::Format_ARGB32_Premultiplied);
    moved.fill(Qt::transparent);
    {
        QPainter p(&moved);
        MossbyMark::draw(&p, QRectF(0, 0, 684, 635));
    }
    // A difference of 2 levels is allowed for rounding, as the two pictures are drawn under
    // different offsets.
    EXPECT_LE(maxDifference(moved, one.copy(176, 222, 684, 635)), 2);
    // Nothing of the artwork lies outside its box.
    EXPECT_EQ(inkPixels(one), inkPixels(moved));

    // Half size in a wide rectangle: scale 0.5, centred horizontally.
    QImage wide(600, 318, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::transparent);
    {
        QPainter p(&wide);
        // The height decides: 317.5 / 635 = 0.5. The artwork is then 342 wide, which leaves (600 -
        // 342) / 2 = 129 clear on each side.
        MossbyMark::draw(&p, QRectF(0, 0, 600, 317.5));
    }
    QTransform fit;
    // The centre of the artwork's box, (176 + 342, 222 + 317.5) = (518, 539.5), has to land on the
    // rectangle's centre, (300, 158.75). The shift is therefore (41, -111).
    fit.translate(300 - 518 * 0.5, 158.75 - 539.5 * 0.5);
    fit.scale(0.5, 0.5);
    EXPECT_GT(alphaAt(wide, fit.map(penSpace().map(QPointF(0, -565)))), 250);
    EXPECT_EQ(alphaAt(wide, fit.map(penSpace().map(QPointF(0, -200)))), 0);
    EXPECT_GT(alphaAt(wide, fit.map(cardSpace().map(QPointF(-100, -205)))), 250);
    for (int y = 0; y < wide.height(); ++y) {
        // Columns 0, 20, 579 and 599 all lie in the two side margins, outside 129 to 471, so no
        // row may have ink there.
        EXPECT_EQ(qAlpha(wide.pixel(0, y)) + qAlpha(wide.pixel(599, y)), 0);
        EXPECT_EQ(qAlpha(wide.pixel(20, y)) + qAlpha(wide.pixel(579, y)), 0);
    }
}

TEST(EditionMarks, DrawingLeavesThePainterAsItWas)
{
    for (Flavor edition : {Flavor::hobbet, Flavor::mossby}) {
        QImage img(64, 64, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        // Transform, pen, brush, composition mode and opacity are all moved away from a new
        // painter's defaults, so a draw that reset them instead of restoring them would be caught.
        QTransform t;
        t.translate(3, 4);
        t.rotate(10);
        p.setTransform(t);
        QPen pen(Qt::red, 3, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::blue);
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.setOpacity(0.5);
        p.setRenderHint(QPainter::Antialiasing, false);
        ASSERT_TRUE(EditionMark::draw(edition, &p, QRectF(0, 0, 40, 40)));
        EXPECT_EQ(p.transform(), t);
        EXPECT_EQ(p.pen(), pen);
        EXPECT_EQ(p.brush(), QBrush(Qt::blue));
        EXPECT_EQ(p.compositionMode(), QPainter::CompositionMode_Multiply);
        EXPECT_EQ(p.opacity(), 0.5);
        EXPECT_FALSE(p.testRenderHint(QPainter::Antialiasing));
        EXPECT_FALSE(p.hasClipping());
    }
}

TEST(EditionMarks, NoPainterNoDrawing)
{
    for (Flavor edition : {Flavor::hobbet, Flavor::mossby}) {
        EXPECT_FALSE(EditionMark::draw(edition, nullptr, QRectF(0, 0, 18, 18)));
        // A painter that was never begun on a device is refused in the same way as a null one.
        QPainter idle;
        EXPECT_FALSE(EditionMark::draw(edition, &idle, QRectF(0, 0, 18, 18)));
    }
}

TEST(EditionMarks, MenuBarImagesAreMadeOnceAsEighteenPointTemplates)
{
    for (const QImage* img : {&FactoryMark::menuBar(), &MossbyMark::menuBar()}) {
        EXPECT_EQ(img->size(), QSize(18, 18));
        EXPECT_TRUE(onlyBlack(*img));
        // More than 40 and fewer than 284 of the 324 pixels carry ink, which rules out a blank
        // image and a solid square.
        EXPECT_GT(inkPixels(*img), 40);
        EXPECT_LT(inkPixels(*img), 18 * 18 - 40);
    }
    // Addresses are compared, not contents: repeated calls must return the same stored image.
    EXPECT_EQ(&FactoryMark::menuBar(), &FactoryMark::menuBar());
    EXPECT_EQ(&MossbyMark::menuBar(), &MossbyMark::menuBar());
    // The lumora edition shares the factory mark, and image() without a scale gives the same
    // picture as the menu bar's.
    EXPECT_EQ(EditionMark::image(Flavor::lumora, 18), FactoryMark::menuBar());
    EXPECT_EQ(EditionMark::image(Flavor::mossby, 18), MossbyMark::menuBar());
    // Sharp at any scale: a 3x image has three times the pixels on a side.
    EXPECT_EQ(MossbyMark::image(18, 3).size(), QSize(54, 54));
    EXPECT_EQ(MossbyMark::image(18, 3).devicePixelRatio(), 3.0);
}

// Writes both marks, at 144 points and at tray size on light and dark grounds, to
// edition-marks.png beside the test binary, for a person to look at.
TEST(EditionMarks, PreviewSheet)
{
    const int side = 144, pad = 16;
    // Two large marks, three gaps and four 40-pixel steps make 288 + 48 + 160 = 496 by 176 pixels.
    // The last cell starts at 456 and ends at 492, inside the sheet.
    QImage sheet(2 * side + 3 * pad + 4 * 40, side + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    p.drawImage(QPointF(pad, pad), FactoryMark::image(side));
    p.drawImage(QPointF(2 * pad + side, pad), MossbyMark::image(side));
    int x = 3 * pad + 2 * side;
    for (const bool dark : {false, true})
        for (const Flavor edition : {Flavor::hobbet, Flavor::mossby}) {
            const QRect cell(x, pad, 36, 36);
            p.fillRect(cell, dark ? QColor(40, 40, 40) : QColor(235, 235, 235));
            QImage mark = EditionMark::image(edition, 18, 2);
            if (dark) {
                QPainter tint(&mark);
                // SourceIn keeps the mark's coverage and replaces its colour, which turns the
                // black template white. The rectangle is in points, so 18 covers all 36 pixels,
                // and the inner scope ends this painter before the mark is drawn.
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(QRectF(0, 0, 18, 18), Qt::white);
            }
            p.drawImage(QRectF(cell.x() + 9, cell.y() + 9, 18, 18), mark);
            x += 40;
        }
    // The painter has to let go of the sheet before it is saved.
    p.end();
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("edition-marks.png");
    ASSERT_TRUE(sheet.save(path));
    EXPECT_TRUE(QImage(path).size() == sheet.size());
}

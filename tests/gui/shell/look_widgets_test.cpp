// The small widgets the views share: what each draws and how it gives way in a narrow room.
#include "gui/look/look_env.h"

#include "gui/shell/banded_style.h"
#include "gui/shell/card_painting.h"
#include "gui/shell/disclosure.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/flow_layout.h"
#include "gui/shell/rich_text_label.h"
#include "gui/shell/status_dot.h"
#include "support/paint_count.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionComplex>
#include <QTest>
#include <QVBoxLayout>

using Palette::Scheme;

namespace {

// The box around every pixel that is not the ground colour; empty when nothing is drawn.
QRect inkBox(const QImage& img, const QColor& ground)
{
    // A default QRect is null, and uniting a null rectangle with another gives the other one, so
    // the first ink pixel sets the box instead of stretching it from the origin. With no ink it
    // stays null and isEmpty() holds. The comparison is exact, so a faint antialiased edge pixel
    // counts as ink too.
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != ground)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The single character U+2026, not three dots; a label that cut with dots would not match.
const QString ellipsis = QString(QChar(0x2026));

} // namespace

TEST_F(LookTest, ElidedLabelCutsOnlyWhatItDrawsAndKeepsItsText)
{
    struct Case {
        Qt::TextElideMode mode;
        int width;
        bool cut;
    };
    const QString text = QStringLiteral("Reading the quarterly figures of every region");
    // 80 pixels is far too narrow for the 45 characters and 2000 far more than they need, so the
    // outcome does not hang on the exact font.
    const Case cases[] = {
        {Qt::ElideRight, 80, true},
        {Qt::ElideMiddle, 80, true},
        {Qt::ElideRight, 2000, false},
        {Qt::ElideMiddle, 2000, false},
    };
    for (const Case& c : cases) {
        // The second argument is the least width the label asks for, as the check with 60 at the
        // end shows; 24 is below both widths tried here.
        ElidedLabel l(c.mode, 24);
        l.showText(text);
        // The width is set after the text, so shown() has to answer for the present width, not for
        // the one the label had when the text came.
        l.resize(c.width, 20);
        EXPECT_EQ(l.text(), text);
        const QString shown = l.shown();
        EXPECT_EQ(shown.contains(ellipsis), c.cut) << shown.toStdString();
        if (c.cut) {
            // Both cuts keep the head of the text; only the tail tells them apart.
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Read"))) << shown.toStdString();
            // The middle cut keeps the tail, the right cut does not.
            EXPECT_EQ(shown.endsWith(QStringLiteral("gion")), c.mode == Qt::ElideMiddle) << shown.toStdString();
            EXPECT_LE(l.fontMetrics().horizontalAdvance(shown), c.width);
        } else {
            EXPECT_EQ(shown, text);
        }
        const QImage img = render(l);
        // The ground is the label's own window colour, so what is left in the box is the text.
        const QRect ink = inkBox(img, l.palette().color(QPalette::Window));
        ASSERT_FALSE(ink.isEmpty()) << c.width;
        EXPECT_LE(ink.right(), c.width - 1);
        if (!c.cut) {
            // Glyph ink is a little narrower than the advance, so three quarters is enough to show
            // that the whole line was painted and not a cut one.
            EXPECT_GT(ink.width(), l.fontMetrics().horizontalAdvance(text) * 3 / 4);
        }
    }
    ElidedLabel tight(Qt::ElideRight, 60);
    tight.setText(text);
    EXPECT_EQ(tight.minimumSizeHint().width(), 60);
}

TEST_F(LookTest, FittedLabelCutsOneLineAndWrapsOnAtMostItsLines)
{
    const QString text = QStringLiteral("A long title that a narrow card cannot hold on one line at all");
    QWidget box;
    // Nothing here shows the box or runs events, so the widths below come from the direct resize
    // calls and not from this layout.
    auto* v = new QVBoxLayout(&box);
    auto* l = new FittedLabel(&box);
    v->addWidget(l);
    // The second argument is the most lines the text may take.
    l->showText(text, 1);
    // It asks for the whole line but makes do with a few characters.
    EXPECT_GE(l->sizeHint().width(), l->fontMetrics().horizontalAdvance(text));
    EXPECT_LE(l->minimumSizeHint().width(), l->fontMetrics().averageCharWidth() * 4);
    l->resize(120, l->sizeHint().height());
    EXPECT_EQ(l->full(), text);
    EXPECT_TRUE(l->text().endsWith(ellipsis)) << l->text().toStdString();
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), 120);

    l->showText(text, 2);
    // The height asked for is more than two lines take, so the cut on the second line comes from
    // the line limit and not from a lack of height.
    l->resize(120, 200);
    EXPECT_EQ(l->full(), text);
    // Two lines, the second cut with an ellipsis: the text goes on beyond them.
    const QStringList shown = l->text().split(u'\n');
    // The label writes its line breaks into text() itself, which is why a split shows the lines as
    // drawn. The count is asserted because last() needs a list that is not empty.
    ASSERT_EQ(shown.size(), 2) << l->text().toStdString();
    EXPECT_TRUE(shown.last().endsWith(ellipsis)) << l->text().toStdString();
    for (const QString& line : shown)
        EXPECT_LE(l->fontMetrics().horizontalAdvance(line), 120);
    EXPECT_TRUE(l->wordWrap());
    EXPECT_LE(l->maximumHeight(), l->fontMetrics().lineSpacing() * 2 + 2);
    // Resizing to exactly the maximum checks the height the label really takes, not only the limit
    // it reports.
    l->resize(120, l->maximumHeight());
    EXPECT_LE(l->height(), l->fontMetrics().lineSpacing() * 2 + 2);
}

// A wrapped rich text label gives the heights a plain label gives, asked once or again, follows
// a new text and a new font, and is painted once after a resize (a plain one lays its text out
// in that paint and asks to be painted again).
TEST_F(LookTest, RichTextLabelKeepsItsHeightsAndPaintsOnceAfterAResize)
{
    const QString text = QStringLiteral("A finding with <b>some</b> words about what was read, and a "
                                        "<a href=\"https://example.org\">link</a> to it, long enough to wrap.");
    RichTextLabel label;
    label.setText(text);
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // The plain label is the reference. It gets rich text, word wrap and the same interaction
    // flags by hand, so a difference in height can only come from how RichTextLabel measures.
    QLabel plain;
    plain.setTextFormat(Qt::RichText);
    plain.setWordWrap(true);
    plain.setText(text);
    plain.setTextInteractionFlags(label.textInteractionFlags());
    // 160 comes back after 320 and 640, and the whole list runs twice, so a height remembered for
    // one width must not be given for another.
    for (int round = 0; round < 2; ++round)
        for (const int width : {80, 160, 320, 640, 160, 1000})
            EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width)) << width;

    // Asking at 160 before each change gives the label a height it could wrongly keep; the new
    // text and then the doubled font must both raise it at that same width.
    const int before = label.heightForWidth(160);
    label.setText(text + QStringLiteral(" And a second sentence that takes more lines at this width."));
    EXPECT_GT(label.heightForWidth(160), before) << "the height of the old text";
    const int smaller = label.heightForWidth(160);
    QFont big = label.font();
    big.setPointSizeF(big.pointSizeF() * 2);
    label.setFont(big);
    EXPECT_GT(label.heightForWidth(160), smaller) << "the height in the old font";

    support::PaintCount paints;
    label.resize(300, label.heightForWidth(300));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    // Lets the paints that belong to the showing pass before the counter is installed, so that it
    // counts only what the resize causes.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    label.installEventFilter(&paints);
    label.resize(220, label.heightForWidth(220));
    // A repaint asked for during the first paint would arrive in a later round, so one round would
    // not be enough to rule it out.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(paints.n, 1);
}

// A card drawn a few rows at a time is the card drawn at once: its fill, its stripe inside the
// rounded corners and its hairline, pixel for pixel; and only the rows asked for are drawn.
TEST_F(LookTest, CardPaintingDrawsInBandsWhatOneFillDraws)
{
    CardPainting::Card card;
    // The quarter-pixel offsets put the edges at 0.25 and 299.75 across, 0.25 and 411.75 down, so
    // the border rows and columns are partly covered and antialiasing has to agree as well.
    card.shape = QRectF(0.25, 0.25, 299.5, 411.5);
    // The fill is translucent, so a row painted twice where two bands meet would show: once over
    // the 236 ground gives about 250, twice about 254, more than the difference of 1 allowed
    // below.
    card.fill = QColor(255, 255, 255, 191);
    card.edge = QColor(0, 0, 0, 26);
    card.stripeWidth = 4;
    card.stripe = QColor(Qt::magenta);
    const QColor ground(236, 236, 236);
    const auto canvas = [&] {
        QImage img(302, 414, QImage::Format_ARGB32_Premultiplied);
        img.fill(ground);
        return img;
    };

    QImage banded = canvas();
    {
        QPainter p(&banded);
        // The last argument is the area to draw: the whole image here, rows 100 to 149 further
        // down.
        CardPainting::paint(p, card, banded.rect());
    }
    QImage whole = canvas();
    {
        QPainter p(&whole);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The radius and the edge width are not set by this test; the reference reads them from
        // the card, so it follows their defaults.
        shape.addRoundedRect(card.shape, card.radius, card.radius);
        QPainterPath stripe;
        stripe.addRect(QRectF(card.shape.left(), card.shape.top(), card.stripeWidth, card.shape.height()));
        p.fillPath(shape, card.fill);
        // Cutting the stripe with the card's shape keeps it inside the rounded corners.
        p.fillPath(shape.intersected(stripe), card.stripe);
        p.strokePath(shape, QPen(card.edge, card.edgeWidth));
    }
    // Counts the pixels where red, green or blue differs by more than 1, which leaves room for
    // rounding when translucent colours are blended.
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QColor a = banded.pixelColor(x, y), b = whole.pixelColor(x, y);
            differing += std::abs(a.red() - b.red()) > 1 || std::abs(a.green() - b.green()) > 1
                         || std::abs(a.blue() - b.blue()) > 1;
        }
    EXPECT_EQ(differing, 0);
    // The stripe runs from 0.25 to 4.25, so column 2 is wholly inside it, and row 200 is far from
    // the corners: the colour must be exact. With the next check it also rules out two images that
    // agree because both are empty.
    EXPECT_EQ(banded.pixelColor(2, 200), QColor(Qt::magenta));
    EXPECT_NE(banded.pixelColor(150, 200), ground);

    QImage part = canvas();
    {
        QPainter p(&part);
        CardPainting::paint(p, card, QRect(0, 100, 302, 50));
    }
    // The card ends at 299.75 and the stroke centred on that edge reaches into column 300, so the
    // ink spans columns 0 to 300, 301 of them. The rows are exactly 100 to 149.
    EXPECT_EQ(inkBox(part, ground), QRect(0, 100, 301, 50));
}

namespace {
// The base style's scroll bars as drawn, with the height of each image they were drawn on.
class ScrollBarSpy : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the style the factory makes.
    ScrollBarSpy() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion"))) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        if (control == CC_ScrollBar)
            heights->append(painter->device()->height());
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    // Drawing is const, so the list is reached through a pointer; sharing it lets the test read
    // the heights without going through the spy.
    std::shared_ptr<QList<int>> heights = std::make_shared<QList<int>>();
};
} // namespace

TEST_F(LookTest, BandedStyleDrawsATallScrollBarInBandsWithItsBaseStylesPixels)
{
    struct Case {
        const char* what;
        Qt::Orientation orientation;
        int value; // of 0..1000
        qreal ratio;
        bool banded;
    };
    const Case cases[] = {
        {"handle at the top", Qt::Vertical, 0, 1, true},
        {"handle in the middle", Qt::Vertical, 500, 1, true},
        {"handle at the bottom", Qt::Vertical, 1000, 1, true},
        {"twice the pixels", Qt::Vertical, 300, 2, true},
        {"a short horizontal bar, drawn whole", Qt::Horizontal, 500, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bar away from its window's corner, so the band's offset in the window counts.
        const auto draw = [&](QStyle* style) {
            // Each drawing gets a fresh window, so no state passes from one style to the other.
            // setStyle does not take ownership, so the style passed in has to outlive this window,
            // as both do.
            QWidget window;
            window.resize(360, 560);
            QPalette ground = window.palette();
            ground.setColor(QPalette::Window, QColor(236, 236, 236));
            window.setPalette(ground);
            window.setAutoFillBackground(true);
            auto* bar = new QScrollBar(c.orientation, &window);
            bar->setStyle(style);
            bar->setRange(0, 1000);
            bar->setPageStep(120);
            bar->setValue(c.value);
            bar->setGeometry(c.orientation == Qt::Vertical ? QRect(37, 23, 15, 509) : QRect(37, 23, 300, 15));
            // The image is sized in device pixels: at ratio 2 the 360×560 window needs 720×1120.
            // The ratio set on it then makes the rendering fill it.
            QImage image((QSizeF(window.size()) * c.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            window.render(&image);
            return image;
        };
        ScrollBarSpy plain;
        const QImage whole = draw(&plain);
        // The plain style draws the bar in one call, so every further call counted below is due to
        // the banding.
        ASSERT_EQ(plain.heights->size(), 1);
        auto* spy = new ScrollBarSpy;
        const std::shared_ptr<QList<int>> bands = spy->heights;
        BandedStyle banded(spy);
        const QImage inBands = draw(&banded);

        const int rows = int((c.orientation == Qt::Vertical ? 509 : 15) * c.ratio);
        // Rounds up to whole bands of 40 rows: 509 rows give (509 + 39) / 40 = 13, and 1018 rows
        // at ratio 2 give 26. The 15 rows of the horizontal bar are drawn in one go.
        const qsizetype expected = c.banded ? (rows + 39) / 40 : 1;
        EXPECT_EQ(bands->size(), expected);
        // The maximum of an empty list cannot be dereferenced, so the check is passed over when
        // nothing was drawn; the size check above has failed by then.
        if (c.banded && !bands->isEmpty()) {
            EXPECT_LE(*std::max_element(bands->cbegin(), bands->cend()), 40)
                << "a band's image is at most 40 rows, so no fill of it is handed to the thread pool";
        }
        // No tolerance here, unlike the card: the same base style draws both images, so each pixel
        // must be identical.
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += whole.pixel(x, y) != inBands.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // Something of the bar was drawn, inside its place only.
        EXPECT_NE(whole.pixelColor(QPoint(44, 30) * c.ratio), QColor(236, 236, 236));
        // Both bars begin at column 37, so this point lies to the left of either; a band put at
        // the wrong offset could paint it. pixelColor takes image pixels, hence the ratio.
        EXPECT_EQ(inBands.pixelColor(QPoint(20, 100) * c.ratio), QColor(236, 236, 236));
    }
}

TEST_F(LookTest, FlowLayoutWrapsItemsAndCentresThemOnTheirLine)
{
    struct Case {
        int width;
        QList<QPoint> at;
        int height;
    };
    // Items 40×10, 40×20 and 40×10, 6 apart across and 4 down.
    const Case cases[] = {
        {200, {{0, 5}, {46, 0}, {92, 5}}, 20},
        {132, {{0, 5}, {46, 0}, {92, 5}}, 20},
        {131, {{0, 5}, {46, 0}, {0, 24}}, 34},
        {60, {{0, 0}, {0, 14}, {0, 38}}, 48},
    };
    for (const Case& c : cases) {
        QWidget host;
        auto* flow = new FlowLayout(6, 4);
        host.setLayout(flow);
        QList<QWidget*> items;
        for (int h : {10, 20, 10}) {
            auto* w = new QWidget(&host);
            w->setFixedSize(40, h);
            flow->addWidget(w);
            items.append(w);
        }
        // The size hint is that of all items on one line, whatever width is tried.
        EXPECT_EQ(flow->sizeHint(), QSize(132, 20));
        EXPECT_EQ(flow->heightForWidth(c.width), c.height) << c.width;
        // The host is never shown, so the layout is told its rectangle directly.
        flow->setGeometry(QRect(0, 0, c.width, c.height));
        for (qsizetype i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->pos(), c.at[i]) << c.width << " item " << i;
    }
}

TEST_F(LookTest, StatusDotDrawsItsToneInEachScheme)
{
    for (Scheme s : {Scheme::light, Scheme::dark}) {
        useScheme(s);
        StatusDot dot(8, Palette::green());
        dot.setPalette(QGuiApplication::palette());
        QImage img = renderAlone(dot);
        save(img, QStringLiteral("status_dot_%1").arg(nameOf(s)));
        EXPECT_TRUE(near(img.pixelColor(4, 4), Palette::green().in(s), 8)) << img.pixelColor(4, 4).name().toStdString();
        // The corner pixels lie wholly outside a circle of radius 4 centred in the 8×8 box: even
        // the inner corner of pixel (0, 0) is about 4.2 from the centre. They must stay fully
        // transparent.
        EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(img.pixelColor(7, 7).alpha(), 0);

        // Another tone at half opacity: the dot repaints in it.
        dot.setTone(Palette::secondary(), 0.5);
        img = renderAlone(dot);
        EXPECT_NEAR(img.pixelColor(4, 4).alphaF(), 0.5, 0.02);
        // rgb() leaves the opacity out, so this compares the tone alone; the line above has
        // checked the alpha.
        EXPECT_EQ(dot.color().rgb(), Palette::secondary().in(s).rgb());
    }
}

TEST_F(LookTest, DisclosureArrowTurnsAndShowsItsBodyWithoutAPressedGround)
{
    useScheme(Scheme::light);
    QWidget host;
    auto* header = new QLabel(QStringLiteral("Members"));
    auto* body = new QLabel(QStringLiteral("body"));
    QWidget* section = Disclosure::section(QStringLiteral("membersToggle"), header, body, &host);
    auto* toggle = section->findChild<Disclosure*>(QStringLiteral("membersToggle"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->size(), QSize(16, 16));
    // isHidden() tells what the section did to the body. isVisible() would be false in any case,
    // as the host is not shown yet.
    EXPECT_TRUE(body->isHidden());

    // Where the ink of the arrow sits in its box: a right arrow is heavier on its left, a down
    // arrow heavier at its top.
    auto weight = [&](const QImage& img) {
        // The corner pixel serves as the ground, which holds only while no ink reaches it; the
        // corner checks on both images cover that.
        const QColor ground = img.pixelColor(0, 0);
        const QRect box = inkBox(img, ground);
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (img.pixelColor(x, y) != ground) {
                    sx += x;
                    sy += y;
                    ++n;
                }
        // The result is the mean ink position less the middle of the ink's box, so a negative x
        // means heavier on the left and a negative y heavier at the top. Without ink the offsets
        // are 0 and the box is empty.
        const double cx = (box.left() + box.right()) / 2.0, cy = (box.top() + box.bottom()) / 2.0;
        return std::tuple{box, n ? sx / n - cx : 0.0, n ? sy / n - cy : 0.0};
    };
    const QColor window = toggle->palette().color(QPalette::Window);
    const QImage closed = render(*toggle);
    save(closed, QStringLiteral("disclosure_closed"));
    EXPECT_EQ(closed.pixelColor(1, 1), window);
    const auto [closedBox, closedX, closedY] = weight(closed);
    ASSERT_FALSE(closedBox.isEmpty());
    EXPECT_LT(closedX, -0.3);

    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(body->isHidden());
    const QImage open = render(*toggle);
    save(open, QStringLiteral("disclosure_open"));
    // No pressed ground behind the open arrow: the corners stay the window's colour.
    for (QPoint p : {QPoint(1, 1), QPoint(14, 1), QPoint(1, 14), QPoint(14, 14)})
        EXPECT_EQ(open.pixelColor(p), window) << p.x() << "," << p.y();
    const auto [openBox, openX, openY] = weight(open);
    ASSERT_FALSE(openBox.isEmpty());
    EXPECT_LT(openY, -0.3);

    toggle->click();
    EXPECT_TRUE(body->isHidden());
    EXPECT_EQ(toggle->arrowType(), Qt::RightArrow);

    // A click on the header's words opens and closes it too; a button in the header keeps its
    // own click.
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(body->isHidden());
    EXPECT_EQ(toggle->arrowType(), Qt::DownArrow);
    QTest::mouseClick(header, Qt::LeftButton);
    EXPECT_TRUE(body->isHidden());
    // The body is closed at this point, so a right click that toggled the section would show it.
    QTest::mouseClick(header, Qt::RightButton);
    EXPECT_TRUE(body->isHidden());

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    auto* inRow = new QPushButton(QStringLiteral("Copy"), row);
    rowLayout->addWidget(inRow);
    int pressed = 0;
    QObject::connect(inRow, &QPushButton::clicked, [&pressed] { ++pressed; });
    QWidget* withButton = Disclosure::section(QStringLiteral("rowToggle"), row, new QLabel("body"), &host);
    auto* rowToggle = withButton->findChild<Disclosure*>(QStringLiteral("rowToggle"));
    ASSERT_NE(rowToggle, nullptr);
    host.show();
    // Two things are checked after this click: the count shows that the button acted, and the
    // unchecked toggle that the header did not take the same click as its own.
    QTest::mouseClick(inRow, Qt::LeftButton);
    EXPECT_EQ(pressed, 1);
    EXPECT_FALSE(rowToggle->isChecked());
}

// See-through windows cut to the outline they paint where no compositing manager would show
// what lies under their clear corners: the cut follows every size (and, for an arrow, every
// place) and goes when a compositor runs. ShapeX11 looks at the real X screen under openbox,
// which composites nothing: the root's own colour shows at the corners, not black.
#include "gui/shell/window_shape.h"
#include "base/enhance/enhance_model.h"
#include "gui/enhance/enhance_pill.h"
#include "gui/shell/notice_panel.h"
#include "gui/shell/popover.h"
#include "platform/linux/x11/x11_connection.h"
#include "support/shots.h"
#include "support/x11_session.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

struct ShapeCase {
    const char* name;
    std::function<void(QWidget*, std::function<bool()>)> cut;
    QSize first, second;
};

} // namespace

TEST(WindowShape, AWindowIsCutToItsOutlineAtEachSizeUnlessComposited)
{
    const ShapeCase cases[] = {
        {"rounded",
         [](QWidget* w, auto c) { WindowShape::cutToRoundedRect(w, 12, std::move(c)); },
         {200, 80},
         {320, 140}},
        {"capsule", [](QWidget* w, auto c) { WindowShape::cutToCapsule(w, std::move(c)); }, {160, 40}, {220, 60}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool composited = false;
        QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(c.first);
        c.cut(&window, [&composited] { return composited; });
        window.show(); // a hidden window hears of its sizes only when it shows
        for (const QSize size : {c.first, c.second}) {
            SCOPED_TRACE(size.width());
            window.resize(size);
            const QRegion mask = window.mask();
            // The middle and the middles of the edges are in; every corner pixel is out.
            EXPECT_TRUE(mask.contains(QPoint(size.width() / 2, size.height() / 2)));
            EXPECT_TRUE(mask.contains(QPoint(size.width() / 2, 2)));
            EXPECT_TRUE(mask.contains(QPoint(2, size.height() / 2)));
            for (const QPoint corner : {QPoint(0, 0), QPoint(size.width() - 1, 0), QPoint(0, size.height() - 1),
                                        QPoint(size.width() - 1, size.height() - 1)})
                EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
            EXPECT_LE(mask.boundingRect().right(), size.width() - 1);
            EXPECT_GE(mask.boundingRect().right(), size.width() - 3);
        }
        // With a compositor the window keeps its soft, see-through edge.
        composited = true;
        window.resize(c.first);
        EXPECT_TRUE(window.mask().isEmpty());
        // A later cut replaces the earlier one instead of adding a second watch.
        composited = false;
        WindowShape::cutToRoundedRect(&window, 4, [] { return false; });
        window.resize(c.second);
        EXPECT_TRUE(window.mask().contains(QPoint(2, 2)));
        EXPECT_EQ(window.findChildren<WindowShape*>().size(), 1);
    }
}

TEST(WindowShape, ThePopoversArrowIsInTheShapeWhereverItPoints)
{
    QWidget host;
    host.resize(600, 200);
    auto* anchor = new QPushButton("Pick", &host);
    anchor->setGeometry(40, 20, 60, 24);
    host.show();
    Popover pop;
    pop.setContent(new QLabel("Two lines of content\nfor the card"));
    WindowShape::cutToOutline(
        &pop, [](const QWidget& w) { return static_cast<const Popover&>(w).outline(); }, [] { return false; });
    pop.showUnder(anchor);
    // Its tip at the anchor's centre is inside; the top corners beside the arrow are not.
    const int tip = pop.mapFromGlobal(anchor->mapToGlobal(QPoint(anchor->width() / 2, 0))).x();
    const QRegion mask = pop.mask();
    EXPECT_TRUE(mask.contains(QPoint(std::clamp(tip, 16, pop.width() - 16), 3)));
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_FALSE(mask.contains(QPoint(pop.width() - 2, 1)));
    EXPECT_TRUE(mask.contains(QPoint(pop.width() / 2, pop.height() / 2)));
}

namespace {

class ShapeX11 : public x11test::Test {
protected:
    // The root painted a colour of its own, so black at a corner can only be the window's.
    void paintRoot(uint32_t pixel)
    {
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        xcb_change_window_attributes(x->xcb(), x->root(), XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(x->xcb(), 0, x->root(), 0, 0, 0, 0);
        x->flush();
    }
    void TearDown() override
    {
        if (!IsSkipped())
            paintRoot(0);
    }
};

bool nearGreen(const QColor& c)
{
    return std::abs(c.red() - 0x3c) < 30 && std::abs(c.green() - 0x8c) < 30 && std::abs(c.blue() - 0x50) < 30;
}

} // namespace

TEST_F(ShapeX11, TheSeeThroughPanelsShowWhatIsUnderTheirCornersNotBlack)
{
    testshots::rerunAt(2);
    if (IsSkipped())
        return;
    paintRoot(0x3c8c50);
    EnhanceModel model;
    struct Shown {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Shown panels[] = {
        {"notice",
         [] {
             auto n = std::make_unique<gui::NoticePanel>("Copied. Press Ctrl+V to paste.");
             n->present();
             return std::unique_ptr<QWidget>(std::move(n));
         }},
        {"pill",
         [&model] {
             auto p = std::make_unique<EnhancePill>(model);
             p->move(300, 300);
             p->show();
             return std::unique_ptr<QWidget>(std::move(p));
         }},
    };
    for (const Shown& s : panels) {
        SCOPED_TRACE(s.name);
        const std::unique_ptr<QWidget> w = s.make();
        // What the screen shows there, once the panel has painted its middle.
        const auto grab = [&w] {
            const QRect at(w->mapToGlobal(QPoint(0, 0)), w->size());
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, at.x(), at.y(), at.width(), at.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        QImage img;
        ASSERT_TRUE(x11test::waitFor([&] {
            img = grab();
            return !img.isNull() && !nearGreen(img.pixelColor(img.width() / 2, img.height() / 2));
        })) << "exposed "
            << (w->windowHandle() && w->windowHandle()->isExposed());
        x11test::waitFor([] { return false; }, 300); // the window manager done with it
        img = grab();
        if (qEnvironmentVariableIsSet("ZEPHLE_LOOK_SHOTS"))
            img.save(testshots::folder({}) + QStringLiteral("/shape-%1.png").arg(s.name));
        // Each corner pixel is the root's green; the middle is the panel's own.
        const int r = img.width() - 1, b = img.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
            EXPECT_TRUE(nearGreen(img.pixelColor(corner)))
                << corner.x() << "," << corner.y() << " " << qPrintable(img.pixelColor(corner).name());
        EXPECT_FALSE(nearGreen(img.pixelColor(img.width() / 2, img.height() / 2)));
        // Nothing black in the corner squares the rounding leaves clear (the text may be black).
        int black = 0;
        for (const QPoint corner : {QPoint(0, 0), QPoint(r - 3, 0), QPoint(0, b - 3), QPoint(r - 3, b - 3)})
            for (int y = corner.y(); y < corner.y() + 4; ++y)
                for (int x = corner.x(); x < corner.x() + 4; ++x) {
                    const QColor c = img.pixelColor(x, y);
                    black += c.red() < 24 && c.green() < 24 && c.blue() < 24;
                }
        EXPECT_EQ(black, 0);
        // Along the outline, where the panel's edge meets the root, nothing is darker than
        // either: no rim of half-drawn pixels shown against black.
        const QColor inside = img.pixelColor(img.width() / 2, img.height() / 2 + 2);
        const int floor = std::min(qGray(0x3c8c50), qGray(inside.rgb())) - 30;
        const int band = qRound(4 * w->devicePixelRatioF());
        int dark = 0;
        QPoint darkest;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((x < band || y < band || x > r - band || y > b - band) && qGray(img.pixel(x, y)) < floor) {
                    if (!dark)
                        darkest = QPoint(x, y);
                    ++dark;
                }
        EXPECT_EQ(dark, 0) << "first at " << darkest.x() << "," << darkest.y() << " "
                           << qPrintable(img.pixelColor(darkest).name()) << " under " << floor;
    }
}

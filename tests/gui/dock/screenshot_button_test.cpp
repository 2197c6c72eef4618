// The dock's Highlight tile with the hint under it while a permission is missing: the hint is
// as tall as its wrapped text, so no line of it is cut off.
#include "gui/dock/screenshot_button.h"
#include "base/guard/permissions.h"
#include "base/highlight/highlighter.h"
#include "gui/dock/dock_row.h"
#include "support/paste_rig.h"
#include "support/picture_ground.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

struct HintRig {
    PasteRig rig;
    std::unique_ptr<Highlighter> highlighter;
    std::unique_ptr<Permissions> permissions;

    explicit HintRig(const char* scene) : rig(scene)
    {
        Highlighter::Deps d;
        d.desktop = rig.desktop.get();
        d.defaults = rig.defaults.get();
        d.clock = &rig.clock;
        d.scheduler = &rig.scheduler;
        d.log = [](const QString&) {};
        highlighter = std::make_unique<Highlighter>(d);
        Permissions::Deps p;
        p.privacy = &rig.desktop->privacy();
        p.scheduler = &rig.scheduler;
        p.log = [](const QString&) {};
        p.permissionName = [] { return QStringLiteral("Accessibility"); };
        permissions = std::make_unique<Permissions>(p);
    }
};

// Rows of a picture's area holding anything that stands out from its most common colour.
int screenshotHintInkRows(const QImage& picture, const QRect& area)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb g = testpictures::ground(img, area);
    int rows = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (testpictures::standsOut(img.pixel(x, y), g, 60)) {
                ++rows;
                break;
            }
    return rows;
}

} // namespace

TEST(ScreenshotButton, TheWholePermissionHintShows)
{
    for (const char* scene : {R"({"permissions": {"accessibility": true, "screen": false}})",
                              R"({"permissions": {"accessibility": false, "screen": true}})"}) {
        SCOPED_TRACE(scene);
        HintRig r(scene);
        gui::ScreenshotButton tile(*r.highlighter, *r.permissions, r.rig.defaults.get(),
                                   [] { return QStringLiteral("Accessibility"); });
        tile.show();
        QApplication::processEvents();
        QPushButton* hint = tile.hint();
        ASSERT_TRUE(hint->isVisible());
        const QLabel* text = hint->findChild<QLabel*>();
        ASSERT_TRUE(text);
        const int line = text->fontMetrics().height();
        const int needed = text->heightForWidth(hint->width());
        ASSERT_GT(needed, line * 3 / 2) << "the hint wraps: " << text->text().toStdString();
        EXPECT_GE(hint->height(), needed);
        EXPECT_GE(text->height(), needed);
        // What is drawn: the hint's ink runs over more than one line's height.
        const QRect area(hint->mapTo(&tile, QPoint(0, 0)), hint->size());
        EXPECT_GT(screenshotHintInkRows(tile.grab().toImage(), area), line * 3 / 2);
        EXPECT_GE(tile.height(), tile.tile()->geometry().height() + needed);
    }
}

// The hint's first click sends the user to the settings; once they were sent, the next one
// asks for the app to reopen so the permission counts.
TEST(ScreenshotButton, TheHintAsksForThePermissionThenForTheReopen)
{
    HintRig r(R"({"permissions": {"accessibility": false, "screen": true}})");
    gui::ScreenshotButton tile(*r.highlighter, *r.permissions, r.rig.defaults.get(),
                               [] { return QStringLiteral("Accessibility"); });
    int reopens = 0;
    QObject::connect(&tile, &gui::ScreenshotButton::reopenClicked, [&] { ++reopens; });
    tile.show();
    QApplication::processEvents();
    ASSERT_TRUE(tile.hint()->isVisible());
    tile.hint()->click();
    EXPECT_TRUE(r.permissions->sentToSettings());
    EXPECT_EQ(reopens, 0);
    tile.hint()->click();
    EXPECT_EQ(reopens, 1);
}

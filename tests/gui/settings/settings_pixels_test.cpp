// What the settings window draws, pane by pane, light and dark, at device pixel ratios 1 and 2:
// the window's ground is the scheme's, every text stands out from what it is drawn on, the
// selected pane's row is marked in the sidebar, and a look chosen in the Dock pane repaints the
// open dock. Read from the pixels; the pictures are kept to be looked at.
#include "base/look/appearance.h"
#include "gui/settings/ring_preview.h"
#include "gui/shell/field_box.h"
#include "gui/shell/look.h"
#include "gui/usage/segmented_picker.h"
#include "settings_rig.h"
#include "support/picture_ground.h"
#include "support/shots.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "base/look/ring_style.h"

#include <algorithm>
#include <cmath>

namespace {

double luminance(int gray)
{
    const double c = gray / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The median lightness of a part and how far its twelfth most different pixel stands out.
std::pair<int, double> groundAndContrast(const QImage& picture, const QRect& part)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = part.intersected(img.rect());
    std::vector<int> grays;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            grays.push_back(qGray(img.pixel(x, y)));
    if (grays.empty())
        return {0, 1.0};
    std::vector<int> sorted = grays;
    std::nth_element(sorted.begin(), sorted.begin() + qsizetype(sorted.size() / 2), sorted.end());
    const int ground = sorted[sorted.size() / 2];
    std::sort(grays.begin(), grays.end(),
              [ground](int a, int b) { return std::abs(a - ground) > std::abs(b - ground); });
    const int ink = grays[std::min<size_t>(11, grays.size() - 1)];
    const double lg = luminance(ground), li = luminance(ink);
    return {ground, (std::max(lg, li) + 0.05) / (std::min(lg, li) + 0.05)};
}

// The part of `w` that is on screen (a pane scrolled below the window's edge is not).
QRect partOf(const QWidget* w, const QWidget* top, qreal dpr)
{
    const QRect seen = w->visibleRegion().boundingRect();
    const QRect r(w->mapTo(top, seen.topLeft()), seen.size());
    return QRect((QPointF(r.topLeft()) * dpr).toPoint(), (QSizeF(r.size()) * dpr).toSize());
}

} // namespace

namespace {

// Every pane of `panes` in both schemes: the ground is the scheme's, every text stands out and
// the selected row is marked. The pictures are kept under `prefix`.
void everyPane(SettingsRig& rig, const QList<SettingsPane>& panes, const QString& prefix)
{
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-settings-shots");
    const QString suffix = testshots::ratio() > 1 ? "@2x" : "";
    for (Appearance::Mode mode : {Appearance::Mode::light, Appearance::Mode::dark}) {
        Appearance::shared().setMode(mode);
        QTest::qWait(30);
        const bool dark = mode == Appearance::Mode::dark;
        for (SettingsPane pane : panes) {
            gui::SettingsView& view = rig.open(pane);
            rig.settle();
            const QImage shot = view.grab().toImage();
            const qreal dpr = shot.devicePixelRatio();
            EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
            const QString name = prefix + SettingsPanes::id(pane) + (dark ? "-dark" : "-light") + suffix;
            EXPECT_TRUE(shot.save(shots + "/settings-" + name + ".png"));

            const auto [ground, _] = groundAndContrast(shot, shot.rect());
            if (dark)
                EXPECT_LT(ground, 110) << name.toStdString();
            else
                EXPECT_GT(ground, 150) << name.toStdString();
            // Every text of the pane and the sidebar stands out from its ground.
            int texts = 0;
            for (QWidget* w : view.findChildren<QWidget*>()) {
                if (!w->isVisibleTo(&view) || w->visibleRegion().boundingRect().height() < 8
                    || w->visibleRegion().boundingRect().width() < 8)
                    continue;
                QString text;
                if (auto* l = qobject_cast<QLabel*>(w); l && l->isEnabled())
                    text = l->pixmap().isNull() ? l->text() : QString();
                else if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isEnabled())
                    text = b->text();
                if (text.trimmed().isEmpty())
                    continue;
                ++texts;
                const auto [g, contrast] = groundAndContrast(shot, partOf(w, &view, dpr));
                EXPECT_GE(contrast, 2.0) << name.toStdString() << " \"" << text.left(40).toStdString() << "\" on " << g;
            }
            // The full edition's Guide me pane is its switch, off and dimmed, and its introduction.
            const int least = pane == SettingsPane::guide && rig.edition == Flavor::hobbet ? 1 : 4;
            EXPECT_GE(texts, least) << name.toStdString();
            // The selected pane's row is marked: its band differs from the rows around it.
            QListWidget* list = view.sidebar();
            const QListWidgetItem* current = list->currentItem();
            ASSERT_TRUE(current) << name.toStdString();
            const QRect row = list->visualItemRect(current).translated(list->viewport()->mapTo(&view, QPoint(0, 0)));
            const QImage img = shot.convertToFormat(QImage::Format_RGB32);
            const QPoint inRow = (QPointF(row.left() + row.width() - 6, row.center().y()) * dpr).toPoint();
            const QPoint below = (QPointF(row.left() + row.width() - 6, list->viewport()->mapTo(&view, QPoint(0, 0)).y()
                                                                            + list->viewport()->height() - 4)
                                  * dpr)
                                     .toPoint();
            EXPECT_NE(img.pixel(inRow), img.pixel(below)) << name.toStdString() << " selected row unmarked";
        }
    }
    Appearance::shared().setMode(Appearance::Mode::light);
}

} // namespace

TEST(SettingsPixels, EveryPaneInBothSchemesAtBothRatios)
{
    testshots::rerunAt(2);
    {
        SettingsRig rig;
        rig.withVoice();
        rig.withPlace(3, 0);
        rig.withTelegram(R"({"token":"123:abc","owner":42,"owner_name":"Ada","chat":42})");
        rig.dock.defaults->set("labs.chief", true);
        everyPane(rig,
                  {SettingsPane::general, SettingsPane::features, SettingsPane::screenshots, SettingsPane::lenses,
                   SettingsPane::guide, SettingsPane::dock, SettingsPane::voice, SettingsPane::models,
                   SettingsPane::telegram, SettingsPane::tracking, SettingsPane::location, SettingsPane::chief,
                   SettingsPane::support},
                  "");
    }
    // A fresh home: the assistant not set up yet (its short footer), and a build that names no
    // endpoints of the maker (no link rows).
    {
        SettingsRig rig;
        rig.withTelegram(std::nullopt);
        rig.maker = Maker{};
        everyPane(rig, {SettingsPane::telegram, SettingsPane::support}, "fresh-");
    }
    // The public edition's own: Magic, and Guide me with everything below its switch.
    SettingsRig rig(Flavor::mossby);
    everyPane(rig, {SettingsPane::magic, SettingsPane::guide}, "public-");
}

// Where a labelled control stands in its section's box, as parts of the box's width: its left
// edge and its width.
struct Column {
    QString name;
    double left = 0, width = 0;
};

// The controls of the open pane that stand beside a label (pickers, segments, stretched fields),
// each checked in the pixels: its frame is drawn where the widget is, right of its label's ground.
QList<Column> labelledControls(gui::SettingsView& view, const QImage& shot)
{
    const qreal dpr = shot.devicePixelRatio();
    const QImage img = shot.convertToFormat(QImage::Format_RGB32);
    QList<Column> out;
    for (QWidget* w : view.content()->findChildren<QWidget*>()) {
        const bool picker = qobject_cast<QComboBox*>(w) || qobject_cast<SegmentedPicker*>(w);
        if (!picker || !w->isVisibleTo(&view) || w->visibleRegion().isEmpty())
            continue;
        QWidget* box = w->parentWidget();
        while (box && !qobject_cast<FieldBox*>(box))
            box = box->parentWidget();
        if (!box)
            continue;
        const QRect at(w->mapTo(&view, QPoint(0, 0)), w->size());
        const QRect in(box->mapTo(&view, QPoint(0, 0)), box->size());
        out.append({w->objectName(), double(at.left() - in.left()) / in.width(), double(at.width()) / in.width()});
        // In the pixels: from the gap left of the control, the first pixel that stands out is its
        // frame, at the widget's left edge.
        const int y = qRound(at.center().y() * dpr);
        const int from = qRound((at.left() - Look::Space::large + 2) * dpr);
        const QRgb ground = img.pixel(from, y);
        int drawn = -1;
        for (int x = from; x < qRound(at.right() * dpr) && drawn < 0; ++x)
            if (testpictures::standsOut(img.pixel(x, y), ground, 45))
                drawn = x;
        EXPECT_NEAR(drawn, at.left() * dpr, 1.5 * dpr) << w->objectName().toStdString();
    }
    return out;
}

// The pickers of the Models pane stand in the column where the other panes put their pickers and
// segments: one left edge and one width for all, whatever their options' lengths.
TEST(SettingsPixels, ThePickersStandInOneColumnInEveryPane)
{
    testshots::rerunAt(2);
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-settings-shots");
    SettingsRig rig;
    rig.withVoice();
    QList<Column> models, others;
    for (SettingsPane pane : {SettingsPane::models, SettingsPane::general, SettingsPane::dock}) {
        gui::SettingsView& view = rig.open(pane);
        rig.settle();
        const QImage shot = view.grab().toImage();
        EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), testshots::ratio());
        shot.save(shots + "/settings-column-" + SettingsPanes::id(pane) + QString::number(testshots::ratio()) + ".png");
        (pane == SettingsPane::models ? models : others) << labelledControls(view, shot);
    }
    ASSERT_EQ(models.size(), 4);
    ASSERT_GE(others.size(), 4);
    const Column& first = others.first();
    for (const Column& c : models + others) {
        EXPECT_NEAR(c.left, first.left, 0.01) << c.name.toStdString() << " against " << first.name.toStdString();
        EXPECT_NEAR(c.width, first.width, 0.01) << c.name.toStdString() << " against " << first.name.toStdString();
    }
}

// The chosen radio button of Highlight › Send to is marked in the accent colour in both schemes,
// and the others carry none of it.
TEST(SettingsPixels, TheChosenRadioButtonIsMarkedInTheAccentColour)
{
    testshots::rerunAt(2);
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-settings-shots");
    SettingsRig rig;
    for (Appearance::Mode mode : {Appearance::Mode::light, Appearance::Mode::dark}) {
        Appearance::shared().setMode(mode);
        const bool dark = mode == Appearance::Mode::dark;
        gui::SettingsView& view = rig.open(SettingsPane::screenshots);
        rig.settle();
        auto* chosen = view.content()->findChild<QRadioButton*>("setting:Send to:claude");
        auto* other = view.content()->findChild<QRadioButton*>("setting:Send to:front");
        ASSERT_TRUE(chosen && other);
        ASSERT_TRUE(chosen->isChecked());
        view.findChild<QScrollArea*>("settingsDetail")->ensureWidgetVisible(chosen);
        rig.settle();
        const QImage shot = view.grab().toImage();
        const qreal dpr = shot.devicePixelRatio();
        EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
        shot.save(shots + QStringLiteral("/settings-radio-%1@%2x.png").arg(dark ? "dark" : "light").arg(dpr));
        const QImage img = shot.convertToFormat(QImage::Format_RGB32);
        const QColor accent = Palette::blue().in(chosen->palette());
        const auto accentPixels = [&](QRadioButton* r) {
            QStyleOptionButton o;
            o.initFrom(r);
            const QRect mark = r->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &o, r);
            const QRect at(r->mapTo(&view, mark.topLeft()), mark.size());
            const QRect px((QPointF(at.topLeft()) * dpr).toPoint(), (QSizeF(at.size()) * dpr).toSize());
            int n = 0;
            for (int y = px.top(); y <= px.bottom(); ++y)
                for (int x = px.left(); x <= px.right(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    n += std::abs(c.hueF() - accent.hueF()) < 0.04 && c.saturationF() > 0.5 && c.valueF() > 0.5;
                }
            return std::pair{n, px.width() * px.height()};
        };
        const auto [on, area] = accentPixels(chosen);
        EXPECT_GT(on, area / 3) << (dark ? "dark" : "light") << ": " << on << " of " << area;
        EXPECT_EQ(accentPixels(other).first, 0) << (dark ? "dark" : "light");
    }
    Appearance::shared().setMode(Appearance::Mode::light);
}

TEST(SettingsPixels, ADockBackgroundChosenHereRepaintsTheOpenDock)
{
    SettingsRig rig;
    Appearance::shared().setMode(Appearance::Mode::light);
    rig.dock.overlay->setDockOpen(true);
    rig.open(SettingsPane::dock);
    rig.settle();
    QWidget* dock = nullptr;
    QWindow* panel = rig.dock.overlay->panel() ? rig.dock.overlay->panel()->window() : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() && w->windowHandle() == panel)
            dock = w;
    ASSERT_TRUE(dock);
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-settings-shots");
    auto middle = [&](const QString& name) {
        QCoreApplication::processEvents();
        const QImage img = dock->grab().toImage().convertToFormat(QImage::Format_RGB32);
        img.save(shots + "/settings-dock-" + name + ".png");
        return QColor(img.pixel(img.width() / 2, img.height() - 3));
    };
    const QColor before = middle("glass");
    QComboBox* light = rig.setting<QComboBox>("Background, light");
    ASSERT_TRUE(light);
    const int i = light->findData("paper");
    light->setCurrentIndex(i);
    emit light->activated(i);
    rig.settle();
    const QColor paper = middle("paper");
    EXPECT_NE(before, paper) << before.name().toStdString();
    // Warm paper: red above blue.
    EXPECT_GT(paper.red(), paper.blue()) << paper.name().toStdString();
}

TEST(SettingsPixels, TheRingPreviewIsDrawnInTheChosenColourAndShape)
{
    testshots::rerunAt(2);
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-settings-shots");
    const QString suffix = testshots::ratio() > 1 ? "@2x" : "";
    SettingsRig rig(Flavor::mossby, {}, {{"guide.blink", false}});
    struct Case {
        QString color, shape;
        bool dark;
    } cases[] = {{"blue", "box", false}, {"green", "circle", true}, {"pink", "box", true}, {"orange", "circle", false}};
    for (const Case& c : cases) {
        Appearance::shared().setMode(c.dark ? Appearance::Mode::dark : Appearance::Mode::light);
        rig.dock.defaults->set("guide.ringColor", c.color);
        rig.dock.defaults->set("guide.ringShape", c.shape);
        rig.open(SettingsPane::guide);
        rig.settle();
        auto* preview = rig.view->content()->findChild<gui::RingPreview*>();
        ASSERT_TRUE(preview);
        EXPECT_FALSE(preview->blinking());
        const QImage img = preview->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = img.devicePixelRatio();
        EXPECT_DOUBLE_EQ(dpr, testshots::ratio());
        img.save(shots + "/settings-ring-" + c.color + "-" + c.shape + suffix + ".png");
        QColor want;
        for (const RingStyle::Color& rc : RingStyle::colors())
            if (rc.key == c.color)
                want = rc.tone.in(preview->palette());
        const QRectF field = preview->field();
        // The stroke on the ring's left edge, level with the field's middle: the box hugs the
        // field 4 points out, the circle's oval reaches 40 further.
        const double left = field.left() - 4 - (c.shape == "circle" ? 40 : 0);
        const QColor stroke = img.pixelColor((QPointF(left, field.center().y()) * dpr).toPoint());
        EXPECT_LT(std::abs(stroke.hueF() - want.hueF()), 0.04)
            << c.color.toStdString() << " " << stroke.name().toStdString();
        EXPECT_GT(stroke.saturationF(), 0.5) << c.color.toStdString();
        // Over the field the ring's fill is a faint wash: the field's own ground still shows.
        const QColor base = preview->palette().color(QPalette::Base);
        const QColor inside = img.pixelColor((QPointF(field.right() - 10, field.center().y()) * dpr).toPoint());
        EXPECT_LT(std::abs(inside.red() - base.red()) + std::abs(inside.green() - base.green())
                      + std::abs(inside.blue() - base.blue()),
                  60)
            << c.color.toStdString() << " " << inside.name().toStdString();
        // Well away from the ring nothing is coloured.
        const QColor away = img.pixelColor(QPoint(2, 2) * dpr);
        EXPECT_LT(away.saturationF(), 0.1) << c.color.toStdString();
        // The badge carries the number in white on the colour.
        const QRectF frame = preview->ringFrame();
        const double m = c.shape == "circle" ? 44 : 22;
        const QPointF badge = frame.topLeft() + QPointF(m + 2, m + 2);
        const QColor rim = img.pixelColor((QPointF(badge.x() - 10, badge.y()) * dpr).toPoint());
        EXPECT_LT(std::abs(rim.hueF() - want.hueF()), 0.04)
            << c.color.toStdString() << " badge " << rim.name().toStdString();
    }
    Appearance::shared().setMode(Appearance::Mode::light);
}

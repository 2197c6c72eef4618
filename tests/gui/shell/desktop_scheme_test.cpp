// Every window the app opens follows the light or dark scheme, whether the scheme was chosen
// before the windows opened or changed while they were open: each window's ground is the
// scheme's, and every label, button and menu title stands out from what is behind it. Read from
// the pixels the windows draw.
#include "base/look/appearance.h"
#include "base/look/palette.h"
#include "support/app_windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// How light a pixel is, 0–255, and the relative luminance a contrast ratio is taken between.
int grayOf(QRgb px) { return qGray(px); }
double luminanceOf(int gray)
{
    const double c = gray / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The ground of a part of a picture (its median lightness) and how far its ink stands out from
// that ground: the contrast ratio of the ground to its dozenth most different pixel, so a
// few stray pixels do not count and a short text on a wide label still does.
struct SchemeSample {
    int ground = 0;
    double contrast = 1.0;
};

SchemeSample sampleOf(const QImage& picture, const QRect& part)
{
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const QRect r = part.intersected(img.rect());
    std::vector<int> grays;
    grays.reserve(size_t(std::max(0, r.width() * r.height())));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            grays.push_back(grayOf(line[x]));
    }
    if (grays.empty())
        return {};
    std::vector<int> sorted = grays;
    std::nth_element(sorted.begin(), sorted.begin() + qsizetype(sorted.size() / 2), sorted.end());
    const int ground = sorted[sorted.size() / 2];
    std::vector<int> away;
    away.reserve(grays.size());
    for (int g : grays)
        away.push_back(g - ground);
    std::sort(away.begin(), away.end(), [](int x, int y) { return std::abs(x) > std::abs(y); });
    const int ink = ground + away[std::min<size_t>(11, away.size() - 1)];
    const double lg = luminanceOf(ground), li = luminanceOf(ink);
    return {ground, (std::max(lg, li) + 0.05) / (std::min(lg, li) + 0.05)};
}

QString nameOf(const QWidget* w)
{
    QStringList names;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->isWindow()) {
            names.prepend(p->windowTitle().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                     : p->windowTitle());
            break;
        }
        names.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName());
    }
    return names.join(u'/');
}

QString textOf(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text().left(40);
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text().left(40);
    return {};
}

// A ground on the scheme's side: dark grounds are below 110, light ones above 150.
bool groundIn(Palette::Scheme scheme, int ground)
{
    return scheme == Palette::Scheme::dark ? ground < 110 : ground > 150;
}

// Texts below this contrast to their ground cannot be read; the faintest notes the windows
// draw on purpose are near 2.4.
constexpr double readable = 2.0;

// What does not draw in `scheme`: windows and their large panes whose ground is the other
// scheme's, texts that do not stand out from the ground they are drawn on, and menus of the
// menu bars likewise.
QStringList offScheme(Palette::Scheme scheme)
{
    QStringList out;
    const bool dark = scheme == Palette::Scheme::dark;
    auto look = [&](const QString& name, const QImage& shot, const QRect& part, bool ground, bool text) {
        const SchemeSample s = sampleOf(shot, part);
        if (ground && !groundIn(scheme, s.ground))
            out << QStringLiteral("%1: ground %2").arg(name).arg(s.ground);
        if (text && s.contrast < readable)
            out << QStringLiteral("%1: text contrast %2 on ground %3")
                       .arg(name)
                       .arg(s.contrast, 0, 'f', 2)
                       .arg(s.ground);
    };
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || qobject_cast<QMenu*>(window) || window->windowType() == Qt::ToolTip)
            continue;
        const QImage shot = window->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        if (qEnvironmentVariableIsSet("SCHEME_SHOTS"))
            shot.save(QStringLiteral("/tmp/scheme/%1-%2-%3.png")
                          .arg(qEnvironmentVariable("SCHEME_SHOTS"), dark ? "dark" : "light",
                               nameOf(window).replace(u'/', u'_').replace(u':', u'_')));
        auto partOf = [&](QWidget* w) {
            const QRect r = w->visibleRegion().boundingRect();
            const QRect inWindow(w->mapTo(window, r.topLeft()), r.size());
            return QRect((QPointF(inWindow.topLeft()) * ratio).toPoint(), (QSizeF(inWindow.size()) * ratio).toSize())
                .intersected(shot.rect());
        };
        // The floating icon's ground is its picture, and the live status card is a paper note
        // in either scheme; their texts are still read.
        const bool ownGround = window->windowTitle() != QLatin1String("Floating icon")
                               && window->windowTitle() != QLatin1String("Live status");
        look(nameOf(window), shot, shot.rect(), ownGround, false);
        const int area = window->width() * window->height();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(window) || w->visibleRegion().isEmpty())
                continue;
            const QRect part = partOf(w);
            // A picture (an avatar, however large in a small window) is its own ground.
            const auto* label = qobject_cast<QLabel*>(w);
            const bool picture = label && !label->pixmap().isNull();
            const bool pane = ownGround && !picture && w->width() * w->height() * 6 >= area;
            bool text = false;
            if (label)
                text = !label->text().trimmed().isEmpty() && !picture;
            else if (const auto* b = qobject_cast<QAbstractButton*>(w))
                text = !b->text().trimmed().isEmpty() && b->isEnabled();
            else
                text = qobject_cast<QMenuBar*>(w) || qobject_cast<QTabBar*>(w);
            if (text && (part.width() < 4 || part.height() < 4))
                text = false;
            if (pane || text)
                look(nameOf(w) + (text ? QStringLiteral(" \"%1\"").arg(textOf(w)) : QString()), shot, part, pane, text);
        }
        for (QMenuBar* bar : window->findChildren<QMenuBar*>())
            for (QAction* a : bar->actions())
                if (QMenu* menu = a->menu()) {
                    const QImage drawn = menu->grab().toImage();
                    look(nameOf(window) + QStringLiteral(" › ") + a->text(), drawn, drawn.rect(), true, true);
                }
    }
    return out;
}

void useMode(Appearance::Mode mode)
{
    Appearance::shared().setMode(mode);
    // Widgets take the new palette and repaint on the next turns.
    QTest::qWait(50);
}

void expectScheme(Palette::Scheme scheme, const char* when)
{
    const QStringList off = offScheme(scheme);
    EXPECT_TRUE(off.isEmpty()) << when << ": " << off.size() << " places draw in the other scheme:\n"
                               << qPrintable(off.join(u'\n'));
}

} // namespace

TEST(DesktopScheme, WindowsOpenedInTheDarkAreDarkAndTheirTextsReadable)
{
    useMode(Appearance::Mode::dark);
    appwindows::AppWindows app;
    ASSERT_TRUE(app.open());
    expectScheme(Palette::Scheme::dark, "opened in the dark");
}

TEST(DesktopScheme, OpenWindowsFollowTheSchemeBothWays)
{
    useMode(Appearance::Mode::light);
    appwindows::AppWindows app;
    ASSERT_TRUE(app.open());
    expectScheme(Palette::Scheme::light, "opened in the light");
    useMode(Appearance::Mode::dark);
    expectScheme(Palette::Scheme::dark, "turned dark while open");
    useMode(Appearance::Mode::light);
    expectScheme(Palette::Scheme::light, "turned light again");
}

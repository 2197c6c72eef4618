// The chosen segment of a picker is told from the others at a glance, in both schemes and at
// both pixel densities: its ground differs from theirs by more than the style's own shading.
#include "gui/usage/segmented_picker.h"
#include "base/look/palette.h"
#include "support/shots.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The ground of a segment: the colour most of its pixels have, its text and border aside.
QRgb groundOf(const QImage& whole, const QRect& segment)
{
    QHash<QRgb, int> counts;
    const QRect inner = segment.adjusted(3, 3, -3, -3);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[whole.pixel(x, y) | 0xff000000];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    return best;
}

// Relative luminance, 0 to 1, and the contrast ratio of two colours, as for text on a ground.
double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

TEST(SegmentedPickerLook, TheChosenSegmentStandsOutInBothSchemes)
{
    testshots::rerunAt(2);
    const QList<UsagePeriods::Period> periods{
        {QStringLiteral("light"), QStringLiteral("Light")},
        {QStringLiteral("dark"), QStringLiteral("Dark")},
        {QStringLiteral("system"), QStringLiteral("System")},
    };
    const QPalette before = QApplication::palette();
    for (const Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        const char* name = scheme == Palette::Scheme::dark ? "dark" : "light";
        SCOPED_TRACE(name);
        QApplication::setPalette(Palette::qpalette(scheme));
        SegmentedPicker picker(periods, QStringLiteral("dark"));
        picker.resize(300, picker.sizeHint().height());
        picker.show();
        QCoreApplication::processEvents();
        const QImage img = picker.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal r = img.devicePixelRatio();
        EXPECT_NEAR(r, testshots::ratio(), 0.01);
        const auto pixels = [&](const QWidget* w) {
            const QRect g = w->geometry();
            return QRect(qRound(g.x() * r), qRound(g.y() * r), qRound(g.width() * r), qRound(g.height() * r));
        };
        const QRgb chosen = groundOf(img, pixels(picker.segment(QStringLiteral("dark"))));
        for (const char* other : {"light", "system"}) {
            const QRgb ground = groundOf(img, pixels(picker.segment(QString::fromLatin1(other))));
            EXPECT_GE(contrast(chosen, ground), 1.8) << other << ": chosen " << qPrintable(QColor(chosen).name())
                                                     << " against " << qPrintable(QColor(ground).name());
        }
        // And its label stays readable on its own ground: the label's ink, where it is
        // strongest, against that ground.
        const QRect label = pixels(picker.segment(QStringLiteral("dark"))).adjusted(3, 3, -3, -3);
        double ink = 1;
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x)
                ink = std::max(ink, contrast(chosen, img.pixel(x, y)));
        EXPECT_GE(ink, 3.0) << "label on " << qPrintable(QColor(chosen).name());
    }
    QApplication::setPalette(before);
}

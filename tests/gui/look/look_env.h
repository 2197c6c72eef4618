#pragma once
// Shared pieces of the look tests: a scheme applied to the whole application for one test,
// offscreen renders of widgets, and where the pictures go (ZEPHLE_LOOK_SHOTS keeps them).
#include "base/look/palette.h"
#include "support/shots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLayout>
#include <QPalette>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

class LookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr)
            << "widget tests need a QApplication";
        saved_ = QGuiApplication::palette();
    }
    void TearDown() override { QGuiApplication::setPalette(saved_); }

    static void useScheme(Palette::Scheme s) { QGuiApplication::setPalette(Palette::qpalette(s)); }
    static const char* nameOf(Palette::Scheme s) { return s == Palette::Scheme::dark ? "dark" : "light"; }

    // The widget drawn over its window colour, as a window would show it.
    static QImage render(QWidget& w)
    {
        w.ensurePolished();
        if (w.size().isEmpty())
            w.resize(w.sizeHint());
        if (w.layout())
            w.layout()->activate();
        QImage img(w.size(), QImage::Format_ARGB32);
        img.fill(w.palette().color(QPalette::Window));
        w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }
    // The widget alone on a transparent ground.
    static QImage renderAlone(QWidget& w)
    {
        QImage img(w.size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return img;
    }

    QString save(const QImage& img, const QString& name)
    {
        const QString path = testshots::folder(shots_.path()) + u'/' + name + QStringLiteral(".png");
        EXPECT_TRUE(img.save(path)) << path.toStdString();
        return path;
    }

    // How many pixels differ from the image's ground colour.
    static int drawnPixels(const QImage& img, QColor ground)
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != ground)
                    ++n;
        return n;
    }

    static bool near(const QColor& a, const QColor& b, int tolerance = 24)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
               && std::abs(a.blue() - b.blue()) <= tolerance;
    }

private:
    QPalette saved_;
    QTemporaryDir shots_;
};

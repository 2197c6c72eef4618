#pragma once
// Screenshots the window tests save: kept in $ZEPHLE_LOOK_SHOTS when it is set, else in a
// folder of the test's own that goes with it.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

namespace testshots {

inline QString folder(const QString& fallback)
{
    QString f = qEnvironmentVariable("ZEPHLE_LOOK_SHOTS");
    if (f.isEmpty())
        f = fallback;
    QDir().mkpath(f);
    return f;
}

// Shows `w`, lets it lay out, and saves what it draws as <folder>/<name>.png; returns the path.
inline QString save(QWidget& w, const QString& fallback, const QString& name)
{
    const QString path = folder(fallback) + u'/' + name + QStringLiteral(".png");
    w.show();
    QCoreApplication::processEvents();
    const QImage img = w.grab().toImage();
    EXPECT_FALSE(img.isNull());
    EXPECT_TRUE(img.save(path)) << path.toStdString();
    return path;
}

// Screens of another density. A window test that calls rerunAt(2) runs once as it is and once
// more in a child process of this test executable whose screens have twice as many pixels per
// point (QT_SCALE_FACTOR), so it checks what it draws at both ratios. In the child, rerunAt()
// returns at once and the test's checks run there.
inline constexpr char rerunVariable[] = "ZEPHLE_TEST_RATIO";

// The device pixel ratio this process was started for: 1, or what rerunAt() asked of a child.
inline qreal ratio()
{
    const QByteArray r = qgetenv(rerunVariable);
    return r.isEmpty() ? 1.0 : r.toDouble();
}

inline void rerunAt(qreal r)
{
    if (qEnvironmentVariableIsSet(rerunVariable))
        return;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(rerunVariable), QString::number(r));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(r));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(info->test_suite_name(), info->name())});
    const bool ended = child.waitForFinished(240000);
    const QByteArray out = child.readAll();
    EXPECT_TRUE(ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "at a device pixel ratio of " << r << ":\n"
        << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

// The smallest rectangle holding every pixel that differs from `ground` by more than `tolerance`
// in any channel (alpha included); empty when none does.
inline QRect inkBox(const QImage& image, QRgb ground, int tolerance = 40)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            if (std::abs(qRed(c) - qRed(ground)) > tolerance || std::abs(qGreen(c) - qGreen(ground)) > tolerance
                || std::abs(qBlue(c) - qBlue(ground)) > tolerance || std::abs(qAlpha(c) - qAlpha(ground)) > tolerance)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Checks that `label` shows its whole picture inside itself, as drawn on screen: the ink of the
// label's grab is the ink of `reference` (the picture drawn alone at the label's ratio), placed
// where the label's alignment puts a picture of the reference's size, give or take a pixel.
inline void showsWhole(QWidget* label, const QImage& reference, Qt::Alignment alignment)
{
    ASSERT_NE(label, nullptr);
    label->window()->show();
    QCoreApplication::processEvents();
    const qreal dpr = label->devicePixelRatioF();
    EXPECT_DOUBLE_EQ(dpr, ratio()) << "the label is drawn at the ratio under test";
    const QImage grab = label->grab().toImage();
    ASSERT_FALSE(grab.isNull());
    const QRgb ground = grab.pixel(0, 0);
    // The reference on the label's own ground, measured the same way.
    QImage ref(reference.size(), QImage::Format_ARGB32);
    ref.fill(QColor::fromRgba(ground));
    {
        QPainter p(&ref);
        QImage plain = reference;
        plain.setDevicePixelRatio(1);
        p.drawImage(0, 0, plain);
    }
    ref.setDevicePixelRatio(reference.devicePixelRatio());
    const QRect refInk = inkBox(ref, ground);
    ASSERT_FALSE(refInk.isEmpty()) << "the reference picture draws something";
    const QSizeF refPoints = QSizeF(ref.size()) / ref.devicePixelRatio();
    const QSizeF labelPoints = label->size();
    EXPECT_LE(refPoints.width(), labelPoints.width() + 0.01) << "the picture fits its label";
    EXPECT_LE(refPoints.height(), labelPoints.height() + 0.01) << "the picture fits its label";
    // Where the label puts the picture, in the grab's pixels.
    qreal left = 0, top = 0;
    if (alignment & Qt::AlignHCenter)
        left = (labelPoints.width() - refPoints.width()) / 2;
    else if (alignment & Qt::AlignRight)
        left = labelPoints.width() - refPoints.width();
    if (alignment & Qt::AlignVCenter)
        top = (labelPoints.height() - refPoints.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        top = labelPoints.height() - refPoints.height();
    const QRect expected = refInk.translated(qRound(left * dpr), qRound(top * dpr));
    const QRect ink = inkBox(grab, ground);
    EXPECT_NEAR(ink.left(), expected.left(), 1.5)
        << "ink at " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height() << ", expected "
        << expected.x() << "," << expected.y() << " " << expected.width() << "x" << expected.height();
    EXPECT_NEAR(ink.top(), expected.top(), 1.5);
    EXPECT_NEAR(ink.width(), expected.width(), 2.5);
    EXPECT_NEAR(ink.height(), expected.height(), 2.5);
    // Nothing of it is cut off at the label's edges.
    EXPECT_TRUE(QRect(QPoint(0, 0), grab.size()).contains(expected));
}

} // namespace testshots

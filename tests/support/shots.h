#pragma once
// Screenshots the window tests save: kept in $ZEPHLE_LOOK_SHOTS when it is set, else in a
// folder of the test's own that goes with it.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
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

} // namespace testshots

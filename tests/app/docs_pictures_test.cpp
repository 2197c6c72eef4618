// The pictures the docs show are what the app draws today: every picture README.md and docs/
// name is in docs/pictures, and drawing it again with the built app as scripts/pictures does
// (the tour's fixture home, off screen, one pixel per point) gives the same picture, up to the
// anti-aliasing of its edges. A picture left behind by a change of the app fails here: run
// scripts/pictures and commit what it drew.
#include "app/app_process.h"
#include "support/files.h"
#include "support/test_paths.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QString sourceRoot() { return QDir(support::fixture()).absoluteFilePath(QStringLiteral("../..")); }

// The pictures the docs name, by file name without ".png".
QSet<QString> namedInTheDocs()
{
    QStringList docs{sourceRoot() + "/README.md"};
    for (const QString& f : QDir(sourceRoot() + "/docs").entryList({"*.md"}, QDir::Files))
        docs << sourceRoot() + "/docs/" + f;
    static const QRegularExpression named(QStringLiteral("pictures/([a-z0-9-]+)\\.png"));
    QSet<QString> out;
    for (const QString& path : docs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = named.globalMatch(text); it.hasNext();)
            out << it.next().captured(1);
    }
    return out;
}

// The share of pixels that differ by more than anti-aliasing does (a channel off by over 48).
double differing(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 off = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int d
                = std::max({std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                            std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
            if (d > 48)
                ++off;
        }
    }
    return double(off) / std::max<qint64>(1, qint64(x.width()) * x.height());
}

} // namespace

TEST(DocsPictures, EveryPictureTheDocsShowIsCommittedAndIsWhatTheAppDrawsToday)
{
    const QSet<QString> named = namedInTheDocs();
    ASSERT_GE(named.size(), 5) << "the docs were read from " << sourceRoot().toStdString();
    AppSandbox box;
    support::copyTree(support::fixture("/homes/tour"), box.home() + "/.zephle");
    QProcessEnvironment env = box.env();
    env.insert("QT_SCALE_FACTOR", "1");
    const QString drawn = box.dir.filePath("drawn");
    QDir().mkpath(drawn);
    ASSERT_EQ(box.run({"--fleet-shots", drawn}, 120000, env).status, 0);
    for (const QString& name : named) {
        SCOPED_TRACE(name.toStdString());
        const QString committed = sourceRoot() + "/docs/pictures/" + name + ".png";
        ASSERT_TRUE(QFileInfo::exists(committed)) << "the docs show a picture that is not committed";
        const QString fresh = drawn + "/" + name + ".png";
        if (!QFileInfo::exists(fresh)) {
            const AppSandbox::Ended e = box.run({"--render", name, fresh}, 120000, env);
            ASSERT_EQ(e.status, 0) << "the renderer does not draw it: " << e.out.constData() << e.err.constData();
        }
        const QImage was(committed), now(fresh);
        ASSERT_FALSE(now.isNull());
        ASSERT_EQ(was.size(), now.size())
            << "committed " << was.width() << "x" << was.height() << ", drawn " << now.width() << "x" << now.height();
        const double off = differing(was, now);
        std::printf("%s: %.4f of the pixels differ\n", qPrintable(name), off);
        EXPECT_LT(off, 0.01) << "no longer what the app draws: run scripts/pictures";
    }
}

// The real app's two developer flags over the Snippets menu: the menu check and the picture of
// the styled menu, in a throwaway home whose library the start seeds with the built-in snippets.
#include "app/app_process.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

TEST(SnippetsMenuModes, TheMenuCheckPassesAndSaysSo)
{
    AppSandbox box;
    QDir().mkpath(box.home() + "/.local/share"); // where the user's Trash is
    const AppSandbox::Ended e = box.run({"--snippets-menu-check"});
    const QStringList lines = QString::fromUtf8(e.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << e.out.constData() << e.err.constData();
    const QRegularExpression styled(
        R"(^PASS (at launch|rebuilt after the edit|rebuilt after it's gone): (\d+) of \2 styled$)");
    EXPECT_TRUE(styled.match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "PASS a snippet added: the menu rebuilt with it");
    EXPECT_TRUE(styled.match(lines[2]).hasMatch()) << lines[2].toStdString();
    EXPECT_EQ(lines[3], "PASS the check snippet is gone again");
    EXPECT_TRUE(styled.match(lines[4]).hasMatch()) << lines[4].toStdString();
    EXPECT_EQ(lines[5], "PASS the menu is the snippets and Edit snippets… only: [\"Edit snippets…\"]");
    EXPECT_EQ(lines[6], "all passed");
    EXPECT_EQ(e.status, 0);
    EXPECT_FALSE(QFileInfo::exists(box.home() + "/.zephle/lenses/zzcheck.md")) << "the check snippet went";
    EXPECT_TRUE(QFileInfo::exists(box.home() + "/.local/share/Trash/files/zzcheck.md")) << "into the Trash";
}

// An edition without snippets has no Snippets menu: the check fails and the picture is not made,
// and both say so in their status.
TEST(SnippetsMenuModes, WithoutASnippetsMenuBothFail)
{
    AppSandbox box;
    QDir().mkpath(box.home() + "/.local/share");
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_FLAVOR", "lumora");
    const AppSandbox::Ended check = box.run({"--snippets-menu-check"}, 30000, env);
    EXPECT_TRUE(check.out.startsWith("FAIL at launch: 0 of 0 styled\n")) << check.out.constData();
    EXPECT_TRUE(check.out.endsWith(" failed\n")) << check.out.constData();
    EXPECT_EQ(check.status, 1);

    const QString out = box.dir.filePath("menu.png");
    const AppSandbox::Ended render = box.run({"--menu-render", out}, 30000, env);
    EXPECT_EQ(render.out, "no Snippets menu\n");
    EXPECT_EQ(render.status, 1);
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(SnippetsMenuModes, TheMenuPictureHasTwoPanels)
{
    AppSandbox box;
    const QString out = box.dir.filePath("menu.png");
    const AppSandbox::Ended e = box.run({"--menu-render", out});
    ASSERT_EQ(e.status, 0) << e.out.constData() << e.err.constData();
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    // The seeded "My lenses" holds eight snippets ("Fun" starts switched off), and "Edit snippets…".
    EXPECT_EQ(image.height(), 9 * 22 + 12 + 40);
    const int w = (image.width() - 60) / 2;
    EXPECT_EQ(QColor(image.pixel(3, 3)), QColor(140, 140, 140));
    EXPECT_EQ(QColor(image.pixel(24, image.height() - 24)), QColor(245, 245, 245));
    EXPECT_EQ(QColor(image.pixel(w + 44, image.height() - 24)), QColor(43, 43, 43));
}

} // namespace

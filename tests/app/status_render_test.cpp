// The real app's live status render mode on fixture transcripts: its one line, the card's PNG,
// and the exit status when the picture cannot be written.
#include "app/app_process.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(StatusRenderMode, LinesAndPictures)
{
    const struct {
        const char* transcript; // under the fixtures; empty: a file that does not exist
        QByteArray line;
    } cases[] = {
        {"/transcripts/status/tasks.jsonl", "task list: 4 rows, 2 done; ask: Add a dark mode to the settings page\n"},
        {"/transcripts/status/steps.jsonl",
         "steps this turn: 12 rows, 10 done; ask: The login page breaks on Safari\n"},
        {"", "steps this turn: 0 rows, 0 done; ask: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transcript);
        AppSandbox box;
        const QString transcript = *c.transcript ? support::fixture(c.transcript) : box.dir.filePath("missing.jsonl");
        const QString out = box.dir.filePath("card.png");
        const AppSandbox::Ended e = box.run({"--render-status", transcript, out});
        EXPECT_EQ(e.out, c.line) << e.err.constData();
        EXPECT_EQ(e.status, 0);
        const QImage card(out);
        ASSERT_FALSE(card.isNull());
        EXPECT_EQ(card.width(), 300);
        EXPECT_EQ(QColor(card.pixel(2, 2)), QColor(255, 245, 158)) << "the paper";
    }
}

TEST(StatusRenderMode, APictureThatCannotBeWrittenFails)
{
    AppSandbox box;
    const QString out = box.dir.filePath("no/folder/card.png");
    const AppSandbox::Ended e = box.run({"--render-status", support::fixture("/transcripts/status/steps.jsonl"), out});
    EXPECT_EQ(e.out, "steps this turn: 12 rows, 10 done; ask: The login page breaks on Safari\n");
    EXPECT_TRUE(e.err.contains("could not write " + out.toUtf8())) << e.err.constData();
    EXPECT_EQ(e.status, 1);
    EXPECT_FALSE(QFileInfo::exists(out));
}

} // namespace

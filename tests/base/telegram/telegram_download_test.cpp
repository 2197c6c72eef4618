// Files the bot fetches from Telegram stop at Telegram's own 20 MB: a photo of 19,999,999 bytes
// is kept, one byte more is refused before it is written anywhere.
#include "base/telegram/inbox_bench.h"
#include "support/files.h"

#include <QDir>
#include <QJsonArray>
#include <QUrl>
#include <gtest/gtest.h>

TEST(TelegramDownload, APhotoOfTwentyMegabytesIsRefusedAndOneByteLessIsKept)
{
    InboxBench bench(R"({"token":"4242:SECRET-token","owner":5,"chat":5})");
    ASSERT_TRUE(bench.waitForHeldPoll());
    // The limit itself is still allowed: fileLimit is kept and fileLimit + 1 is refused. The kept
    // case must run first, because the refused one counts the files in the photos directory and
    // expects to find the earlier photo there.
    const QList<std::pair<qint64, bool>> cases{{BotApi::fileLimit, true}, {BotApi::fileLimit + 1, false}};
    for (const auto& [size, kept] : cases) {
        SCOPED_TRACE(size);
        const QString path = QStringLiteral("photos/p%1.jpg").arg(size);
        bench.service.script("getFile",
                             QJsonDocument(QJsonObject{{"ok", true}, {"result", QJsonObject{{"file_path", path}}}})
                                 .toJson(QJsonDocument::Compact));
        QByteArray bytes(size, 'j');
        // A first byte unlike the rest lets the check for "Jj" show that the saved file starts
        // where the served bytes do.
        bytes[0] = 'J';
        bench.service.serveFile(path, {200, bytes});
        // Both cases share one bench, so the queue is compared with its size just before this
        // delivery.
        const qsizetype before = bench.inbox->queue().size();
        bench.deliver(InboxBench::privateMessage(5, {{"photo", QJsonArray{QJsonObject{{"file_id", path}}}}}));
        if (kept) {
            ASSERT_EQ(bench.inbox->queue().size(), before + 1);
            const QString file = QUrl(*bench.inbox->queue().last().image).toLocalFile();
            EXPECT_EQ(QFileInfo(file).size(), size);
            EXPECT_EQ(support::readAll(file).left(2), "Jj");
        } else {
            EXPECT_EQ(bench.inbox->queue().size(), before);
            EXPECT_EQ(bench.sentTo(5).last(), "I couldn't download that photo.");
            EXPECT_EQ(QDir(bench.photos).entryList(QDir::Files).size(), 1) << "only the photo kept before";
        }
    }
}

// The real app and its bundle's built-in snippets: a start offers them to the data home once,
// and the two snippet self-checks run on a scratch library, leaving the user's alone.
#include "app/app_process.h"

#include <gtest/gtest.h>

namespace {

// Checks the built-in snippets twice over: as files a normal start leaves in the data home, and as
// text the self-check flags print. The two constants are the listings of the untouched library,
// shared by the expected output before a change and after the restore.
const QByteArray mine = "My lenses [candid concise explain formal friendly learn plain technical]";
const QByteArray fun = "Fun (off) [cat chill romance]";

TEST(SnippetStart, AStartOffersTheBuiltInSnippetsOnce)
{
    AppSandbox box;
    auto app = box.start({});
    // The log line is the signal that the seeding ran; the files are read only after it.
    ASSERT_TRUE(box.waitForLog("snippets: added the defaults ")) << box.log().constData();
    const QString root = box.home() + "/.zephle/lenses";
    EXPECT_TRUE(box.log().contains("snippets: added the defaults candid, concise, explain, formal, friendly, learn, "
                                   "plain, technical, cat, chill, romance\n"))
        << box.log().constData();
    QFile plain(root + "/plain.md");
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    EXPECT_TRUE(plain.readAll().startsWith("# plain\n\n> "));
    EXPECT_TRUE(QFileInfo::exists(root + "/Fun/cat.md"));
    QFile offered(root + "/.defaults");
    ASSERT_TRUE(offered.open(QIODevice::ReadOnly));
    // The log names one group after the other, while this list is sorted across both, so cat comes
    // second here and ninth there.
    EXPECT_EQ(offered.readAll(),
              "candid\ncat\nchill\nconcise\nexplain\nformal\nfriendly\nlearn\nplain\nromance\ntechnical\n");
}

TEST(SnippetStart, TheSelfChecksPrintWhatTheySawOnAScratchLibrary)
{
    struct Case {
        const char* flag;
        QByteArray out;
    };
    // In the first case formal stays gone at the next launch, restore reports only the edited
    // plain as changed, and the last listing equals the first.
    const Case cases[] = {
        {"--snippets-check", "first load: " + mine + "  " + fun + "\n"
                                 + "formal deleted, plain edited, next launch: "
                                   "My lenses [candid concise explain friendly learn plain technical]  "
                                 + fun + "\nrestore: changed [\"plain\"]\n" + "after restore: " + mine + "  " + fun
                                 + "\n"},
        {"--lens-check", "zzspace → \"\xf0\x9f\x8f\x9e\xef\xb8\x8f 1 \"\n"
                         "zzlines → \"first line\\n  indented second\\n\\nafter a blank \"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        // A new home for each flag, so a library found at the end can only come from that run.
        AppSandbox box;
        const AppSandbox::Ended e = box.run({c.flag});
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.out, c.out);
        EXPECT_TRUE(e.err.contains("snippets: on a scratch library in ")) << e.err.constData();
        EXPECT_FALSE(QFileInfo::exists(box.home() + "/.zephle/lenses")) << "the user's library is not touched";
    }
}

} // namespace

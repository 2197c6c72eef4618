// The change count as the platform keeps it, on the in-memory pasteboard every backend uses.
#include "platform/pasteboard.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(MemoryPasteboard, CountsClearsWritesAndOutsideCopies)
{
    MemoryPasteboard pb;
    EXPECT_EQ(pb.changeCount(), 0);
    // A clear, then a picture in two types: one change, one item with both.
    EXPECT_EQ(pb.clearContents(), 1);
    pb.setData("png", PasteboardType::png);
    pb.setData("tiff", PasteboardType::tiff);
    EXPECT_EQ(pb.changeCount(), 1);
    ASSERT_EQ(pb.items().size(), 1);
    EXPECT_EQ(pb.types(), (QStringList{PasteboardType::png, PasteboardType::tiff}));
    // Another application copies: one change, its item alone.
    pb.replaceFromOutside({PasteboardItem{{PasteboardType::string, "theirs"}}});
    EXPECT_EQ(pb.changeCount(), 2);
    EXPECT_EQ(pb.string(), "theirs");
    EXPECT_FALSE(pb.data(PasteboardType::png));
    // Writes without our own clear each count and replace what was there.
    pb.setString("one");
    pb.setString("two");
    EXPECT_EQ(pb.changeCount(), 4);
    EXPECT_EQ(pb.string(), "two");
    EXPECT_EQ(pb.items().size(), 1);
    pb.writeItems({PasteboardItem{{PasteboardType::fileURL, "file:///a"}},
                   PasteboardItem{{PasteboardType::fileURL, "file:///b"}}});
    EXPECT_EQ(pb.changeCount(), 5);
    EXPECT_EQ(pb.items().size(), 2);
}

TEST(Pasteboards, NamedOnesAreTheirOwn)
{
    Pasteboards all(std::make_shared<MemoryPasteboard>());
    all.named("a").setString("x");
    EXPECT_EQ(&all.named("a"), &all.named("a"));
    EXPECT_EQ(all.named("a").string(), "x");
    EXPECT_FALSE(all.named("b").string());
    EXPECT_FALSE(all.general().string());
    EXPECT_EQ(PasteboardType::fromMime(PasteboardType::toMime(PasteboardType::png)), PasteboardType::png);
    EXPECT_EQ(PasteboardType::toMime(PasteboardType::fileURL), "text/uri-list");
}

// What KWin's script reports is read strictly: well-formed windows come front to back as KWin
// stacks them, anything malformed is left out, and a report that is not a list of windows is
// dropped whole; reports from any connection but KWin's are refused. Levels map KWin's layers.
#include "platform/linux/kwin/kwin_frames.h"
#include "platform/linux/kwin/kwin_window_list.h"
#include "platform/windows.h"

#include <gtest/gtest.h>

namespace {

using platform::lnx::KwinFrames;
using platform::lnx::KwinWindow;

QStringList idsOf(const QList<KwinWindow>& windows)
{
    QStringList ids;
    for (const KwinWindow& w : windows)
        ids << w.id;
    return ids;
}

TEST(KwinFramesReport, WellFormedWindowsComeFrontToBackAndTheRestIsLeftOut)
{
    const QByteArray report = R"([
        {"id":"{a}","pid":10,"xid":0,"cls":"mousepad","caption":"notes","frame":[10,20,300,200],
         "surface":[10,50,300,170],"stacking":1,"layer":2,"active":false},
        {"id":"{b}","pid":11,"xid":4194311,"cls":"xterm","caption":"term","frame":[0,0,100,100],
         "surface":[0,0,100,100],"stacking":2,"layer":2,"active":true},
        {"id":"{c}","pid":12,"frame":[0,0,10,10],"surface":[0,0,10,10],"stacking":0,"layer":3},
        {"id":"{bad1}","pid":13,"frame":[0,0,10],"surface":[0,0,10,10]},
        {"id":"{bad2}","pid":14,"frame":[0,0,-5,10],"surface":[0,0,10,10]},
        {"id":"{bad3}","pid":15,"frame":["0",0,10,10],"surface":[0,0,10,10]},
        {"id":"{bad4}","pid":16,"frame":[1e300,0,10,10],"surface":[0,0,10,10]},
        {"id":"{odd}","pid":-4,"xid":-1,"frame":[0,0,10,10],"surface":[0,0,10,10],"stacking":-1,"layer":99},
        7, "text", null
    ])";
    const std::optional<QList<KwinWindow>> windows = KwinFrames::parse(report);
    ASSERT_TRUE(windows);
    // The highest layer first, then the later in the stacking.
    EXPECT_EQ(idsOf(*windows), (QStringList{"{odd}", "{c}", "{b}", "{a}"}));
    const KwinWindow& mousepad = windows->at(3);
    EXPECT_EQ(mousepad.pid, 10);
    EXPECT_EQ(mousepad.xid, 0u);
    EXPECT_EQ(mousepad.resourceClass, QStringLiteral("mousepad"));
    EXPECT_EQ(mousepad.caption, QStringLiteral("notes"));
    EXPECT_EQ(mousepad.frame, (platform::AxRect{10, 20, 300, 200}));
    EXPECT_EQ(mousepad.surface, (platform::AxRect{10, 50, 300, 170}));
    EXPECT_FALSE(mousepad.active);
    EXPECT_EQ(windows->at(2).xid, 4194311u);
    EXPECT_TRUE(windows->at(2).active);
    EXPECT_EQ(windows->at(0).pid, 0) << "no process of a negative id";
    EXPECT_EQ(windows->at(0).xid, 0u);
    EXPECT_EQ(windows->at(0).layer, 64);
}

// A stacking past the range of a whole number keeps its place at the end of the order it names.
TEST(KwinFramesReport, AStackingPastTheRangeOfAWholeNumberStaysInItsPlace)
{
    const QByteArray report = R"([
        {"id":"{low}","frame":[0,0,10,10],"surface":[0,0,10,10],"stacking":-1e300,"layer":2},
        {"id":"{top}","frame":[0,0,10,10],"surface":[0,0,10,10],"stacking":1e300,"layer":2},
        {"id":"{mid}","frame":[0,0,10,10],"surface":[0,0,10,10],"stacking":5,"layer":2}
    ])";
    const std::optional<QList<KwinWindow>> windows = KwinFrames::parse(report);
    ASSERT_TRUE(windows);
    EXPECT_EQ(idsOf(*windows), (QStringList{"{top}", "{mid}", "{low}"}));
}

TEST(KwinFramesReport, AReportThatIsNoListOfWindowsIsDropped)
{
    QByteArray many = "[";
    for (int i = 0; i < 1001; ++i)
        many += R"({"frame":[0,0,1,1],"surface":[0,0,1,1]},)";
    many.chop(1);
    many += "]";
    for (const QByteArray& bad : {QByteArray("{}"), QByteArray("[1,2"), QByteArray(""), QByteArray("\"x\""), many})
        EXPECT_FALSE(KwinFrames::parse(bad)) << bad.left(40).constData();
    EXPECT_TRUE(KwinFrames::parse("[]"));
}

TEST(KwinFramesReport, KwinsLayersAreOurLevels)
{
    struct Case {
        int layer;
        int level;
    };
    using namespace platform::WindowLevel;
    for (const Case& c :
         {Case{0, normal}, Case{1, normal}, Case{2, normal}, Case{3, status}, Case{4, floating}, Case{5, status},
          Case{6, normal}, Case{7, status}, Case{8, screenSaver}, Case{11, screenSaver}})
        EXPECT_EQ(platform::lnx::KwinWindowList::levelOf(c.layer), c.level) << c.layer;
}

} // namespace

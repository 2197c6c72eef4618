// The persona: how its name is read and changed, who a rename tells, the looks and the picture
// drawn from them.
#include "base/shell/marlo.h"
#include "base/foundation/clock.h"
#include "base/shell/avatar_shape.h"
#include "base/shell/marlo_avatar.h"
#include "platform/defaults.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Counts what a rename tells it. The test sets token to choose whether there is a bot whose name
// should follow.
struct FakeTelegram : Marlo::TelegramHook {
    bool token = false;
    int toolsChanges = 0, renames = 0;
    void toolsChanged() override { ++toolsChanges; }
    bool hasToken() const override { return token; }
    void renamed() override { ++renames; }
};
struct FakeCalls : Marlo::CallHook {
    int toolsChanges = 0;
    void toolsChanged() override { ++toolsChanges; }
};
// Closing clears live as well as counting, so a test can see both that the close was asked for and
// the state it leaves.
struct FakeVoice : Marlo::VoiceHook {
    bool live = false;
    int closes = 0;
    bool hasLiveSession() const override { return live; }
    void closeLiveSession() override
    {
        ++closes;
        live = false;
    }
};

// Fractions are cut off, and the point must lie inside the image for pixelColor.
QColor at(const QImage& img, double x, double y) { return img.pixelColor(int(x), int(y)); }

// Lets red, green and blue differ by up to 7 each, so small rounding in drawing or in the PNG does
// not count as another colour.
bool nearColor(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 8 && std::abs(a.green() - b.green()) < 8 && std::abs(a.blue() - b.blue()) < 8;
}

} // namespace

TEST(Marlo, TheNameAsEveryReaderSeesIt)
{
    const QString forty = QString("abcdefghij").repeated(4);
    struct Case {
        QString stored;
        QString name;
    };
    // A run of breaks or control characters becomes one blank, so "\r\n" does not leave two, and
    // an escape character goes while the text after it stays. The cut is at 32 visible characters:
    // 31 letters, a blank and "b" are cut after the blank, and the second trim leaves 31. The
    // joined emoji is five UTF-16 units but counts as one, so 33 of them keep 32, or 160 units.
    const Case cases[] = {
        {"  Ada\t", "Ada"},
        {" \t ", "Marlo"},
        {"", "Marlo"},
        // Line breaks and control characters never reach a prompt, a menu title or the bot.
        {"Ada\n", "Ada"},
        {"Ada\r\nLovelace", "Ada Lovelace"},
        {"Ada\u2028Byron", "Ada Byron"},
        {QString("Ju") + QChar(0x1b) + "[31mno", "Ju [31mno"},
        {QString("Ju") + QChar(0) + "no", "Ju no"},
        {"\n\n", "Marlo"},
        {forty, forty.left(32)},
        // Cut where a person would count 32 characters, then trimmed again.
        {QString(31, 'a') + " b", QString(31, 'a')},
        {QString("\U0001F469\u200D\U0001F4BB").repeated(33), QString("\U0001F469\u200D\U0001F4BB").repeated(32)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Marlo::nameFrom(c.stored), c.name) << c.stored.toStdString();

    QTemporaryDir dir;
    platform::Defaults d("t", dir.path() + "/d.json");
    EXPECT_EQ(Marlo::name(d), "Marlo");
    d.set("marlo.name", QString(" Juno "));
    EXPECT_EQ(Marlo::name(d), "Juno");
    // A stored value that is not text counts as no name; it is not turned into "3".
    d.set("marlo.name", qint64(3));
    EXPECT_EQ(Marlo::name(d), "Marlo");
}

TEST(Marlo, RenameStoresACleanNameAndTellsTheConversations)
{
    QTemporaryDir dir;
    platform::Defaults d("t", dir.path() + "/d.json");
    d.set("marlo.name", QString("Ada"));
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler(clock);
    FakeTelegram telegram;
    FakeCalls calls;
    FakeVoice voice;
    const Marlo::Hooks hooks{&telegram, &calls, &voice};
    struct Case {
        QString typed;
        QString name; // afterwards
        bool changed;
    };
    const QString forty = QString("abcdefghij").repeated(4);
    // The rows run in order over one store, each starting from the name the row before it left.
    // The 41-character row is unchanged only because the 40-character row has just stored the same
    // first 32. A blank entry keeps "Ada" and does not bring back the default.
    const Case cases[] = {
        {"   ", "Ada", false},      // blank
        {"Ada", "Ada", false},      // unchanged
        {" \tAda\n", "Ada", false}, // unchanged once trimmed of line breaks too
        {"ada", "ada", true},       // the comparison minds the case
        {"\n Nova \n", "Nova", true},
        {"Nova\nPrime", "Nova Prime", true},  // stored as it is read
        {forty, forty.left(32), true},        // the first 32 characters
        {forty + "x", forty.left(32), false}, // the same name once cut
        {QString("\U0001F469\u200D\U0001F4BB").repeated(33), QString("\U0001F469\u200D\U0001F4BB").repeated(32), true},
    };
    double now = 1000;
    for (const Case& c : cases) {
        const int before = telegram.toolsChanges;
        // Nothing is stored under this key until the first real change, the "ada" row; until then
        // an invalid QVariant stands for it, before and after the call.
        const QVariant stamp = d.object("marlo.updated").value_or(QVariant());
        // The time goes up with every row, so a stamp written for an unchanged name would differ
        // from the one kept above.
        Marlo::rename(c.typed, d, ++now, hooks, scheduler);
        EXPECT_EQ(Marlo::name(d), c.name) << c.typed.toStdString();
        // Reads the store directly, without the cleaning that Marlo::name applies, so the name
        // must have been cleaned before it was stored.
        EXPECT_EQ(d.object("marlo.name").value_or(QVariant()).toString(), c.name) << c.typed.toStdString();
        EXPECT_EQ(telegram.toolsChanges - before, c.changed ? 1 : 0) << c.typed.toStdString();
        if (c.changed) {
            EXPECT_EQ(d.object("marlo.updated").value_or(QVariant()).toDouble(), now);
        } else {
            EXPECT_EQ(d.object("marlo.updated").value_or(QVariant()), stamp);
        }
    }
    // Both hooks hear of the same changes, five in this table.
    EXPECT_EQ(calls.toolsChanges, telegram.toolsChanges);
    // Runs whatever the renames put off, so a call to the bot that was merely delayed would show
    // up in the count below.
    scheduler.runDue();
    EXPECT_EQ(telegram.renames, 0) << "no bot token: nothing goes to the Bot API";
    EXPECT_EQ(voice.closes, 0) << "no live voice session to close";
}

TEST(Marlo, TheBotsNameFollowsOnALaterTurnAndTheVoiceSessionCloses)
{
    QTemporaryDir dir;
    platform::Defaults d("t", dir.path() + "/d.json");
    foundation::ManualClock clock;
    // Holds deferred work until runDue is called, which lets the test look at the state between
    // the rename and the bot's update.
    foundation::ManualScheduler scheduler(clock);
    FakeTelegram telegram;
    telegram.token = true;
    FakeVoice voice;
    voice.live = true;
    // The call hook is null here and is skipped. The voice session is closed within this call,
    // while the bot's new name waits for the scheduler.
    Marlo::rename("Juno", d, 1, {&telegram, nullptr, &voice}, scheduler);
    EXPECT_EQ(telegram.toolsChanges, 1);
    EXPECT_EQ(telegram.renames, 0) << "the rename does not wait for the Bot API";
    EXPECT_EQ(voice.closes, 1);
    EXPECT_FALSE(voice.live);
    scheduler.runDue();
    EXPECT_EQ(telegram.renames, 1);
    // Nothing installed is no failure either.
    Marlo::rename("Nova", d, 2, {}, scheduler);
    EXPECT_EQ(Marlo::name(d), "Nova");
}

TEST(Marlo, LooksAndTheClampOfTheStoredIndex)
{
    ASSERT_EQ(Marlo::looks().size(), 4);
    const QStringList symbols{"sparkles", "leaf.fill", "star.fill", "moon.stars.fill"};
    const QStringList colours{"indigo", "green", "pink", "purple"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Marlo::looks()[i].symbol, symbols[i]);
        EXPECT_EQ(Marlo::looks()[i].colorName, colours[i]);
    }
    QTemporaryDir dir;
    platform::Defaults d("t", dir.path() + "/d.json");
    EXPECT_EQ(Marlo::lookIndex(d), 0);
    // 7 is above the last look and reads as 3, -2 is below the first and reads as 0; values from 0
    // to 3 pass unchanged.
    const std::pair<qint64, int> stored[] = {{7, 3}, {-2, 0}, {2, 2}, {3, 3}};
    for (auto [value, index] : stored) {
        d.set("marlo.look", value);
        EXPECT_EQ(Marlo::lookIndex(d), index) << value;
        EXPECT_EQ(d.object("marlo.look")->toLongLong(), value) << "the stored value is never corrected";
    }
}

TEST(AvatarShape, TheStarsVerticesOnTheDesignGridAndScaledByTheWidth)
{
    const QPainterPath full = AvatarShape{2}.path(QRectF(0, 0, 512, 512));
    ASSERT_EQ(full.elementCount(), 11); // ten vertices and the closing line
    EXPECT_TRUE(full.elementAt(0).isMoveTo());
    EXPECT_NEAR(full.elementAt(0).x, 256, 1e-9);
    EXPECT_NEAR(full.elementAt(0).y, 95, 1e-9);
    // The vertices go clockwise from the top in steps of 36 degrees, so number 4 lies at 144
    // degrees. With the centre at (256, 270) and the top point at y 95 the outer radius is 175: x
    // is 256 + 175 * sin 144 = 358.86 and y is 270 - 175 * cos 144 = 411.58.
    EXPECT_NEAR(full.elementAt(4).x, 358.86, 0.005);
    EXPECT_NEAR(full.elementAt(4).y, 411.58, 0.005);

    // Only the width sets the scale.
    const QPainterPath half = AvatarShape{2}.path(QRectF(100, 50, 256, 400));
    ASSERT_EQ(half.elementCount(), full.elementCount());
    // A width of 256 halves the 512 grid, and the rectangle's corner is added: the top point (256,
    // 95) lands at (228, 97.5). The height of 400 would give another factor if it were used.
    for (int i = 0; i < full.elementCount(); ++i) {
        EXPECT_NEAR(half.elementAt(i).x, 100 + full.elementAt(i).x / 2, 1e-9) << i;
        EXPECT_NEAR(half.elementAt(i).y, 50 + full.elementAt(i).y / 2, 1e-9) << i;
    }
}

TEST(MarloAvatar, EachLookIsItsColourEdgeToEdgeWithItsWhiteEmblem)
{
    struct Case {
        int look;
        QList<QPointF> white;  // inside the emblem
        QList<QPointF> ground; // the look's colour
    };
    // Points are in pixels of the 512 by 512 picture. For the star, y 110 lies just under its top
    // point at 95 and y 80 just above it, while y 470 is below its two lower points, which end
    // near 412.
    const Case cases[] = {
        // Three sparkles: the centres of the big and the two small ones.
        {0, {{225, 290}, {370, 160}, {370, 380}}, {{4, 4}, {508, 508}, {80, 80}, {300, 60}}},
        // The leaf, its vein in the background colour.
        {1, {{220, 230}, {290, 290}}, {{4, 4}, {100, 100}, {255, 259}, {450, 450}}},
        // The star around (256, 270), above its top point the ground.
        {2, {{256, 270}, {256, 110}}, {{256, 80}, {4, 508}, {256, 470}}},
        // The crescent, open to the upper right, and the small sparkle in the bite.
        {3, {{130, 250}, {250, 370}, {390, 150}}, {{300, 220}, {4, 4}, {480, 480}}},
        // A stored index out of range draws as its clamp.
        {7, {{130, 250}}, {{300, 220}}},
        {-2, {{225, 290}}, {{80, 80}}},
    };
    for (const Case& c : cases) {
        const QImage img = Marlo::avatarImage(c.look);
        ASSERT_EQ(img.size(), QSize(512, 512)) << c.look;
        // avatarImage takes the index as stored, but the list of looks has only four entries, so
        // the test clamps 7 and -2 itself before indexing.
        const QColor ground = Marlo::looks()[std::clamp(c.look, 0, 3)].color;
        for (const QPointF& p : c.white)
            EXPECT_EQ(at(img, p.x(), p.y()), QColor(Qt::white)) << "look " << c.look << " at " << p.x() << "," << p.y();
        for (const QPointF& p : c.ground)
            EXPECT_TRUE(nearColor(at(img, p.x(), p.y()), ground))
                << "look " << c.look << " at " << p.x() << "," << p.y();
    }
    // The four pictures differ from each other.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(Marlo::avatarImage(a), Marlo::avatarImage(b)) << a << " " << b;
}

TEST(MarloAvatar, WrittenAsA512PixelPngReplacingTheEarlierOne)
{
    QTemporaryDir dir;
    // The folders home and marlo do not exist yet, so writing the picture has to make them.
    const QString file = dir.filePath("home/marlo/avatar.png");
    ASSERT_TRUE(Marlo::writeAvatar(file, 1));
    QImage read(file, "PNG");
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(512, 512));
    // The corner shows the ground colour in the four looks, so this one pixel tells which look was
    // written.
    EXPECT_TRUE(nearColor(read.pixelColor(4, 4), Marlo::looks()[1].color));

    ASSERT_TRUE(Marlo::writeAvatar(file, 2));
    read.load(file, "PNG");
    EXPECT_TRUE(nearColor(read.pixelColor(4, 4), Marlo::looks()[2].color));

    // A folder where the file should be: nothing written, no crash.
    const QString blocked = dir.filePath("blocked/marlo/avatar.png");
    // Makes a folder at the path of the picture itself, not just its parents.
    ASSERT_TRUE(QDir().mkpath(blocked));
    EXPECT_FALSE(Marlo::writeAvatar(blocked, 0));
}

// The Mac's location for the engine's tools, over the simulated provider with the feature
// gate opened for the test: when a fix is asked for, what location.json holds and how it is
// written, the labels, and the authorisation's way from "not allowed" to a fix.
#include "base/shell/location.h"
#include "base/foundation/clock.h"
#include "platform/defaults.h"
#include "platform/privacy.h"
#include "platform/sim/sim_desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The name and country do not show up in the place the tests expect: the sublocality, locality and
// administrative area make "Mitte, Berlin, Berlin".
QJsonObject berlin()
{
    return {{"name", "Rosenthaler Str. 40"},
            {"subLocality", "Mitte"},
            {"locality", "Berlin"},
            {"administrativeArea", "Berlin"},
            {"country", "Germany"}};
}

// Holds what a Location needs around it: a simulated desktop built from a scene, a clock,
// preferences and a log. There are two clocks: this one tells Location the time, while the
// simulation has its own, moved by settle(). A test makes the rig first and may put several
// Locations on it to act out a restart.
struct LocationRig {
    QTemporaryDir dir;
    std::shared_ptr<platform::sim::SimDesktop> sim;
    std::shared_ptr<platform::Desktop> desktop;
    // In milliseconds. The file's "at" is in seconds, so this start shows up there as
    // 1'800'000'000.
    foundation::ManualClock clock{1'800'000'000'000};
    platform::Defaults defaults{"location-test", dir.filePath("d.json")};
    QStringList log;
    bool feature = true; // the test gate: the feature is withheld from every edition

    // status is the location permission the scene starts with. Without a fix the scene has no
    // "fix" entry, and the provider answers a request with a failure.
    explicit LocationRig(int status, std::optional<QJsonArray> fix = QJsonArray{52.5297, 13.4014, 65.9},
                         QJsonObject place = berlin())
    {
        QJsonObject location;
        if (fix)
            location.insert("fix", *fix);
        location.insert("place", place);
        const QJsonObject scene{
            {"scene", 1}, {"permissions", QJsonObject{{"location", status}}}, {"location", location}};
        QString reason;
        sim = platform::sim::SimDesktop::fromScene(scene, dir.path(), &reason,
                                                   std::make_shared<platform::sim::ManualClock>());
        EXPECT_TRUE(sim) << reason.toStdString();
        desktop = sim->desktop();
    }

    // The pointers and lambdas refer to this rig, so it has to outlive the Location made from
    // them.
    Location::Deps deps()
    {
        Location::Deps d;
        d.geo = &desktop->geo();
        d.privacy = &desktop->privacy();
        d.defaults = &defaults;
        d.clock = &clock;
        d.file = dir.filePath("home/location.json");
        // Reads the member at each call, so a test can switch the feature while a Location is
        // alive.
        d.featureOn = [this] { return feature; };
        d.appName = [] { return QStringLiteral("Zephle"); };
        d.log = [this](const QString& line) { log << line; };
        return d;
    }
    // Lets the provider answer what was asked.
    void settle()
    {
        // Advancing by 0 lets waiting answers through without moving time. Several rounds leave
        // room for an answer that leads to another question.
        for (int i = 0; i < 4; ++i)
            sim->advance(0);
    }
    // Counts whole log lines, so it works for the default accuracy of 65.9 m alone. A rig with
    // another accuracy has to look at the log itself.
    int fixes() const { return int(log.count("location: fix, 65 m")); }
    // A missing or unreadable file gives an empty object, in which a lookup falls back to its
    // default.
    QJsonObject file() const
    {
        QFile f(dir.filePath("home/location.json"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

} // namespace

TEST(Location, FirstLaunchSharesNothing)
{
    // Permission is already granted here, so what holds the fix back is the sharing switch, off by
    // default.
    LocationRig r(3);
    Location loc(r.deps());
    r.settle();
    EXPECT_FALSE(loc.share());
    EXPECT_EQ(r.fixes(), 0);
    EXPECT_FALSE(QFileInfo::exists(loc.file()));
    EXPECT_EQ(loc.label(), "Allowed");
}

TEST(Location, ARefreshAsksAgainOnlyAfterSixHundredSecondsOrWhenTheFileIsGone)
{
    LocationRig r(3);
    Location loc(r.deps());
    loc.setShare(true); // forced
    r.settle();
    ASSERT_EQ(r.fixes(), 1);
    EXPECT_EQ(loc.place(), "Mitte, Berlin, Berlin");
    EXPECT_EQ(loc.label(), "Mitte, Berlin, Berlin");

    // The advances add up from the first fix: 599 s, then 600 s, then 601 s. Just the last is more
    // than 600 s old, and the fix it brings starts the count anew.
    r.clock.advance(599'000);
    loc.refresh(false);
    r.settle();
    EXPECT_EQ(r.fixes(), 1) << "599 s";
    r.clock.advance(1'000);
    loc.refresh(false);
    r.settle();
    EXPECT_EQ(r.fixes(), 1) << "exactly 600 s is still recent";
    r.clock.advance(1'000);
    loc.refresh(false);
    r.settle();
    EXPECT_EQ(r.fixes(), 2) << "601 s";

    // A recent fix, but the file deleted by hand.
    r.clock.advance(10'000);
    // 10 s after the last fix age gives no reason to ask, so the missing file must be the reason.
    QFile::remove(loc.file());
    loc.refresh(false);
    r.settle();
    EXPECT_EQ(r.fixes(), 3);
    // A forced refresh always asks.
    loc.refresh(true);
    r.settle();
    EXPECT_EQ(r.fixes(), 4);
}

TEST(Location, TheFileIsOneCompactPrivateObjectWrittenWhole)
{
    // Under this umask a newly created file would normally be 0644, so the 0600 expected below has
    // to be set on purpose. The mask belongs to the whole process and is put back after the write.
    const mode_t old = umask(022);
    LocationRig r(3);
    // An earlier file that anyone may read is replaced by a private one.
    QDir().mkpath(r.dir.filePath("home"));
    {
        QFile earlier(r.dir.filePath("home/location.json"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        // Broken JSON, cut off in the middle: the new contents must replace it, not be added to
        // it.
        earlier.write("{\"lat\":1");
    }
    ASSERT_EQ(chmod(QFile::encodeName(r.dir.filePath("home/location.json")).constData(), 0644), 0);
    Location loc(r.deps());
    loc.setShare(true);
    r.settle();
    umask(old);

    QFile f(loc.file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Compact: no blanks but those inside the place's own text.
    EXPECT_FALSE(QByteArray(bytes).replace("Mitte, Berlin, Berlin", "").contains(' ')) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains('\n'));
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    // keys() returns them sorted, so this checks which keys there are and not their order in the
    // file.
    EXPECT_EQ(o.keys(), (QStringList{"accuracy_m", "at", "lat", "lon", "place"}));
    EXPECT_DOUBLE_EQ(o.value("lat").toDouble(), 52.5297);
    EXPECT_DOUBLE_EQ(o.value("lon").toDouble(), 13.4014);
    EXPECT_EQ(o.value("accuracy_m").toVariant().typeId(), QMetaType::LongLong) << "an integer";
    EXPECT_EQ(o.value("accuracy_m").toInteger(), 65) << "65.9 m truncated";
    // The clock has not moved, so this is its start divided by 1000.
    EXPECT_EQ(o.value("at").toInteger(), 1'800'000'000);
    EXPECT_EQ(o.value("place").toString(), "Mitte, Berlin, Berlin");
    EXPECT_EQ(r.log.last(), "location: fix, 65 m");

    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(loc.file()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing left beside it from the write.
    EXPECT_EQ(QDir(r.dir.filePath("home")).entryList(QDir::Files | QDir::Hidden), QStringList{"location.json"});
}

TEST(Location, TheFilesNumbersStayNumbersWhateverThePlatformReports)
{
    // JSON has no infinity or NaN. The -1 given to toInteger() would come back for a value that is
    // not a whole number, so 0 proves that a real number was written.
    const QJsonObject odd = QJsonDocument::fromJson(Location::fileBytes(-33.9, 151.2, qInf(), "", 17)).object();
    EXPECT_EQ(odd.value("accuracy_m").toInteger(-1), 0);
    EXPECT_EQ(odd.value("place").toString(), "");
    const QJsonObject nan = QJsonDocument::fromJson(Location::fileBytes(0, 0, qQNaN(), "x", 1)).object();
    EXPECT_TRUE(nan.value("accuracy_m").isDouble());
    EXPECT_EQ(nan.value("accuracy_m").toInteger(-1), 0);
}

TEST(Location, ThePlaceNameFromAPlacemark)
{
    using platform::Placemark;
    // QString tells null from empty, and the place name depends on it: a null part is skipped, an
    // empty one is joined.
    const QString none;                       // not given
    const QString empty = QStringLiteral(""); // given, but empty
    // Guards the table below: if this text were null, the Tasmania row would test the wrong case.
    ASSERT_FALSE(empty.isNull());
    struct Case {
        std::optional<Placemark> placemark;
        QString place;
    };
    const Case cases[] = {
        {Placemark{"Rosenthaler Str. 40", "Berlin", "Berlin", "Germany", "Mitte"}, "Mitte, Berlin, Berlin"},
        {Placemark{"Town Hall", "Lyon", none, none, none}, "Lyon"},
        {Placemark{"Lonely Island", none, none, none, none}, "Lonely Island"},
        {Placemark{"Somewhere", none, "Tasmania", none, empty}, ", Tasmania"}, // an empty text given is kept
        {Placemark{none, none, none, none, none}, ""},
        {std::nullopt, ""},
    };
    // The fifth field comes first, then the second and third, joined by ", ". The name is used
    // when all three are null, and the country is not used. In the Tasmania row the empty fifth
    // field is joined with "Tasmania", which gives ", Tasmania".
    for (const Case& c : cases)
        EXPECT_EQ(Location::placeName(c.placemark), c.place)
            << (c.placemark ? c.placemark->name.toStdString() : std::string("none"));
}

TEST(Location, NoPlacemarkStillWritesTheFixWithAnEmptyPlace)
{
    LocationRig r(3, QJsonArray{1.5, 2.5, 10}, QJsonObject{});
    Location loc(r.deps());
    loc.setShare(true);
    r.settle();
    // The default "missing" would show if the key were left out. It has to be there with an empty
    // text.
    EXPECT_EQ(r.file().value("place").toString("missing"), "");
    EXPECT_EQ(r.log.last(), "location: fix, 10 m");
}

TEST(Location, LabelsOfEveryStatus)
{
    struct Case {
        int status;
        QString place, label;
    };
    // The place replaces the label for the two allowed statuses, 3 and 4, if it is not empty. An
    // unknown status such as 9 reads as not allowed yet, even with a place at hand.
    const Case cases[] = {
        {0, "", "Not allowed yet"},
        {1, "", "Restricted on this Mac"},
        {2, "", "Denied. Turn on Zephle in System Settings \u2192 Privacy & Security \u2192 Location Services"},
        {3, "", "Allowed"},
        {3, "Lyon", "Lyon"},
        {4, "", "Allowed"}, // when in use is what the request asks for, and enough
        {4, "Lyon", "Lyon"},
        {9, "Lyon", "Not allowed yet"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Location::labelFor(c.status, c.place, "Zephle"), c.label) << c.status;
        EXPECT_EQ(Location::allowedFor(c.status), c.status == 3 || c.status == 4) << c.status;
    }
}

TEST(Location, TurningSharingOffDeletesTheFileAndEmptiesThePlace)
{
    LocationRig r(3);
    Location loc(r.deps());
    loc.setShare(true);
    r.settle();
    ASSERT_TRUE(QFileInfo::exists(loc.file()));
    loc.setShare(false);
    // No settle() in between: the file must be gone when setShare() returns.
    EXPECT_FALSE(QFileInfo::exists(loc.file()));
    EXPECT_EQ(loc.place(), "");
    EXPECT_EQ(loc.label(), "Allowed");
    EXPECT_EQ(loc.status(), 3);
    ASSERT_TRUE(r.defaults.object(Location::shareKey));
    // Off is stored as a real bool, not by removing the key.
    EXPECT_EQ(r.defaults.object(Location::shareKey)->typeId(), QMetaType::Bool);
    EXPECT_FALSE(r.defaults.object(Location::shareKey)->toBool());
    // Off means off: no more fixes.
    loc.refresh(true);
    r.settle();
    EXPECT_EQ(r.fixes(), 1);

    // The switch is remembered: a new start with it on asks at once.
    loc.setShare(true);
    r.settle();
    // Uses the same preferences as the first, as a restart would. Its constructor alone must ask:
    // one fix from the start, one from switching on again, one from here make 3.
    Location next(r.deps());
    r.settle();
    EXPECT_EQ(r.fixes(), 3);
}

TEST(Location, WhenInUseIsEnoughFromTheRequestToTheFirstFix)
{
    LocationRig r(0);
    Location loc(r.deps());
    loc.setShare(true);
    r.settle();
    EXPECT_EQ(r.fixes(), 0) << "not allowed yet: nothing is asked";
    EXPECT_EQ(loc.label(), "Not allowed yet");

    // Nothing calls refresh() after this, so the change of status has to start the fix by itself.
    loc.request(); // the platform's prompt, answered "while using the app"
    r.settle();
    EXPECT_EQ(loc.status(), 4);
    ASSERT_GE(r.log.size(), 2);
    // The change of permission is logged before the fix that follows from it.
    EXPECT_EQ(r.log[0], "location: Allowed");
    EXPECT_EQ(r.fixes(), 1);
    EXPECT_EQ(loc.label(), "Mitte, Berlin, Berlin");
}

TEST(Location, DeniedLeadsToSystemSettingsInstead)
{
    LocationRig r(2);
    Location loc(r.deps());
    loc.setShare(true);
    // With the permission denied, the request opens the settings pane instead of a prompt, and the
    // status stays 2.
    loc.request();
    r.settle();
    EXPECT_EQ(r.sim->privacy().openedPanes(),
              QStringList{platform::Privacy::paneURL(platform::PrivacyPane::locationServices)});
    EXPECT_EQ(loc.status(), 2);
    EXPECT_EQ(r.fixes(), 0);
}

TEST(Location, WithTheFeatureOffFixesAreDroppedUnwritten)
{
    LocationRig r(3);
    // Sharing is on and permission granted in what follows, so the feature switch is the one thing
    // in the way.
    r.feature = false;
    Location loc(r.deps());
    loc.setShare(true);
    r.settle();
    EXPECT_EQ(r.fixes(), 0);
    EXPECT_FALSE(QFileInfo::exists(loc.file()));
    EXPECT_EQ(loc.place(), "");
    // A file left from before stays: only turning sharing off deletes it.
    r.feature = true;
    // Sharing is still on from above, so opening the gate and refreshing is enough to get the
    // first file.
    loc.refresh(true);
    r.settle();
    r.feature = false;
    loc.refresh(true);
    r.settle();
    EXPECT_TRUE(QFileInfo::exists(loc.file()));
    // Still the one fix from while the feature was on: the forced refresh after it added none.
    EXPECT_EQ(r.fixes(), 1);
}

TEST(Location, AFailedFixIsLoggedOnly)
{
    LocationRig r(3, std::nullopt);
    Location loc(r.deps());
    loc.setShare(true);
    r.settle();
    // The whole log is compared: one line for the failure, with nothing before or after it.
    EXPECT_EQ(r.log, QStringList{"location: No fix"});
    EXPECT_FALSE(QFileInfo::exists(loc.file()));
}

// The history of asks over a fixture data home: saved asks listed with the older enhance runs,
// newest first, the clear marker, the one folder per ask with its pictures, and the records
// written whole.
#include "enhance_history_home.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/time.h>
#include <unistd.h>

using EnhanceHistory::Item;
using enhancetest::HistoryHome;
using enhancetest::QuietModel;
using enhancetest::stampAt;
using support::colourPng;

namespace {

// Flattens the items into strings so that one comparison checks ids, origin, titles and order
// together. An item read from a run folder gets " run" after its id, as in "20260103-080000 run
// Run ask with pictures"; a saved ask goes straight from id to title.
QStringList itemLines(const QList<Item>& items)
{
    QStringList out;
    for (const Item& i : items)
        out << i.id + (i.fromRun ? " run" : "") + " " + i.title;
    return out;
}

} // namespace

TEST(EnhanceHistory, ListsSavedAsksThenOlderRunsNewestFirst)
{
    // Built without an argument the home comes filled with the fixture's asks and runs; with false
    // it starts without any, as the empty home at the end shows.
    HistoryHome h;
    const QList<Item> items = EnhanceHistory::recent(h.deps(), 20);
    // The broken record is left out but still bounds the runs; the run of its second and the
    // runs after it are the history's own time; the cleared run and the runs without an ask
    // are not listed; a folder that is no stamp is no ask.
    EXPECT_EQ(itemLines(items),
              (QStringList{"20260105-090000 Newest saved ask", "20260104-100000-02 Titled by its result",
                           "20260103-080000 run Run ask with pictures", "20251231-235959 run Oldest listed run ask"}));
    // An assertion rather than an expectation, because the lines below index the list up to
    // position 3.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].at, stampAt("20260105-090000")) << "the time is the folder's";
    EXPECT_EQ(items[1].at, stampAt("20260104-100000")) << "a stamp followed by more is read by its first 15 characters";
    EXPECT_EQ(items[3].at, stampAt("20251231-235959"));

    // A smaller limit cuts the same order from its old end, so the two newest stay; a limit of
    // zero gives an empty list, not an unlimited one.
    EXPECT_EQ(itemLines(EnhanceHistory::recent(h.deps(), 2)),
              (QStringList{"20260105-090000 Newest saved ask", "20260104-100000-02 Titled by its result"}));
    EXPECT_TRUE(EnhanceHistory::recent(h.deps(), 0).isEmpty());
    HistoryHome empty(false);
    EXPECT_TRUE(EnhanceHistory::recent(empty.deps(), 20).isEmpty());
}

TEST(EnhanceHistory, AtMostTheLimitNewestFirst)
{
    HistoryHome h(false);
    QuietModel q;
    for (int i = 0; i < 25; ++i) {
        // Without an entry the next save opens a new folder. If the entry stayed, all 25 saves
        // would rewrite the same ask and the list would hold a single item.
        q.model.setEntry(std::nullopt);
        q.model.setDraft(QStringLiteral("ask %1").arg(i));
        EnhanceHistory::save(h.deps(), q.model, false);
        // A full minute apart, so no two asks share a stamp and the order rests on the times
        // alone.
        h.clock.advance(60'000);
    }
    const QList<Item> items = EnhanceHistory::recent(h.deps(), 20);
    ASSERT_EQ(items.size(), 20);
    // The asks are numbered 0 to 24, so the newest 20 run from 24 down to 5.
    EXPECT_EQ(items.first().title, "ask 24");
    EXPECT_EQ(items.last().title, "ask 5");
    for (qsizetype i = 1; i < items.size(); ++i)
        EXPECT_GT(items[i - 1].at, items[i].at);
}

TEST(EnhanceHistory, ReadsTheAskAndNotesOfARun)
{
    HistoryHome h;
    // The result is optional: a value means the run's input could be read, even if it held no ask,
    // and no value means there was nothing to read.
    const auto ask = EnhanceHistory::run(h.deps(), "20260103-080000");
    ASSERT_TRUE(ask.has_value());
    EXPECT_EQ(ask->ask, "Run ask with pictures") << "trimmed";
    // Notes keep their places: the empty second note stays as an empty string, so the third is
    // still the third, and a colon inside a note's text does not cut it.
    EXPECT_EQ(ask->notes, (QStringList{"first note", "", "third: with a colon"}));
    EXPECT_EQ(EnhanceHistory::run(h.deps(), "20260101-070000"), (EnhanceHistory::RunAsk{}))
        << "no ask block: an empty ask";
    EXPECT_FALSE(EnhanceHistory::run(h.deps(), "20260101-080000")) << "no input.md";
    // A run's name must be a single folder name. Names that climb up, hold a slash or are empty
    // are refused, since joined to a path they would lead somewhere other than one run's folder.
    for (const char* bad : {"..", "../../enhance", "", "a/b"})
        EXPECT_FALSE(EnhanceHistory::run(h.deps(), bad)) << bad;
}

TEST(EnhanceHistory, OneAskKeepsOneFolderWithTheWindowsPictures)
{
    HistoryHome h(false);
    QuietModel q;
    EnhanceModel& m = q.model;

    // Nothing to save: no folder, no entry.
    EnhanceHistory::save(h.deps(), m, false);
    EXPECT_TRUE(h.folders().isEmpty());
    EXPECT_FALSE(m.entry());

    // An ask of only blanks with a picture is saved.
    m.setDraft("  ");
    // Three different sizes and colours give three different byte strings, so a picture stored
    // under the wrong number would show in the comparison below.
    m.attach(colourPng(3, 3, Qt::red));
    m.attach(colourPng(4, 4, Qt::green));
    m.attach(colourPng(5, 5, Qt::blue));
    m.setShotNote(1, "second");
    EnhanceHistory::save(h.deps(), m, false);
    ASSERT_TRUE(m.entry());
    const QString name = *m.entry();
    // The folder is named after the clock's second at the first save.
    EXPECT_EQ(name, "20260106-101500");
    EXPECT_EQ(QDir(h.folder(name)).entryList(QDir::Files, QDir::Name),
              (QStringList{"entry.json", "picture-1.png", "picture-2.png", "picture-3.png"}));
    // File numbers start at 1 and the model's list at 0, so picture-2 holds shots()[1].
    EXPECT_EQ(support::readAll(h.folder(name) + "/picture-2.png"), m.shots()[1].png);

    // Sent once, it stays sent; down to one picture, only picture-1 remains.
    h.clock.advance(5000);
    // The last argument marks the ask as sent. The later save passes false, and the record must
    // still read true.
    EnhanceHistory::save(h.deps(), m, true);
    // The third picture moves to the front of the list. It has to be written again as picture-1,
    // and the files of the two dropped pictures have to go.
    m.setShots({m.shots()[2]});
    m.setDraft("the real ask");
    m.setResult("a prompt");
    h.clock.advance(5000);
    EnhanceHistory::save(h.deps(), m, false);
    // The clock has moved ten seconds since the first save, yet the folder keeps its first stamp,
    // because the model's entry and not the time decides where an ask is saved.
    EXPECT_EQ(h.folders(), QStringList{name});
    EXPECT_EQ(QDir(h.folder(name)).entryList(QDir::Files, QDir::Name), (QStringList{"entry.json", "picture-1.png"}));
    EXPECT_EQ(support::readAll(h.folder(name) + "/picture-1.png"), m.shots()[0].png);
    const auto e = h.entry(name);
    ASSERT_TRUE(e);
    // The record's time is that of the last save, while the folder's name keeps the first. There
    // is one note per picture, so the remaining picture without a note gives one empty string.
    EXPECT_EQ(*e, (EnhanceHistory::Entry{"the real ask", {""}, "a prompt", h.clock.now(), true}));

    // The file is one object of exactly the five keys, `stampAt` in seconds since 2001.
    const QJsonObject o = QJsonDocument::fromJson(support::readAll(h.folder(name) + "/entry.json")).object();
    // QJsonObject returns its keys sorted, so this list is in alphabetical order whatever order
    // the file has.
    EXPECT_EQ(o.keys(), (QStringList{"ask", "at", "notes", "result", "sent"}));
    // The clock counts milliseconds since 1970; dividing by 1000 and taking off 978307200, the
    // Unix time of 1 January 2001 UTC, gives the stored number.
    EXPECT_DOUBLE_EQ(o.value("at").toDouble(), h.clock.nowMs() / 1000.0 - 978307200.0);
}

TEST(EnhanceHistory, EntriesAndPicturesAreReplacedWholeNeverWrittenThrough)
{
    HistoryHome h(false);
    QuietModel q;
    q.model.setDraft("ask");
    q.model.attach(colourPng(3, 3, Qt::red));
    EnhanceHistory::save(h.deps(), q.model, false);
    const QString dir = h.folder(*q.model.entry());
    // Another name for the same files: a write through them would change these too.
    ASSERT_EQ(::link(QFile::encodeName(dir + "/entry.json").constData(),
                     QFile::encodeName(h.dir.path() + "/entry-link").constData()),
              0);
    ASSERT_EQ(::link(QFile::encodeName(dir + "/picture-1.png").constData(),
                     QFile::encodeName(h.dir.path() + "/picture-link").constData()),
              0);
    // Read before the second save, as the links must still give these bytes after it.
    const QByteArray entryBefore = support::readAll(dir + "/entry.json");
    const QByteArray pictureBefore = support::readAll(dir + "/picture-1.png");

    q.model.setDraft("changed ask");
    // A new id and other bytes, so the second save has a different picture to place under the same
    // file name.
    q.model.setShots({EnhanceShot{QUuid::createUuid(), colourPng(6, 6, Qt::blue), QString()}});
    EnhanceHistory::save(h.deps(), q.model, false);
    EXPECT_EQ(h.entry(*q.model.entry())->ask, "changed ask");
    EXPECT_EQ(support::readAll(h.dir.path() + "/entry-link"), entryBefore);
    EXPECT_EQ(support::readAll(h.dir.path() + "/picture-link"), pictureBefore);
    // Masks the group and other read bits out of the permissions; either one being set makes the
    // result nonzero.
    EXPECT_EQ(QFileInfo(dir + "/entry.json").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
        << "the user's asks are private";
}

TEST(EnhanceHistory, TwoAsksOfOneSecondGetTwoFolders)
{
    HistoryHome h(false);
    QuietModel q;
    EnhanceModel& m = q.model;
    m.setDraft("first ask");
    EnhanceHistory::save(h.deps(), m, false);
    const QString first = *m.entry();
    // Sent: the window empties and the next ask starts without a folder, in the same second.
    EnhanceHistory::save(h.deps(), m, true);
    // This lets go of the first folder. With the entry kept, the second ask would be saved over
    // the first.
    m.setEntry(std::nullopt);
    m.setDraft("second ask");
    // Less than a second, so the stamp comes out the same and a suffix has to tell the folders
    // apart.
    h.clock.advance(400);
    EnhanceHistory::save(h.deps(), m, false);
    ASSERT_TRUE(m.entry());
    EXPECT_EQ(*m.entry(), first + "-02");
    EXPECT_EQ(h.entry(first)->ask, "first ask");
    EXPECT_TRUE(h.entry(first)->sent) << "the sent ask is left as it was";
    EXPECT_FALSE(h.entry(*m.entry())->sent) << "and the new one is not taken for sent";

    // A second model of the same second gets a third folder.
    QuietModel other;
    // This model knows nothing of the first two asks, so the free number -03 has to come from the
    // folders on disk.
    other.model.setDraft("third ask");
    EnhanceHistory::save(h.deps(), other.model, false);
    EXPECT_EQ(other.model.entry(), first + "-03");
    // All three share one time, so the suffix settles the order, the higher number first.
    EXPECT_EQ(itemLines(EnhanceHistory::recent(h.deps(), 20)),
              (QStringList{first + "-03 third ask", first + "-02 second ask", first + " first ask"}));
}

TEST(EnhanceHistory, ClearingHidesEverythingListedUpToNow)
{
    HistoryHome h;
    QuietModel q;
    q.model.setDraft("kept in the window");
    // The clock is set back so that the ask's folder carries a stamp older than the clearing that
    // follows.
    h.clock.set(stampAt("20251231-220000").toMSecsSinceEpoch());
    EnhanceHistory::save(h.deps(), q.model, false);
    const QString name = *q.model.entry();

    h.clock.set(stampAt("20260106-120000").toMSecsSinceEpoch());
    // Clearing does two things: the folder of saved asks goes to the trash as a whole, and a
    // marker file keeps the clock's stamp, which hides the older runs without touching their
    // folders.
    EnhanceHistory::clear(h.deps());
    EXPECT_EQ(h.trashed, QStringList{h.home + "/enhance/history"});
    EXPECT_EQ(support::readAll(h.home + "/enhance/cleared.txt"), "20260106-120000\n");
    EXPECT_EQ(h.logs, QStringList{"enhance: recent asks cleared"});
    EXPECT_TRUE(EnhanceHistory::recent(h.deps(), 20).isEmpty()) << "every run in the fixture is older";

    // A run after the clearing is listed; the window's ask comes back under its first stamp.
    agenttest::write(h.home + "/agents/enhance/runs/20260106-130000/input.md", "<ask>\nA later run\n</ask>");
    EXPECT_EQ(itemLines(EnhanceHistory::recent(h.deps(), 20)), QStringList{"20260106-130000 run A later run"});
    // The model still holds the name of its trashed folder, so the save makes that folder again
    // instead of taking a new stamp.
    EnhanceHistory::save(h.deps(), q.model, false);
    EXPECT_EQ(h.folders(), QStringList{name});
    // The marker does not hide this ask although its stamp is days older than the clearing. The
    // run of 20260106 drops out, because runs are listed only from before the time the saved asks
    // cover.
    EXPECT_EQ(itemLines(EnhanceHistory::recent(h.deps(), 20)), QStringList{name + " kept in the window"})
        << "the run is newer than the saved ask, so the history covers its time";
}

TEST(EnhanceHistory, ATitleIsTheFirstLineWithWords)
{
    // Sixty characters is the longest title kept whole; one more and it is cut to 57 with an
    // ellipsis added.
    const QString sixty = QString(60, u'a');
    struct Case {
        QString text;
        QString title;
    };
    // Blank lines are skipped, the chosen line is trimmed, and a carriage return or a paragraph
    // separator ends a line as a newline does. Length is counted in characters as a reader sees
    // them: the last row is 240 UTF-16 units long but 60 such characters, so it stays whole.
    const Case cases[] = {
        {"One line", "One line"},
        {"\n\n  \t Second line first  \nthird", "Second line first"},
        {"first\r\nsecond", "first"},
        {"para\u2029graph", "para"},
        {"", "(no words)"},
        {" \n\t\n ", "(no words)"},
        {sixty, sixty},
        {sixty + "b", QString(57, u'a') + "\u2026"},
        {QString(61, u'e') + QString::fromUtf8("\xCC\x81"), QString(57, u'e') + "\u2026"},
        {QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD").repeated(60),
         QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD").repeated(60)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnhanceHistory::title(c.text), c.title) << qPrintable(c.text.left(20));
}

TEST(EnhanceHistory, AnEntryReadsOnlyWithAllItsKeysOfTheirTypes)
{
    // The key "more" is unknown and must not stop the record from being read.
    const QByteArray good = R"({"ask":"a","notes":["n"],"result":"r","at":1.5,"sent":false,"more":1})";
    const auto e = EnhanceHistory::Entry::fromJson(good);
    ASSERT_TRUE(e);
    // 1.5 seconds after the start of 2001 is 978307200 + 1.5 seconds, or 978307201500 milliseconds
    // since 1970.
    EXPECT_EQ(e->at.toMSecsSinceEpoch(), 978307201500);
    // Rows in turn: the ask missing, a number among the notes, the time as a string, a null
    // result, a number for the flag, an array instead of an object, and text that is no JSON. One
    // wrong value rejects the whole record; no default is filled in.
    for (const QByteArray& bad : {QByteArray(R"({"notes":[],"result":"","at":1,"sent":false})"),
                                  QByteArray(R"({"ask":"a","notes":[1],"result":"","at":1,"sent":false})"),
                                  QByteArray(R"({"ask":"a","notes":[],"result":"","at":"1","sent":false})"),
                                  QByteArray(R"({"ask":"a","notes":[],"result":null,"at":1,"sent":false})"),
                                  QByteArray(R"({"ask":"a","notes":[],"result":"","at":1,"sent":0})"), QByteArray("[]"),
                                  QByteArray("not json")})
        EXPECT_FALSE(EnhanceHistory::Entry::fromJson(bad)) << bad.constData();
}

TEST(EnhanceHistory, ASaveSweepsWhatKilledSavesLeftAndNothingElse)
{
    HistoryHome h(false);
    const QString folder = h.home + "/enhance/history";
    // A pid whose process is gone, and one still running, as a save filling its folder would be.
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted(10'000));
    // Read before the wait for the end, as QProcess reports a process id of 0 once the process has
    // finished.
    const QString gone = QString::number(ended.processId());
    ASSERT_TRUE(ended.waitForFinished(10'000));
    QProcess running;
    // Sleeps far longer than the test needs, so its pid stays in use through the save.
    running.start("sleep", {"300"});
    ASSERT_TRUE(running.waitForStarted(10'000));
    const QString alive = QString::number(running.processId());

    struct Case {
        const char* what;
        QString name;
        QByteArray entry; // written as entry.json when not empty
        bool untouched;   // last changed an hour ago
        bool kept;
    };
    // A temporary folder stays while its pid runs and it was changed lately. An ask folder without
    // a record goes once it is old. A record keeps its folder even when it cannot be read, and
    // other hidden names are left alone.
    const Case cases[] = {
        {"a killed save's folder", ".ask.tmp-" + gone + "-k1", {}, false, false},
        {"a running save's folder", ".ask.tmp-" + alive + "-r1", {}, false, true},
        {"a folder of a running pid untouched for an hour", ".ask.tmp-" + alive + "-r2", {}, true, false},
        {"an ask folder an older crash left without entry.json", "20260101-090000", {}, true, false},
        {"an ask folder without entry.json just made", "20260106-101500", {}, false, true},
        {"an ask whose record is broken", "20260102-090000", "{broken", true, true},
        {"a hidden folder of another name", ".kept", {}, true, true},
    };
    for (const Case& c : cases) {
        const QString dir = folder + u'/' + c.name;
        support::writeFile(dir + "/picture-1.png", colourPng(2, 2, Qt::red));
        if (!c.entry.isEmpty())
            support::writeFile(dir + "/entry.json", c.entry);
        if (c.untouched) {
            // Taken from the real clock and not the fixture's, since the times of files come from
            // the file system.
            const struct timeval hourAgo {
                QDateTime::currentSecsSinceEpoch() - 3600, 0
            };
            const struct timeval times[2] = {hourAgo, hourAgo};
            // Done after the files are written, because creating a file in a folder renews the
            // folder's change time. The two times are last access and last change.
            ASSERT_EQ(::utimes(QFile::encodeName(dir).constData(), times), 0) << c.what;
        }
    }

    QuietModel q;
    q.model.setDraft("a new ask");
    // Saving an unrelated ask is what sets off the sweep.
    EnhanceHistory::save(h.deps(), q.model, false);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + u'/' + c.name), c.kept) << c.what;
    EXPECT_EQ(q.model.entry(), "20260106-101500-02") << "the folder without entry.json is in the way for now";
    EXPECT_EQ(itemLines(EnhanceHistory::recent(h.deps(), 20)), QStringList{"20260106-101500-02 a new ask"})
        << "a folder without a record that reads is never listed";
    // The names begin with a dot, so without the Hidden filter the list would be empty whatever
    // was left behind.
    const QStringList hidden
        = QDir(folder).entryList({".ask.tmp-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(hidden, QStringList{".ask.tmp-" + alive + "-r1"}) << "the save left nothing of its own";
    // Ended and waited for here, so that the QProcess is not destroyed with its child still
    // running.
    running.kill();
    running.waitForFinished(10'000);
}

TEST(EnhanceHistory, ASavedAskAgainTakesTheOldFoldersPlaceOnlyOnceItIsWhole)
{
    // The folders swapped in one step; where the file system cannot swap, the files replaced
    // one by one, the record last; and where nothing can be placed, the old ask as it was.
    struct Case {
        const char* what;
        std::function<bool(const QString&, const QString&)> exchange; // the platform's when unset
        bool replaced;
    };
    // The error number decides the road after a failed swap: EINVAL says that swapping is not
    // possible here and leads to replacing the files one by one, while EIO counts as a real
    // failure and leaves the old folder alone.
    const Case cases[] = {
        {"swapped", {}, true},
        {"no swapping on this file system",
         [](const QString&, const QString&) {
             errno = EINVAL;
             return false;
         },
         true},
        {"the swap refused",
         [](const QString&, const QString&) {
             errno = EIO;
             return false;
         },
         false},
    };
    for (const Case& c : cases) {
        HistoryHome h(false);
        QuietModel q;
        EnhanceModel& m = q.model;
        m.setDraft("first");
        m.attach(colourPng(3, 3, Qt::red));
        m.attach(colourPng(4, 4, Qt::green));
        m.attach(colourPng(5, 5, Qt::blue));
        EnhanceHistory::save(h.deps(), m, false);
        const QString name = *m.entry();
        const QString dir = h.folder(name);
        const QByteArray firstPicture = support::readAll(dir + "/picture-1.png");

        // The first save went through the home's own dependencies; just the second one meets the
        // replaced exchange.
        EnhanceHistory::Deps d = h.deps();
        d.exchange = c.exchange;
        m.setDraft("second");
        // One picture where there were three, so a leftover picture-2 or picture-3 would give away
        // a mix of old and new.
        m.setShots({EnhanceShot{QUuid::createUuid(), colourPng(6, 6, Qt::black), "only"}});
        h.clock.advance(1000);
        EnhanceHistory::save(d, m, false);
        // The model keeps its entry even when the save was refused, so a later save still aims at
        // the same folder.
        EXPECT_EQ(m.entry(), name) << c.what;
        const auto e = h.entry(name);
        ASSERT_TRUE(e) << c.what;
        if (c.replaced) {
            EXPECT_EQ(e->ask, "second") << c.what;
            EXPECT_EQ(e->notes, QStringList{"only"}) << c.what;
            EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), (QStringList{"entry.json", "picture-1.png"}))
                << c.what;
            EXPECT_EQ(support::readAll(dir + "/picture-1.png"), m.shots()[0].png) << c.what;
        } else {
            // After a refusal the record, the list of files and the picture's bytes must all be
            // the old ones, not just some of them.
            EXPECT_EQ(e->ask, "first") << c.what;
            EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
                      (QStringList{"entry.json", "picture-1.png", "picture-2.png", "picture-3.png"}))
                << c.what;
            EXPECT_EQ(support::readAll(dir + "/picture-1.png"), firstPicture) << c.what;
        }
        // Hidden folders are listed too, so a temporary folder left by the save would show up
        // here.
        EXPECT_EQ(QDir(h.home + "/enhance/history").entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{name})
            << c.what << ": nothing of the save is left beside it";
    }
}

// The mission form's schedule section over the window's draft: the rows each kind and preset
// shows, edits written into the draft, the custom repeat control, and a screenshot.
#include "gui/mission_editor/schedule_section.h"
#include "base/look/clock_style.h"
#include "base/mission_editor/schedule_presets.h"
#include "editor_test_support.h"
#include "gui/mission_editor/custom_repeat_view.h"
#include "gui/mission_editor/labeled_row.h"
#include "gui/mission_editor/schedule_controls.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The order here is the order in which shownRows lists names, so the expected lists in the tests
// have to follow it. A row whose name is not in this list goes unchecked.
const QStringList kRows{"start", "startAt", "repeat", "custom", "at", "on", "endRepeat", "endAt"};

// Asks isHidden and not isVisible: isHidden tells of the widget's own flag, so the answer holds
// even while the section itself has not been shown. With isVisible the first test, which calls
// refresh but not show, would get an empty list for each case.
QStringList shownRows(const ScheduleControls* c)
{
    QStringList out;
    for (const QString& r : kRows)
        if (!c->row(r)->isHidden())
            out.append(r);
    return out;
}

// Picks an entry the way a click in the open list does.
void choose(QComboBox* box, const QString& text)
{
    // findText gives -1 when no entry has exactly this text. The ASSERT then leaves this helper
    // only; the calling test is marked failed but runs on.
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so it
    // is emitted by hand. Code listening to that signal would otherwise miss the pick.
    emit box->activated(i);
}

// Gives an empty string when the row is not a LabeledRow, so a caption check then fails with a
// readable mismatch instead of a null access.
QString caption(const ScheduleControls* c, const QString& row)
{
    const auto* r = qobject_cast<const LabeledRow*>(c->row(row));
    return r ? r->caption()->text() : QString();
}

} // namespace

// One section goes through all the cases in turn, so each case also proves that rows left over
// from the one before are taken away again.
TEST(ScheduleSection, ShowsTheRowsTheKindAndPresetCallFor)
{
    using namespace SchedulePresets;
    // The first five fields go into the draft; rows is what must then show, in the order of kRows.
    struct Case {
        const char* kind;
        int preset;
        bool startNow;
        QString unit;
        bool ends;
        QStringList rows;
    };
    // The kind outranks the preset: a task with everyWeek and an end date still shows just
    // "start". With the preset never, ends = true brings no end rows either. The heartbeat case
    // adds up all the parts: startNow false gives "startAt", the week gives "at" and "on", the end
    // gives "endRepeat" and "endAt". The two custom cases differ only in the unit, and days alone
    // bring "at".
    const Case cases[] = {
        {"task", everyWeek, true, "hours", true, {"start"}},
        {"task", never, false, "hours", false, {"start", "startAt"}},
        {"orbit", never, true, "hours", true, {"start", "repeat"}},
        {"watch", every15Minutes, true, "hours", false, {"start", "repeat", "endRepeat"}},
        {"orbit", everyDay, true, "hours", false, {"start", "repeat", "at", "endRepeat"}},
        {"orbit", everyWeekday, true, "hours", false, {"start", "repeat", "at", "endRepeat"}},
        {"heartbeat",
         everyWeek,
         false,
         "hours",
         true,
         {"start", "startAt", "repeat", "at", "on", "endRepeat", "endAt"}},
        {"orbit", custom, true, "hours", false, {"start", "repeat", "custom", "endRepeat"}},
        {"orbit", custom, true, "days", false, {"start", "repeat", "custom", "at", "endRepeat"}},
    };
    editortest::StateRig rig;
    ScheduleSection section(rig.state);
    for (const Case& c : cases) {
        // A copy of the draft is changed and set back whole, so fields that no case names keep the
        // rig's values.
        MissionDraft d = rig.state.draft();
        d.kind = c.kind;
        d.schedule = c.preset;
        d.startNow = c.startNow;
        d.customUnit = c.unit;
        d.ends = c.ends;
        rig.state.setDraft(d);
        // The draft was set from outside the section, so the section is told to draw it again
        // before its rows are read.
        section.refresh();
        EXPECT_EQ(shownRows(section.controls()), c.rows) << c.kind << " " << c.preset;
        // The kind is wrapped in a QString so that == compares the text; two char pointers would
        // be compared by address.
        EXPECT_EQ(caption(section.controls(), "start"), QString(c.kind) == "task" ? "Runs" : "Starts");
        // The picker follows the draft even where its row is hidden: in the first case a task
        // shows no repeat row, yet the picker holds everyWeek.
        EXPECT_EQ(section.controls()->repeat()->currentData().toInt(), c.preset);
    }
    // Only the start and the end of the sentence are checked, which leaves the name between them
    // open. The last case drawn is an orbit, so the sentence about a watch is there for other
    // kinds too.
    EXPECT_TRUE(section.footer()->text().startsWith("Runs while "));
    EXPECT_TRUE(
        section.footer()->text().endsWith(" is open, one at a time, on your Claude plan. A watch stands down on "
                                          "its own when the condition is met."));
}

// No refresh is called in this test: each edit has to reach the draft, and change the rows,
// through the controls' own signals.
TEST(ScheduleSection, EditsGoIntoTheDraftAndHiddenValuesStay)
{
    editortest::StateRig rig;
    ScheduleSection section(rig.state);
    section.show();
    ScheduleControls* c = section.controls();
    EXPECT_EQ(c->repeat()->count(), 9);
    // Weekday entries carry their number as item data, starting at 1, so the entry at index 4
    // picked below must store 5.
    EXPECT_EQ(c->on()->itemData(0).toInt(), 1);

    choose(c->repeat(), "Every week");
    EXPECT_EQ(rig.state.draft().schedule, SchedulePresets::everyWeek);
    EXPECT_FALSE(c->row("on")->isHidden());
    // The text is taken from the picker itself, so the test does not depend on how the weekdays
    // are spelled.
    choose(c->on(), c->on()->itemText(4));
    EXPECT_EQ(rig.state.draft().weekday, 5);
    c->at()->setTime(QTime(18, 45));
    EXPECT_EQ(rig.state.draft().time.time(), QTime(18, 45));

    // The end date shows with the draft's own date, and hiding it keeps that date.
    const QDate end = rig.state.draft().endAt.date();
    choose(c->endRepeat(), "On date");
    EXPECT_TRUE(rig.state.draft().ends);
    EXPECT_FALSE(c->row("endAt")->isHidden());
    EXPECT_EQ(c->endAt()->date(), end);
    EXPECT_EQ(c->endAt()->minimumDate(), QDate::currentDate()) << "no day before today";
    choose(c->endRepeat(), "Never");
    EXPECT_TRUE(c->row("endAt")->isHidden());
    EXPECT_EQ(rig.state.draft().endAt.date(), end);

    choose(c->start(), "Later");
    EXPECT_FALSE(rig.state.draft().startNow);
    EXPECT_FALSE(c->row("startAt")->isHidden());
    // The current time is read anew here, after the minimum was set, so the minimum may lie
    // slightly behind it; 60 seconds of slack allow for that.
    EXPECT_GE(c->startAt()->minimumDateTime(), QDateTime::currentDateTime().addSecs(-60)) << "no moment in the past";

    // The preset's rows go with it, the values stay in the draft.
    choose(c->repeat(), "Never");
    EXPECT_TRUE(c->row("on")->isHidden());
    EXPECT_EQ(rig.state.draft().weekday, 5);
}

// The steps share one view and each starts from the number and unit the last one left, so moving
// or dropping a step changes what the later ones must expect.
TEST(ScheduleSection, TheCustomRepeatKeepsWhatIsTypedAndStepsWithinItsRange)
{
    editortest::StateRig rig;
    ScheduleSection section(rig.state);
    section.show();
    ScheduleControls* c = section.controls();
    choose(c->repeat(), "Custom\u2026");
    CustomRepeatView* r = c->custom();
    ASSERT_FALSE(c->row("custom")->isHidden());
    ASSERT_NE(r->caption(), nullptr);
    EXPECT_EQ(r->caption()->text(), "Every");

    // After act has run, n and unit are expected in the draft, texts in the unit picker and help
    // as the tooltip. The draft's unit stays plural whatever the picker shows: with 1 the entry
    // reads "minute" and the draft holds "minutes".
    struct Step {
        const char* what;
        std::function<void()> act;
        int n;
        QString unit;
        QStringList texts;
        QString help;
    };
    const QStringList plural{"minutes", "hours", "days"};
    const QStringList singular{"minute", "hour", "day"};
    // Typing and stepping follow different rules. Typed 500 goes into the draft as it is, and one
    // click up from there gives 365, not 501. A click down from 1 stays at 1, while typed 0 and -3
    // are stored. Only the number 1 turns the entries singular.
    const Step steps[] = {
        {"the default", [] {}, 2, "hours", plural, ""},
        {"typed 500, not clamped",
         [&] {
             // The old number is selected first so that the keys replace it; otherwise the digits
             // would join the 2 already there.
             r->number()->selectAll();
             QTest::keyClicks(r->number(), "500");
         },
         500, "hours", plural, ""},
        {"the stepper comes back into its range", [&] { QTest::mouseClick(r->up(), Qt::LeftButton); }, 365, "hours",
         plural, ""},
        {"typed 1",
         [&] {
             r->number()->selectAll();
             QTest::keyClicks(r->number(), "1");
         },
         1, "hours", singular, ""},
        {"minutes carry the floor's tooltip", [&] { choose(r->unitPicker(), "minute"); }, 1, "minutes", singular,
         "No more often than every 5 minutes"},
        {"never below one", [&] { QTest::mouseClick(r->down(), Qt::LeftButton); }, 1, "minutes", singular,
         "No more often than every 5 minutes"},
        {"typed 0",
         [&] {
             r->number()->selectAll();
             QTest::keyClicks(r->number(), "0");
         },
         0, "minutes", plural, "No more often than every 5 minutes"},
        {"typed -3",
         [&] {
             r->number()->selectAll();
             QTest::keyClicks(r->number(), "-3");
         },
         -3, "minutes", plural, "No more often than every 5 minutes"},
        {"days drop the tooltip and show At", [&] { choose(r->unitPicker(), "days"); }, -3, "days", plural, ""},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(rig.state.draft().customN, s.n) << s.what;
        EXPECT_EQ(rig.state.draft().customUnit, s.unit) << s.what;
        QStringList texts;
        // The entries are read again after each step, because the same picker changes its wording
        // between singular and plural.
        for (int i = 0; i < r->unitPicker()->count(); ++i)
            texts.append(r->unitPicker()->itemText(i));
        EXPECT_EQ(texts, s.texts) << s.what;
        EXPECT_EQ(r->toolTip(), s.help) << s.what;
    }
    // The last step left the unit at days, the one unit in these steps that needs a time of day.
    EXPECT_FALSE(c->row("at")->isHidden());
    EXPECT_EQ(r->number()->text(), "-3") << "a redraw leaves the typed text alone";
}

TEST(ScheduleSection, Screenshot)
{
    editortest::StateRig rig;
    MissionDraft d = rig.state.draft();
    d.schedule = SchedulePresets::everyWeek;
    d.ends = true;
    d.startNow = false;
    rig.state.setDraft(d);
    ScheduleSection section(rig.state);
    section.resize(420, 10);
    section.refresh();
    rig.shot(&section, "schedule_section_week");

    CustomRepeatView unlabelled(false);
    EXPECT_EQ(unlabelled.caption(), nullptr) << "without its caption the row starts with the number";
    unlabelled.setValue(3, "minutes");
    EXPECT_EQ(unlabelled.number()->text(), "3");
    // The number 3 calls for the plural, so the entry shown reads the same as the unit passed in.
    EXPECT_EQ(unlabelled.unitPicker()->currentText(), "minutes");
}

TEST(ScheduleSection, TheAtPickerFollowsTheClockSetting)
{
    // These defaults are not the rig's own but the desktop's current ones, so a changed clock
    // style would outlast the test unless it is put back.
    platform::Defaults& defaults = platform::Desktop::current().standardDefaults();
    const std::optional<QVariant> before = defaults.object(Clock::styleKey);
    // The destructor puts the old style back on every way out, a failed assertion included. A key
    // that was not set before is removed, since unset is a case of its own, as the last row of the
    // table shows.
    struct Restore {
        platform::Defaults& d;
        std::optional<QVariant> v;
        ~Restore() { v ? d.set(Clock::styleKey, *v) : d.remove(Clock::styleKey); }
    } restore{defaults, before};

    editortest::StateRig rig;
    MissionDraft d = rig.state.draft();
    d.schedule = SchedulePresets::everyDay;
    // An hour after noon tells the two clocks apart: 18:05 on one, 6:05 PM on the other.
    d.time.setTime(QTime(18, 5));
    rig.state.setDraft(d);
    ScheduleSection section(rig.state);
    struct Case {
        std::optional<QString> style;
        QString locale;
        QString shown;
    };
    // With no style stored the picker follows the default locale, which differs between machines,
    // so that expected text is built from the picker's own display format.
    const Case cases[] = {
        {QString("24"), "en_GB", "18:05"},
        {QString("12"), "en_US", "6:05 PM"},
        {std::nullopt, QLocale().name(), QLocale().toString(QTime(18, 5), section.controls()->at()->displayFormat())},
    };
    for (const Case& c : cases) {
        c.style ? defaults.set(Clock::styleKey, *c.style) : defaults.remove(Clock::styleKey);
        section.refresh();
        QTimeEdit* at = section.controls()->at();
        EXPECT_EQ(at->locale().name(), c.locale) << c.style.value_or("unset").toStdString();
        EXPECT_EQ(at->text(), c.shown) << c.style.value_or("unset").toStdString();
        EXPECT_FALSE(at->displayFormat().contains("ss")) << "hours and minutes only";
        // Setting a new locale on the picker must not count as an edit and write a time back.
        EXPECT_EQ(rig.state.draft().time.time(), QTime(18, 5)) << "only the drawing changes";
    }
}

TEST(ScheduleSection, ALabeledRowPutsItsCaptionAndContentOnOneLine)
{
    auto* menu = new QToolButton;
    menu->setText("None");
    LabeledRow row("Department skills", menu);
    row.resize(360, row.sizeHint().height());
    row.show();
    // Pending layout work is done here, before the geometries are read.
    QCoreApplication::processEvents();
    // A widget's geometry is relative to its parent, so these two can be compared with each other
    // and with the row's width only as direct children of the row.
    const QRect cap = row.caption()->geometry(), content = menu->geometry();
    EXPECT_EQ(row.caption()->text(), "Department skills");
    EXPECT_LT(cap.right(), content.left());
    // QRect::right is left + width - 1, so in a row 360 wide the last column is 359.
    EXPECT_EQ(content.right(), row.width() - 1) << "the content sits at the trailing edge";
    // The two vertical spans overlap, which holds for captions and contents of different heights
    // where equal tops would not.
    EXPECT_TRUE(cap.top() < content.bottom() && content.top() < cap.bottom()) << "one line";
    EXPECT_EQ(content.size(), menu->sizeHint()) << "at its natural size";
}

// The settings window over a fixture home: the sidebar each edition lists and its search, the
// pane it opens on, and each pane of this build reading its settings, storing a change and
// making it take effect in the running objects.
#include "base/agents/chat_tools.h"
#include "base/dock/dock_look.h"
#include "base/highlight/highlighter.h"
#include "base/look/clock_style.h"
#include "base/look/fuel.h"
#include "base/look/look_settings.h"
#include "base/paste/paste_target.h"
#include "base/settings/dock_pane.h"
#include "base/settings/snippets_pane.h"
#include "base/settings/voice_pane.h"
#include "base/shell/menu_model.h"
#include "gui/agent_window/toolbox_pane.h"
#include "gui/highlight/capture_diagnostic_view.h"
#include "gui/settings/settings_form.h"
#include "gui/shell/menu_view.h"
#include "gui/shell/shown.h"
#include "gui/usage/segmented_picker.h"
#include "settings_rig.h"
#include "support/scoped_variable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads the rows from top to bottom, so a comparison checks order and grouping as well as names. A
// row with no item flags counts as a divider and becomes "|", as between "General" and "Highlight"
// in the mossby list.
QStringList listedPanes(const gui::SettingsView& view)
{
    QStringList rows;
    for (int i = 0; i < view.sidebar()->count(); ++i) {
        const QListWidgetItem* item = view.sidebar()->item(i);
        rows << (item->flags() == Qt::NoItemFlags ? QStringLiteral("|") : item->text());
    }
    return rows;
}

// Gives the value stored behind the current option, not its label, so a reworded label does not
// break a caller. A missing box and a box with nothing selected both give an empty string, so
// callers expecting an empty value should first assert that the box exists.
QString picked(const QComboBox* box)
{
    return box && box->currentIndex() >= 0 ? box->currentData().toString() : QString();
}

// Chooses an option by its stored value, as a user would from the open list. A failed ASSERT here
// leaves just this helper: the failure is recorded and the calling test goes on with the choice
// not made. Handlers run before it returns, so stored values can be checked at once.
void pick(QComboBox* box, const QString& value)
{
    ASSERT_TRUE(box);
    const int i = box->findData(value);
    ASSERT_GE(i, 0) << value.toStdString();
    box->setCurrentIndex(i);
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so it is sent
    // by hand. Without it a pane listening for user choices would see the new index but store
    // nothing.
    emit box->activated(i);
}

// Lists the stored values in option order. Items with no data, such as separators, are skipped,
// while an option whose value is an empty string has valid data and stays in the list. A null box
// gives an empty list.
QStringList optionValues(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; box && i < box->count(); ++i)
        if (box->itemData(i).isValid())
            out << box->itemData(i).toString();
    return out;
}

} // namespace

// Each row opens a fresh rig on General, types the search and compares the whole sidebar, dividers
// included. The pane and its title are checked afterwards, because General has to stay shown even
// when the search hides its row.
TEST(SettingsSidebar, EachEditionListsItsPanesAndTheSearchReadsTitlesOnly)
{
    struct Case {
        Flavor edition;
        QString search;
        QStringList rows;
    };
    // "ASSIST" shows that case is ignored. "telegram" and "screenshots" name a feature and a pane
    // in the code but appear in no title, so they find nothing. With "e" in the mossby edition,
    // General, Snippets and Guide me match; the divider after General stays because rows follow
    // it, and the one before Support goes along with Support.
    const Case cases[] = {
        {Flavor::hobbet,
         {},
         {"General", "Features", "Highlight", "Snippets", "Guide me", "Dock", "Voice", "Models", "Toolbox", "Assistant",
          "Packages", "Location", "Support"}},
        {Flavor::hobbet, "ASSIST", {"Assistant"}},
        {Flavor::hobbet, "telegram", {}},
        {Flavor::hobbet, "screenshots", {}},
        {Flavor::lumora,
         {},
         {"General", "Features", "Voice", "Models", "Toolbox", "Assistant", "Packages", "Location"}},
        {Flavor::mossby, {}, {"General", "|", "Highlight", "Snippets", "Dock", "Magic", "Guide me", "|", "Support"}},
        {Flavor::mossby, "e", {"General", "|", "Snippets", "Guide me"}},
    };
    for (const Case& c : cases) {
        SettingsRig rig(c.edition);
        gui::SettingsView& view = rig.open(SettingsPane::general);
        view.search()->setText(c.search);
        // The edition and the search text go into the message, since every case fails on this same
        // line.
        EXPECT_EQ(listedPanes(view), c.rows) << c.edition.rawValue().toStdString() << " " << c.search.toStdString();
        // Searching never moves the selection, and the detail stays.
        EXPECT_EQ(rig.nav.pane(), SettingsPane::general);
        EXPECT_EQ(view.title()->text(), "General");
    }
}

// The sidebar is read through the same view before and after each click, so the test proves that
// the open window follows the labs switch. The row has to leave again when the switch goes off.
TEST(SettingsSidebar, TheLabsSwitchAddsChiefOfStaffWithoutReopening)
{
    SettingsRig rig;
    gui::SettingsView& view = rig.open(SettingsPane::features);
    EXPECT_FALSE(listedPanes(view).contains("Chief of Staff"));
    QCheckBox* chief = rig.setting<QCheckBox>("Calendar and Mail for agents");
    ASSERT_TRUE(chief);
    chief->click();
    rig.settle();
    EXPECT_EQ(rig.stored("labs.chief"), QVariant(true));
    const QStringList rows = listedPanes(view);
    ASSERT_TRUE(rows.contains("Chief of Staff"));
    // Checks the place and not just the presence: the new row comes directly below Location
    // instead of at the end of the list.
    EXPECT_EQ(rows.indexOf("Chief of Staff"), rows.indexOf("Location") + 1);
    // The switch is looked up again instead of reusing the first pointer, because a stored change
    // makes the pane draw itself anew and the old check box may be gone.
    rig.setting<QCheckBox>("Calendar and Mail for agents")->click();
    rig.settle();
    EXPECT_FALSE(listedPanes(view).contains("Chief of Staff"));
}

// Follows one keyboard path: arrow keys in the sidebar, then a switch worked with Space, then the
// search field. The last part shows a pane that has no row, where the sidebar must give up its
// selection instead of leaving the previous row marked.
TEST(SettingsSidebar, KeysMoveThroughThePanesAndAPaneTheSidebarLacksStaysShown)
{
    SettingsRig rig;
    gui::SettingsView& view = rig.open(SettingsPane::general);
    view.sidebar()->setFocus();
    QTest::keyClick(view.sidebar(), Qt::Key_Down);
    rig.settle();
    // The pane in the navigation state, the title and the content are checked separately, because
    // a selected row alone would not prove that the detail beside it had changed.
    EXPECT_EQ(rig.nav.pane(), SettingsPane::features);
    EXPECT_EQ(view.title()->text(), "Features");
    EXPECT_TRUE(view.content()->findChild<QCheckBox*>("feature:chat"));
    QTest::keyClick(view.sidebar(), Qt::Key_Down);
    rig.settle();
    EXPECT_EQ(view.title()->text(), "Highlight");

    // Tab leads into the pane, Space works a switch, and the switch keeps the keyboard when
    // the pane is drawn again with the stored value.
    rig.nav.setPane(SettingsPane::general);
    rig.settle();
    view.activateWindow();
    // QApplication::focusWidget() reports a widget of the active window, so the window is made
    // active directly instead of waiting for a window manager that a test run may not have.
    QApplication::setActiveWindow(&view);
    QCheckBox* dev = rig.setting<QCheckBox>("Developer tools in its menus");
    ASSERT_TRUE(dev);
    dev->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dev, Qt::Key_Space);
    rig.settle();
    EXPECT_EQ(rig.stored("dev.tools"), QVariant(true));
    QCheckBox* again = rig.setting<QCheckBox>("Developer tools in its menus");
    ASSERT_TRUE(again);
    // A different pointer proves that the pane was really rebuilt. Without this the focus check
    // below could pass simply because the old widget had kept its focus.
    EXPECT_NE(again, dev) << "drawn anew";
    EXPECT_TRUE(again->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), again);
    view.search()->setFocus();
    QTest::keyClicks(view.search(), "doc");
    EXPECT_EQ(listedPanes(view), QStringList{"Dock"});

    // Enhance is listed by no edition: shown, with no row selected.
    rig.nav.setPane(SettingsPane::enhance);
    rig.settle();
    EXPECT_EQ(view.title()->text(), "Enhance");
    // With no current row, pressing an arrow key later does not start from a row that has nothing
    // to do with the pane on show.
    EXPECT_EQ(view.sidebar()->currentItem(), nullptr);
    // Shown directly, it holds the enhancer's model choice.
    ASSERT_TRUE(view.content()->findChild<QWidget*>("setting:Model"));
    EXPECT_FALSE(view.content()->findChild<QWidget*>("setting:Guide model"));
}

// Typing filters the rows and Return commits to the first of them, so the pane is checked both
// before and after the key press. The second half covers Return when the filter has left no row to
// open.
TEST(SettingsSidebar, ReturnInTheSearchOpensTheFirstPaneFound)
{
    SettingsRig rig;
    gui::SettingsView& view = rig.open(SettingsPane::general);
    view.search()->setFocus();
    QTest::keyClicks(view.search(), "voi");
    rig.settle();
    EXPECT_EQ(rig.nav.pane(), SettingsPane::general) << "typing alone moves no pane";
    QTest::keyClick(view.search(), Qt::Key_Return);
    rig.settle();
    EXPECT_EQ(rig.nav.pane(), SettingsPane::voice);
    EXPECT_EQ(view.title()->text(), "Voice");
    ASSERT_TRUE(view.sidebar()->currentItem());
    EXPECT_EQ(view.sidebar()->currentItem()->text(), "Voice");
    // A search that finds nothing leaves the pane where it is.
    view.search()->clear();
    // The field was cleared first because keyClicks adds to what is there: the text would
    // otherwise follow "voi". That search would find nothing too, but it would not be the one
    // written here.
    QTest::keyClicks(view.search(), "nothing like it");
    QTest::keyClick(view.search(), Qt::Key_Return);
    rig.settle();
    EXPECT_EQ(rig.nav.pane(), SettingsPane::voice);
}

// Reads the defaults first, while nothing is stored, then changes one row at a time. After each
// change both the stored value and the running object or reader that uses it are checked. Storing
// redraws the pane, so each control is fetched by its label after settle() and not kept across it.
TEST(SettingsGeneral, AFreshHomeShowsTheDefaultsAndEveryRowStoresAndActs)
{
    SettingsRig rig;
    rig.open(SettingsPane::general);
    QCheckBox* icon = rig.setting<QCheckBox>("Floating icon");
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isChecked());
    EXPECT_EQ(rig.setting<SegmentedPicker>("Theme")->chosen(), "system");
    EXPECT_EQ(rig.setting<SegmentedPicker>("Fuel in")->chosen(), "tokens");
    EXPECT_EQ(picked(rig.setting<QComboBox>("Clock")), "system");
    EXPECT_FALSE(rig.setting<QCheckBox>("Show what each agent reads under its circle")->isChecked());
    EXPECT_TRUE(rig.setting<QCheckBox>("Opens with the sessions list")->isChecked());
    EXPECT_FALSE(rig.setting<QCheckBox>("Developer tools in its menus")->isChecked());

    icon->click();
    // Checked before settle(), so the switch has to reach the overlay during the click itself and
    // not with the later redraw.
    EXPECT_FALSE(rig.dock.overlay->iconOn());
    EXPECT_EQ(rig.stored("overlay.icon"), QVariant(false));
    static_cast<QAbstractButton*>(rig.setting<SegmentedPicker>("Theme")->segment("dark"))->click();
    EXPECT_EQ(rig.appearance->mode(), Appearance::Mode::dark);
    EXPECT_EQ(rig.stored("appearance"), QVariant("dark"));
    rig.settle();
    static_cast<QAbstractButton*>(rig.setting<SegmentedPicker>("Fuel in")->segment("api"))->click();
    EXPECT_EQ(rig.stored("fuel.unit"), QVariant("api"));
    // Reads the unit through the same function the rest of the app can call, on the same defaults,
    // so a value stored under a wrong key or in a wrong spelling would show up here.
    EXPECT_FALSE(Fuel::inTokens(*rig.dock.defaults));
    rig.settle();
    pick(rig.setting<QComboBox>("Clock"), "12");
    EXPECT_EQ(rig.stored("clock.style"), QVariant("12"));
    // The choice "12" has to win over the system's own clock format, so this result does not
    // depend on the locale of the machine running the test.
    EXPECT_FALSE(Clock::uses24(Clock::Context::of(*rig.dock.defaults)));
    rig.settle();
    rig.setting<QCheckBox>("Developer tools in its menus")->click();
    EXPECT_EQ(rig.stored("dev.tools"), QVariant(true));
    rig.settle();
    rig.setting<QCheckBox>("Opens with the sessions list")->click();
    EXPECT_EQ(rig.stored("history.sessionsOpen"), QVariant(false));
    rig.settle();
    // What was stored is what the pane shows when drawn again.
    EXPECT_FALSE(rig.setting<QCheckBox>("Floating icon")->isChecked());
    // These reads come from a redrawn pane, so they go through the stored values and cannot merely
    // echo the state the clicked widgets were left in.
    EXPECT_EQ(picked(rig.setting<QComboBox>("Clock")), "12");
    EXPECT_TRUE(rig.setting<QCheckBox>("Developer tools in its menus")->isChecked());

    rig.setting<QPushButton>("Permissions…")->click();
    rig.setting<QPushButton>("Show log in the file manager")->click();
    // The whole list is compared: each button makes exactly one request, in the order of the
    // clicks, and none of the switches worked above asked the app for anything.
    EXPECT_EQ(rig.asked, (QStringList{"welcome", "log"}));
}

TEST(SettingsGeneral, TheIconFooterSaysWhatOpensTheDockWithTheIconOffWithATrayAndWithout)
{
    // A pane can hold several footers, so the one about the icon is found by a phrase in it. If no
    // footer has the phrase the result is empty and the endsWith checks fail, which is why a
    // missing footer needs no check of its own.
    const auto footer = [](SettingsRig& rig) {
        QStringList out;
        for (const QLabel* l : rig.view->content()->findChildren<QLabel*>("footer"))
            if (l->text().contains("floats above"))
                out << l->text();
        return out.join('|');
    };
    SettingsRig rig;
    rig.open(SettingsPane::general);
    EXPECT_TRUE(footer(rig).endsWith("Off: the tray icon and its menu open the dock.")) << footer(rig).toStdString();
    SettingsRig bare;
    // Set before open(), because the footer's text is settled when the pane is drawn.
    bare.trayThere = false;
    bare.open(SettingsPane::general);
    EXPECT_TRUE(footer(bare).endsWith(
        "Off: this desktop has no tray, so Window \u203A Show the dock in the menu bar opens it."))
        << footer(bare).toStdString();
}

// Two editions get the same unknown clock value. The public one has no Clock row, and the team one
// has the row with nothing selected. Showing the pane must not replace the unknown value with a
// default.
TEST(SettingsGeneral, AStoredValueOutsideTheOptionsSelectsNothingAndThePublicEditionHasNoAgents)
{
    SettingsRig rig(Flavor::mossby, {}, {{"clock.style", "banana"}});
    rig.open(SettingsPane::general);
    EXPECT_EQ(rig.setting<QComboBox>("Clock"), nullptr);
    SettingsRig team(Flavor::lumora, {}, {{"clock.style", "banana"}});
    team.open(SettingsPane::general);
    ASSERT_TRUE(team.setting<QComboBox>("Clock"));
    // An index of -1 is Qt's state for no selection. Falling back to the first option would tell
    // the user that a choice is in effect which was not stored.
    EXPECT_EQ(team.setting<QComboBox>("Clock")->currentIndex(), -1);
    // Drawing the pane is read only: the value changes when the user picks something, not when the
    // settings are looked at.
    EXPECT_EQ(team.stored("clock.style"), QVariant("banana"));
}

// Compares the complete list of switches in order, then follows two of them from click to store to
// the running Features object. The pin switch is also followed into the Dock pane, which has to
// drop its row and bring it back when the feature returns.
TEST(SettingsFeatures, TheGroupsListTheirSwitchesAndASwitchStoresAndHidesItsRows)
{
    SettingsRig rig;
    gui::SettingsView& view = rig.open(SettingsPane::features);
    // The switches are collected by object name, not by label. "feature:" is 8 characters long, so
    // mid(8) turns "feature:capture" into "capture". A switch that is added, removed or moved
    // changes this list and has to be entered in the expectation.
    QStringList listed;
    for (QCheckBox* box : view.content()->findChildren<QCheckBox*>())
        if (box->objectName().startsWith("feature:"))
            listed << box->objectName().mid(8);
    EXPECT_EQ(listed, (QStringList{"capture", "lenses", "commands", "usage", "history", "sessions", "pin", "makeRoom",
                                   "voice", "chat", "missions", "telegram", "phone", "webStatus"}));
    // The web status page, which this build no longer withholds, can be turned on here.
    QCheckBox* web = rig.control<QCheckBox>("feature:webStatus");
    ASSERT_TRUE(web);
    QStringList labels;
    for (const QLabel* l : view.content()->findChildren<QLabel*>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Web status page")) << labels.join(" | ").toStdString();
    EXPECT_FALSE(web->isChecked()) << "off until the user turns it on";
    EXPECT_TRUE(web->isEnabled());
    web->click();
    EXPECT_EQ(rig.stored("feature.webStatus"), QVariant(true));
    EXPECT_TRUE(rig.features->isOn(Feature::webStatus));
    rig.settle();
    QCheckBox* pin = rig.control<QCheckBox>("feature:pin");
    ASSERT_TRUE(pin && pin->isChecked() && pin->isEnabled());
    int notes = 0;
    // One click must announce one change, since everything listening to versionChanged reacts once
    // for each signal. The connection is dropped straight after the click so that nothing later in
    // the test reaches the counter.
    const auto note = QObject::connect(rig.features.get(), &Features::versionChanged, [&] { ++notes; });
    pin->click();
    QObject::disconnect(note);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(rig.stored("feature.pin"), QVariant(false));
    EXPECT_FALSE(rig.features->isOn(Feature::pin));
    rig.settle();
    // A feature switched off hides its rows elsewhere: the Dock pane's pin switch goes.
    rig.open(SettingsPane::dock);
    // The lookup uses the label constant of DockPane itself, so a reworded label cannot make this
    // check for a missing row pass by accident.
    EXPECT_EQ(rig.setting<QCheckBox>(DockPane::pinLabel), nullptr);
    rig.open(SettingsPane::features);
    rig.control<QCheckBox>("feature:pin")->click();
    rig.settle();
    rig.open(SettingsPane::dock);
    EXPECT_NE(rig.setting<QCheckBox>(DockPane::pinLabel), nullptr);
}

// Two reasons can lock a row, the policy and lite mode, and this test lays one over the other.
// Both must show the switch off and disabled without touching what is stored, so that leaving lite
// mode brings the user's own choices back.
TEST(SettingsFeatures, LiteModeAndThePolicyLockRowsWithTheirReason)
{
    Policy policy;
    policy.disabled = {"chat", "capture"};
    policy.source = QString("/home/ann/.zephle/policy.json");
    // Voice is stored as off beforehand, while missions is left at its default. The two end
    // differently after lite mode, which shows that the stored values come back and not one common
    // default.
    SettingsRig rig(Flavor::hobbet, policy, {{"feature.voice", false}});
    rig.open(SettingsPane::features);
    QCheckBox* chat = rig.control<QCheckBox>("feature:chat");
    ASSERT_TRUE(chat);
    EXPECT_FALSE(chat->isChecked());
    EXPECT_FALSE(chat->isEnabled());
    EXPECT_EQ(chat->toolTip(), "Turned off by your organization's policy");
    EXPECT_FALSE(rig.control<QCheckBox>("feature:capture")->isEnabled());
    const QLabel* row = rig.setting<QLabel>("Policy");
    ASSERT_TRUE(row);
    // The policy built here fills in just the list and the path, and the row then speaks of a
    // trial file. The path is kept out of the text and given as the tool tip.
    EXPECT_EQ(row->text(), "In effect (trial file, not enforced)");
    EXPECT_EQ(row->toolTip(), "/home/ann/.zephle/policy.json");

    // The Version picker writes one flag, wendlePreview. The locked rows below follow from that
    // flag and not from separate writes to each feature.
    pick(rig.setting<QComboBox>("Version"), "lite");
    EXPECT_TRUE(rig.features->wendlePreview());
    EXPECT_EQ(rig.stored("wendlePreview"), QVariant(true));
    rig.settle();
    // Voice is in this list although it was already off: lite mode has to disable the switch and
    // give its reason there too, not just untick the features that were on.
    for (const char* id : {"missions", "telegram", "phone", "voice"}) {
        QCheckBox* box = rig.control<QCheckBox>(QString("feature:") + id);
        ASSERT_TRUE(box) << id;
        EXPECT_FALSE(box->isChecked()) << id;
        EXPECT_FALSE(box->isEnabled()) << id;
        EXPECT_EQ(box->toolTip(), "Not in Tulvick: it runs Claude") << id;
    }
    // The policy's reason comes first, also in lite mode.
    EXPECT_EQ(rig.control<QCheckBox>("feature:chat")->toolTip(), "Turned off by your organization's policy");
    pick(rig.setting<QComboBox>("Version"), "full");
    rig.settle();
    // Nothing was overwritten: each switch is back at what was stored.
    EXPECT_TRUE(rig.control<QCheckBox>("feature:missions")->isChecked());
    EXPECT_FALSE(rig.control<QCheckBox>("feature:voice")->isChecked());
    // Unticked but enabled: the user's own "off" remains, and the lock that lite mode put on the
    // row is gone.
    EXPECT_TRUE(rig.control<QCheckBox>("feature:voice")->isEnabled());
}

// Writes a broken organisation's file and a good file of the user's, then loads both. The broken
// one has to be reported in the Policy row, and the good one must not be used in its place, or a
// damaged file would quietly hand the decision to the user's.
TEST(SettingsFeatures, AnOrganisationsPolicyThatDoesNotParseIsSaidAndNoneOfItApplies)
{
    QTemporaryDir dir;
    const QString enforced = dir.filePath("etc/zephle/policy.json");
    const QString mine = dir.filePath("home/policy.json");
    QDir().mkpath(QFileInfo(enforced).path());
    QDir().mkpath(QFileInfo(mine).path());
    {
        // The two files live in a block of their own so that their destructors flush and close
        // them before Policy::load reads the paths.
        QFile f(enforced);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The JSON stops inside its array. It names "chat" before the break, so a reader that kept
        // the part it could parse would be seen to apply half a policy.
        f.write("{\"disable\": [\"chat\",");
        QFile u(mine);
        ASSERT_TRUE(u.open(QIODevice::WriteOnly));
        u.write(R"({"disable": ["voice"]})");
    }
    // The flag beside each path marks the enforced file, which comes first in the list. The second
    // argument is a callback that receives text, and it is ignored here because the row in the
    // pane is what gets checked.
    const Policy policy = Policy::load({{enforced, true}, {mine, false}}, [](const QString&) {});
    SettingsRig rig(Flavor::hobbet, policy);
    rig.open(SettingsPane::features);
    const QLabel* row = rig.setting<QLabel>("Policy");
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->text().startsWith("Couldn't be read")) << row->text().toStdString();
    EXPECT_EQ(row->toolTip(), enforced);
    // The user's own file did not take its place.
    EXPECT_TRUE(rig.control<QCheckBox>("feature:voice")->isEnabled());
    EXPECT_TRUE(rig.control<QCheckBox>("feature:voice")->isChecked());
}

// The Highlight pane's troubleshooting buttons reach the app: Copy puts the report on the
// clipboard, Reopen reopens, and the settings button copies the desktop's switch command where
// there is one, or opens the Welcome window.
TEST(SettingsHighlight, TheTroubleshootingButtonsReachTheApp)
{
    // The settings button has two outcomes, so the whole sequence runs twice: first with no
    // command, then with one. The trace below names the case in any failure.
    for (const std::optional<QString>& command :
         {std::optional<QString>(), std::optional<QString>("gsettings set x")}) {
        SCOPED_TRACE(command.value_or("(no command)").toStdString());
        SettingsRig rig;
        // Set before the pane is opened, so that the diagnostic view has its sources when it is
        // built. The rig is captured by reference and outlives the view; the command is copied
        // into the lambda and again into trustCommand.
        rig.diagnostic = [&rig, command] {
            CaptureDiagnostic::Deps d;
            d.privacy = &rig.dock.desktop->privacy();
            d.scheduler = &rig.dock.scheduler;
            d.highlighter.monitorsInstalled = [] { return true; };
            d.highlighter.keysLabel = [] { return QStringLiteral("⌃⌥"); };
            // An empty optional says that no key press has been seen yet, which is a different
            // state from a time of zero.
            d.highlighter.keysSeenAt = [] { return std::optional<qint64>(); };
            d.appName = QStringLiteral("Hobbet");
            d.trustCommand = [command] { return command; };
            return d;
        };
        rig.open(SettingsPane::screenshots);
        auto* view = rig.view->findChild<gui::CaptureDiagnosticView*>();
        ASSERT_TRUE(view);
        const auto button = [&](const char* name) { return view->findChild<QPushButton*>(name); };
        ASSERT_TRUE(button("copy") && button("reopen") && button("settings"));
        button("copy")->click();
        ASSERT_EQ(rig.copied.size(), 1);
        // The clipboard text is compared with the view's own model, so the test follows the
        // report's wording instead of repeating it.
        EXPECT_EQ(rig.copied[0], view->model().text());
        button("reopen")->click();
        EXPECT_EQ(rig.asked, QStringList{"reopen"});
        button("settings")->click();
        // With a command the button copies it as the second text, after the report, and value(1)
        // gives an empty string instead of failing on the index if nothing was copied. Without one
        // the request list grows from "reopen" to "reopen", "welcome".
        if (command)
            EXPECT_EQ(rig.copied.value(1), *command);
        else
            EXPECT_EQ(rig.asked, (QStringList{"reopen", "welcome"}));
    }
}

// Goes from the defaults through each group of rows: the chord, the mode, the numbering of
// pictures and the target. The chord's keys are written into several texts on this pane, so after
// a change the label and the footer are both checked, not just the highlighter.
TEST(SettingsHighlight, TheRowsReadTheHighlighterAndAChordChangeShowsEverywhereAtOnce)
{
    SettingsRig rig;
    rig.open(SettingsPane::screenshots);
    // Only the public edition shows the capture switch here.
    EXPECT_EQ(rig.control<QCheckBox>("feature:capture"), nullptr);
    QCheckBox* chord = rig.setting<QCheckBox>("chord");
    ASSERT_TRUE(chord);
    // The expected text goes through Shown::words as well, so it is compared in the form the
    // window displays and not with the raw key glyphs.
    EXPECT_EQ(gui::SettingsForm::words(chord), gui::Shown::words("Start with ⌃⌥ (hold, then drag)"));
    // The picker holds its key masks as decimal text, so 0xC0000 is looked up as "786432".
    EXPECT_EQ(picked(rig.setting<QComboBox>("Keys")), QString::number(0xC0000));
    EXPECT_EQ(picked(rig.setting<QComboBox>("Mode")), "area");
    EXPECT_EQ(picked(rig.setting<QComboBox>("Finish when I let go of")), "mouse");
    EXPECT_EQ(picked(rig.setting<QComboBox>("Lines between pictures")), "1");
    EXPECT_EQ(rig.setting<QComboBox>("Lines between pictures")->itemText(1), "1 (default)");
    // The question-box rows wait for their labs switch.
    EXPECT_EQ(rig.setting<QCheckBox>("Circle + ask: a question box after each capture"), nullptr);

    pick(rig.setting<QComboBox>("Keys"), QString::number(0x180000));
    EXPECT_EQ(rig.highlighter->trigger(), 0x180000u);
    // The mask is stored as a plain number: 0x180000 is 1 x 1048576 + 8 x 65536 = 1572864. The
    // type is spelled out as qint64 so that the expected QVariant holds a 64-bit integer.
    EXPECT_EQ(rig.stored("highlight.keys"), QVariant(qint64(1572864)));
    rig.settle();
    EXPECT_EQ(gui::SettingsForm::words(rig.setting<QCheckBox>("chord")),
              gui::Shown::words("Start with ⌥⌘ (hold, then drag)"));
    // There are several footers and their order is not part of the test, so it is enough that one
    // of them has the new keys in it.
    bool footer = false;
    for (const QLabel* l : rig.view->content()->findChildren<QLabel*>("footer"))
        footer
            |= l->text()
               == gui::Shown::words("What you draw with ⌥⌘, on the screen and in the picture that goes into Claude.");
    EXPECT_TRUE(footer);

    rig.setting<QCheckBox>("chord")->click();
    EXPECT_FALSE(rig.highlighter->enabled());
    rig.settle();
    // Keys and the finishing rule mean nothing without the chord, so both are disabled along with
    // it. Mode also applies to a Highlight started some other way and has to remain usable, which
    // the next lines prove by changing it.
    EXPECT_FALSE(rig.setting<QComboBox>("Keys")->isEnabled());
    EXPECT_FALSE(rig.setting<QComboBox>("Finish when I let go of")->isEnabled());
    EXPECT_TRUE(rig.setting<QComboBox>("Mode")->isEnabled());
    pick(rig.setting<QComboBox>("Mode"), "draw");
    EXPECT_EQ(rig.highlighter->mode(), HighlightMode::draw);
    EXPECT_EQ(rig.stored("captureMode"), QVariant("draw"));
    rig.settle();

    rig.setting<QCheckBox>("Number pictures: 🖼 1, 🖼 2, …")->click();
    EXPECT_EQ(rig.stored("screenshots.number"), QVariant(false));
    rig.settle();
    EXPECT_FALSE(rig.setting<QComboBox>("Lines between pictures")->isEnabled());
    // Disabling the row must not store a value for it. With nothing stored, the default of 1 still
    // applies when numbering is switched on again.
    EXPECT_FALSE(rig.stored("screenshots.lines").has_value());

    // Send to: the footer follows the choice at once.
    QRadioButton* clipboard = rig.control<QRadioButton>("setting:Send to:clipboard");
    ASSERT_TRUE(clipboard);
    clipboard->click();
    EXPECT_EQ(rig.stored("pasteTarget"), QVariant("clipboard"));
    // The stored word is also read back through PasteTargets, which is how code outside the pane
    // learns the target.
    EXPECT_EQ(PasteTargets::current(*rig.dock.defaults), PasteTarget::clipboard);
    rig.settle();
    bool explained = false;
    for (const QLabel* l : rig.view->content()->findChildren<QLabel*>("footer"))
        explained |= l->text()
                     == gui::Shown::words("Nothing is pasted for you. You'll hear a pop, then press ⌘V in any app.");
    EXPECT_TRUE(explained);
}

// The public edition has its own list of targets and a capture switch on this pane. The second
// half takes the permission button through a refusal and then a grant, and the chord rows may
// return only after the grant.
TEST(SettingsHighlight, ThePublicEditionsTargetsAndThePermissionButtonAsksForScreenRecordingItself)
{
    SettingsRig rig(Flavor::mossby);
    // Taken away before the pane opens, so that it is first drawn in the state without permission.
    rig.highlighter->setCanCapture(false);
    rig.open(SettingsPane::screenshots);
    EXPECT_NE(rig.control<QCheckBox>("feature:capture"), nullptr);
    QStringList targets;
    // Object names have three fields separated by colons. Section 2, counted from zero, turns
    // "setting:Send to:claude" into "claude".
    for (QRadioButton* r : rig.view->content()->findChildren<QRadioButton*>())
        targets << r->objectName().section(':', 2);
    EXPECT_EQ(targets, (QStringList{"claude", "grok", "front", "clipboard"}));
    EXPECT_EQ(rig.control<QRadioButton>("setting:Send to:claude")->text(), "Claude's message box");
    // Without screen recording the button stands where the chord rows were.
    EXPECT_EQ(rig.setting<QCheckBox>("chord"), nullptr);
    QPushButton* allow = rig.setting<QPushButton>("Allow Screen Recording…");
    ASSERT_TRUE(allow);
    allow->click();
    EXPECT_EQ(rig.asked, QStringList{"screen"});
    // The rig's answer is still a refusal here. The request was made, but asking alone must not
    // count as having permission, and the button has to be there for another try.
    EXPECT_FALSE(rig.highlighter->canCapture());
    rig.settle();
    ASSERT_TRUE(rig.setting<QPushButton>("Allow Screen Recording…"));
    rig.screenAnswer = true;
    rig.setting<QPushButton>("Allow Screen Recording…")->click();
    EXPECT_TRUE(rig.highlighter->canCapture());
    rig.settle();
    EXPECT_NE(rig.setting<QCheckBox>("chord"), nullptr);
}

TEST(SettingsSnippets, WhereAccessibilityIsTheDesktopsSwitchThePaneGivesItsCommandToCopy)
{
    // Linux: no pane to ask in, so a button that asks would do nothing; the command instead.
    SettingsRig rig;
    // Trust and the command are both set before open(), since together they decide which of three
    // things the pane draws: the typing switch, a button that asks, or a button that copies.
    rig.expander->setTrusted(false);
    rig.trustCommand = "gsettings set org.gnome.desktop.interface toolkit-accessibility true";
    rig.open(SettingsPane::lenses);
    EXPECT_FALSE(rig.setting<QPushButton>("Allow Accessibility…"));
    QStringList notes;
    for (const QLabel* l : rig.view->content()->findChildren<QLabel*>())
        notes << l->text();
    // All the labels are joined before the search, so the test does not depend on which label
    // carries the sentence.
    EXPECT_TRUE(notes.join('\n').contains("Turn it on with \u201Cgsettings set org.gnome.desktop.interface "
                                          "toolkit-accessibility true\u201D in a terminal"))
        << notes.join('\n').toStdString();
    QPushButton* copy = rig.setting<QPushButton>("Copy Command");
    ASSERT_TRUE(copy);
    copy->click();
    EXPECT_EQ(rig.copied, QStringList{*rig.trustCommand});
    // Copying is all the button does. A request to the app as well would lead to the prompt that
    // this desktop does not have.
    EXPECT_TRUE(rig.asked.isEmpty()) << rig.asked.join(',').toStdString();
}

// Covers three separate things on one pane: the sets with their counts, the answer style written
// to a file, and the button that asks for trust. Sets and styles are connected, because a style
// can belong to a set and is no longer offered when that set is off.
TEST(SettingsSnippets, SetsCountsTheAnswerStyleAndTheTrustButton)
{
    SettingsRig rig;
    rig.expander->setTrusted(false);
    rig.open(SettingsPane::lenses);
    // The set is found by its id, "My lenses", while the pane shows "My snippets". The id is what
    // gets stored, so the two must not be confused when a title is reworded.
    EXPECT_EQ(gui::SettingsForm::words(rig.control<QCheckBox>("set:My lenses")), "My snippets  2");
    EXPECT_EQ(gui::SettingsForm::words(rig.control<QCheckBox>("set:Fun")), "Fun  1");
    QComboBox* style = rig.setting<QComboBox>("Agents talk");
    ASSERT_TRUE(style);
    EXPECT_EQ(optionValues(style), (QStringList{"", "brief", "formal", "pirate"}));
    EXPECT_EQ(picked(style), "");
    pick(style, "formal");
    EXPECT_EQ(rig.agents->mode(), std::optional<QString>("formal"));
    QFile mode(rig.dock.dir.filePath("home/mode"));
    ASSERT_TRUE(mode.open(QIODevice::ReadOnly));
    // The style is also kept in a file in the data home, as one word and a line end. Reading the
    // raw bytes pins down that format for whatever else reads the file.
    EXPECT_EQ(mode.readAll(), "formal\n");
    rig.settle();
    EXPECT_EQ(picked(rig.setting<QComboBox>("Agents talk")), "formal");

    rig.control<QCheckBox>("set:Fun")->click();
    // The library keeps the sets that are off, not those that are on, so a set it has not met
    // before starts out on.
    EXPECT_EQ(rig.library().offSets(), QSet<QString>{"Fun"});
    EXPECT_TRUE(rig.stored("lens.sets.off").has_value());
    rig.settle();
    // "pirate" comes from the Fun set and goes with it, while "brief" and "formal" stay.
    EXPECT_EQ(optionValues(rig.setting<QComboBox>("Agents talk")), (QStringList{"", "brief", "formal"}));
    rig.control<QCheckBox>("set:Fun")->click();
    EXPECT_TRUE(rig.library().offSets().isEmpty());

    // Without trust the abbreviation switch is a button that asks, and stays while refused.
    EXPECT_EQ(rig.setting<QCheckBox>("Type ;name in Claude to paste a snippet"), nullptr);
    rig.setting<QPushButton>("Allow Accessibility…")->click();
    rig.settle();
    EXPECT_EQ(rig.asked, QStringList{"trust"});
    // The first request was refused, so the pane is drawn again with the same button. With
    // trustAnswer set, the second click succeeds and the switch takes the button's place.
    ASSERT_TRUE(rig.setting<QPushButton>("Allow Accessibility…"));
    rig.trustAnswer = true;
    rig.setting<QPushButton>("Allow Accessibility…")->click();
    rig.settle();
    QCheckBox* typing = rig.setting<QCheckBox>("Type ;name in Claude to paste a snippet");
    ASSERT_TRUE(typing);
    typing->click();
    EXPECT_FALSE(rig.expander->enabled());

    rig.setting<QPushButton>("Edit snippets…")->click();
    rig.setting<QPushButton>("Restore default snippets…")->click();
    // The first two entries are the two trust requests made above, so mid(2) leaves what these two
    // buttons asked for.
    EXPECT_EQ(rig.asked.mid(2), (QStringList{"snippets", "restore"}));
    // The public edition has no chat: the picker speaks of Claude's style.
    SettingsRig pub(Flavor::mossby);
    pub.open(SettingsPane::lenses);
    EXPECT_NE(pub.setting<QComboBox>("Claude's style"), nullptr);
}

// One picker controls two settings: whether the session row is shown, which is a feature switch,
// and on which side of the dock it sits. "hidden" changes just the first, so the side is
// remembered. The background, tile and open state rows follow with their own stores.
TEST(SettingsDock, TheSessionRowPickerWritesTheSwitchAndTheSide)
{
    SettingsRig rig(Flavor::hobbet, {}, {{"feature.sessions", false}});
    rig.open(SettingsPane::dock);
    QComboBox* row = rig.setting<QComboBox>("Search, New, Window");
    ASSERT_TRUE(row);
    EXPECT_EQ(picked(row), "hidden");
    int notes = 0;
    const auto note = QObject::connect(rig.features.get(), &Features::versionChanged, [&] { ++notes; });
    pick(row, "above");
    // Going from "hidden" to "above" changes both the feature and the side, yet listeners to the
    // features must be told once.
    EXPECT_EQ(notes, 1);
    EXPECT_TRUE(rig.features->isOn(Feature::sessions));
    EXPECT_TRUE(rig.dock.overlay->rowAbove());
    rig.settle();
    pick(rig.setting<QComboBox>("Search, New, Window"), "hidden");
    EXPECT_FALSE(rig.features->isOn(Feature::sessions));
    EXPECT_TRUE(rig.dock.overlay->rowAbove()) << "hidden keeps the side";
    rig.settle();
    pick(rig.setting<QComboBox>("Search, New, Window"), "below");
    QObject::disconnect(note);
    EXPECT_TRUE(rig.features->isOn(Feature::sessions));
    EXPECT_FALSE(rig.dock.overlay->rowAbove());
    EXPECT_EQ(rig.stored("dock.rowAbove"), QVariant(false));

    rig.settle();
    EXPECT_EQ(picked(rig.setting<QComboBox>("Background, light")), "glass");
    // Light and dark have separate keys. Both start at "glass", and picking "paper" below is
    // stored under the light key.
    EXPECT_EQ(picked(rig.setting<QComboBox>("Background, dark")), "glass");
    EXPECT_EQ(rig.setting<SegmentedPicker>("Tiles")->chosen(), "raised");
    pick(rig.setting<QComboBox>("Background, light"), "paper");
    EXPECT_EQ(rig.stored("dock.bg.light"), QVariant("paper"));
    EXPECT_EQ(DockLook::lightKey(*rig.dock.defaults), "paper");
    rig.settle();
    static_cast<QAbstractButton*>(rig.setting<SegmentedPicker>("Tiles")->segment("flat"))->click();
    EXPECT_EQ(DockLook::tileStyle(*rig.dock.defaults), "flat");

    // The dock is closed from outside the pane first, so the check box has to follow a change it
    // did not make before it is clicked in both directions.
    rig.dock.overlay->setDockOpen(false);
    rig.settle();
    ASSERT_FALSE(rig.setting<QCheckBox>("Show the dock")->isChecked());
    rig.setting<QCheckBox>("Show the dock")->click();
    EXPECT_TRUE(rig.dock.overlay->dockOpen());
    rig.settle();
    rig.setting<QCheckBox>("Show the dock")->click();
    EXPECT_FALSE(rig.dock.overlay->dockOpen());
    // Closing the dock does not hide the overlay itself.
    EXPECT_TRUE(rig.dock.overlay->visible());
}

// This edition's sidebar has no Dock row, so the pane is opened by its id. It must still leave out
// the rows for features the edition does not have.
TEST(SettingsDock, TheTeamEditionShowsOnlyTheDockAndItsLook)
{
    SettingsRig rig(Flavor::lumora);
    rig.open(SettingsPane::dock);
    QStringList toggles;
    // Each check box on the pane is collected, not just the expected one, so a row that slips into
    // this edition fails the comparison.
    for (QCheckBox* b : rig.view->content()->findChildren<QCheckBox*>())
        toggles << gui::SettingsForm::words(b);
    EXPECT_EQ(toggles, QStringList{"Show the dock"});
    EXPECT_EQ(rig.setting<QComboBox>("Search, New, Window"), nullptr);
    EXPECT_NE(rig.setting<QComboBox>("Background, light"), nullptr);
}

// Each row is checked in the running VoiceAgent as well as in the store. The talk switch and the
// chord are independent, which the end of the test shows: with the keys switched off the picker
// still has the chord chosen earlier.
TEST(SettingsVoice, TheTalkKeysTheirChordAndTheAnswerStyleGoToTheVoiceAgent)
{
    SettingsRig rig;
    rig.open(SettingsPane::voice);
    QCheckBox* keys = rig.setting<QCheckBox>(VoicePane::talkLabel);
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->isChecked());
    QComboBox* hold = rig.setting<QComboBox>("Hold to talk");
    ASSERT_TRUE(hold);
    EXPECT_EQ(optionValues(hold), (QStringList{"fn+control", "fn", "fn+option", "control+option", "right-command"}));
    EXPECT_EQ(picked(hold), "fn+control");
    pick(hold, "right-command");
    // The agent holds the whole hotkey and the store just its id, so the two are compared by id.
    EXPECT_EQ(rig.voiceAgent->hotkey().id, "right-command");
    EXPECT_EQ(rig.stored("voiceHotkey"), QVariant("right-command"));
    rig.settle();
    pick(rig.setting<QComboBox>("Answer style"), "brief");
    EXPECT_EQ(rig.voiceAgent->style(), VoiceAgent::Style::brief);
    EXPECT_EQ(rig.stored("voiceStyle"), QVariant("brief"));
    rig.settle();
    rig.setting<QCheckBox>(VoicePane::talkLabel)->click();
    EXPECT_FALSE(rig.voiceAgent->enabled());
    EXPECT_EQ(rig.stored("voiceAgent"), QVariant(false));
    rig.settle();
    EXPECT_EQ(picked(rig.setting<QComboBox>("Hold to talk")), "right-command");
    EXPECT_FALSE(rig.setting<QCheckBox>(VoicePane::talkLabel)->isChecked());
}

// Works through the speaking side first, with two voices and reading aloud, then the listening
// side, where the recognizer decides whether a language can be chosen at all. The expected lists
// rest on the files created below, so those names and the voice ids belong together.
TEST(SettingsVoice, TheVoicesTheRecognizerAndTheLanguageAreTheVoicesOwn)
{
    SettingsRig rig;
    // A neural voice model and two of its voices in the data home.
    const QString kokoro = rig.dock.dir.filePath("home/voices/kokoro");
    // Creates the parent folder as well, since the path passed includes "voices" below the model's
    // own folder.
    QDir().mkpath(kokoro + "/voices");
    for (const QString& file :
         {kokoro + "/model.onnx", kokoro + "/voices/af_heart.bin", kokoro + "/voices/bm_lewis.bin"}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte is enough: the test needs the voices to be listed and does not speak with them.
        f.write("x");
    }
    // Made after the files are in place and before the pane opens, so that both can find the two
    // voices.
    DesktopVoice& voice = rig.withVoice();
    rig.open(SettingsPane::voice);
    QComboBox* english = rig.setting<QComboBox>("Voice");
    ASSERT_TRUE(english);
    // The first option names the voice that it would use, worked out from what is installed, but
    // its value is not that voice's id. It is a choice of its own and not a duplicate of
    // kokoro:af_heart.
    EXPECT_EQ(english->itemText(0), "Best: Kokoro Heart");
    EXPECT_EQ(picked(english), "");
    const QStringList offered = optionValues(english);
    // The two files appear as kokoro:af_heart and kokoro:bm_lewis. Just the first five options are
    // compared, and whatever follows them is left open.
    EXPECT_EQ(offered.mid(0, 5),
              (QStringList{"", "kokoro:af_heart", "kokoro:bm_lewis", "kokoro:qwen:ryan", "kokoro:qwen:aiden"}));
    pick(english, "kokoro:af_heart");
    EXPECT_EQ(voice.voiceID(), "kokoro:af_heart");
    EXPECT_EQ(rig.stored("voiceID"), QVariant("kokoro:af_heart"));
    rig.settle();
    pick(rig.setting<QComboBox>("Chinese voice"), "kokoro:qwen:uncle_fu");
    // The Chinese voice has its own key, so choosing it does not disturb the voice stored just
    // before.
    EXPECT_EQ(rig.stored("chineseVoice"), QVariant("kokoro:qwen:uncle_fu"));
    rig.settle();
    rig.setting<QCheckBox>(VoicePane::autoSpeakLabel)->click();
    EXPECT_TRUE(voice.autoSpeak());
    EXPECT_EQ(rig.stored("autoSpeak"), QVariant(true));
    rig.settle();

    // Nothing stored: the recognizer installed with the system is chosen, and its note stands
    // where "I speak" would.
    QComboBox* recognizer = rig.setting<QComboBox>("Recognizer");
    ASSERT_TRUE(recognizer);
    EXPECT_EQ(picked(recognizer), "whisper:pocketsphinx-en-us");
    // No Whisper model can load on this machine: none is offered, and the pane says why.
    EXPECT_EQ(optionValues(recognizer), (QStringList{"apple", "whisper:pocketsphinx-en-us"}));
    bool why = false;
    // isVisibleTo asks whether the note would be seen if the content were, so a note that exists
    // but is hidden does not count, and the test does not depend on the window's own visibility.
    for (const QLabel* l : rig.view->content()->findChildren<QLabel*>("note"))
        why |= l->text() == VoicePane::whisperLeftOutNote() && l->isVisibleTo(rig.view->content());
    EXPECT_TRUE(why);
    EXPECT_EQ(rig.setting<QComboBox>("I speak"), nullptr);
    // Several notes can be on the pane and findChild returns the first match, so this also
    // requires the recognizer's note to come before the others.
    const QLabel* note = rig.view->content()->findChild<QLabel*>("note");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->text().startsWith("It hears English")) << note->text().toStdString();
    pick(recognizer, "apple");
    EXPECT_EQ(rig.stored("recognizer"), QVariant("apple"));
    rig.settle();
    QComboBox* language = rig.setting<QComboBox>("I speak");
    ASSERT_TRUE(language);
    EXPECT_EQ(picked(language), "en-US");
    pick(language, "de-DE");
    EXPECT_EQ(rig.stored("voiceLanguage"), QVariant("de-DE"));
    // The stored id also has to resolve to a language in the running voice, where an unknown id
    // would give another result.
    EXPECT_EQ(voice.language().id, "de-DE");
    rig.settle();
    // The note under the picker follows the choice, so after de-DE one of the notes has to begin
    // with the German name of the language.
    bool said = false;
    for (const QLabel* l : rig.view->content()->findChildren<QLabel*>("note"))
        said |= l->text().startsWith("Deutsch ");
    EXPECT_TRUE(said);
}

// Builds a real menu from the menu model, so the title, the shortcut and the service behind the
// row are tested together, without a settings window.
TEST(SettingsOpening, TheMenuBarsSettingsRowTakesCtrlCommaAndOpensTheWindow)
{
    MenuContext ctx = MenuContext::standard();
    int opened = 0;
    // Put into the context before the model is built from it, so that the row gets this counter as
    // its action.
    ctx.services.settingsOpen = [&opened] { ++opened; };
    QMenu menu;
    gui::fillMenu(&menu, MenuModel::applicationMenu(ctx).children);
    // The row is found by its exact title, ending in the ellipsis character and not in three dots.
    QAction* row = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == "Settings…")
            row = a;
    ASSERT_TRUE(row);
    EXPECT_EQ(row->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Runs the action as a click or the shortcut would, without the menu having to be opened.
    row->trigger();
    EXPECT_EQ(opened, 1);
}

// A hidden window draws nothing, which saves work but leaves it out of date. The test changes a
// setting behind its back and checks both halves: the old value while hidden, the new one after
// show().
TEST(SettingsOpening, AClosedWindowReadsWhatChangedMeanwhileWhenItShowsAgain)
{
    SettingsRig rig;
    rig.open(SettingsPane::general);
    rig.view->hide();
    // Written straight to the defaults, as any other part of the app could do, so no control of
    // the pane takes part in the change.
    look_settings::clockStyle.set(*rig.dock.defaults, QStringLiteral("24"));
    rig.settle();
    EXPECT_EQ(picked(rig.setting<QComboBox>("Clock")), "system") << "nothing drawn while closed";
    rig.view->show();
    rig.settle();
    EXPECT_EQ(picked(rig.setting<QComboBox>("Clock")), "24");
}

// Three switches depend on each other: the labs switch brings the two rows, and the first row
// enables the second. The labs switch is then turned off in the Features pane, and the rows have
// to go.
TEST(SettingsHighlight, TheQuestionBoxRowsFollowTheirLabsSwitch)
{
    SettingsRig rig(Flavor::hobbet, {}, {{"labs.circleAsk", true}});
    rig.open(SettingsPane::screenshots);
    QCheckBox* ask = rig.setting<QCheckBox>("Circle + ask: a question box after each capture");
    QCheckBox* voice = rig.setting<QCheckBox>("Talk in the question box, hear the answer");
    ASSERT_TRUE(ask && voice);
    EXPECT_FALSE(voice->isEnabled());
    ask->click();
    EXPECT_TRUE(rig.highlighter->askAfterCapture());
    EXPECT_EQ(rig.stored("askAfterCapture"), QVariant(true));
    rig.settle();
    // The earlier pointer belongs to the pane as it was before the redraw, so the switch is looked
    // up again before its new state is read.
    voice = rig.setting<QCheckBox>("Talk in the question box, hear the answer");
    ASSERT_TRUE(voice);
    EXPECT_TRUE(voice->isEnabled());
    voice->click();
    EXPECT_TRUE(rig.highlighter->askWithVoice());
    // The Features pane's labs switch takes them away again.
    rig.open(SettingsPane::features);
    // The labs switch has the same label here as the row it controls on the Highlight pane, so the
    // open pane decides which of the two is found.
    rig.setting<QCheckBox>("Circle + ask: a question box after each capture")->click();
    rig.settle();
    rig.open(SettingsPane::screenshots);
    EXPECT_EQ(rig.setting<QCheckBox>("Talk in the question box, hear the answer"), nullptr);
}

// Checks the store of panes drawn ahead: it fills while the app is idle, it is used as it stands
// on a switch, and it is thrown away after a change. Keeping a pane past a change would show old
// values.
TEST(SettingsOpening, PanesAreDrawnAheadWhileIdleAndDrawnAgainAfterAChange)
{
    SettingsRig rig;
    gui::SettingsView& view = rig.open(SettingsPane::general);
    // Drawing ahead waits for idle turns of the event loop. Twenty turns leave room for the twelve
    // panes expected below.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    // Finds the panes by the prefix of their object names. Children come back in the order they
    // were added, which depends on the drawing, so the names are sorted to make the comparison
    // stable.
    auto drawn = [&] {
        QStringList ids;
        for (QWidget* w : view.findChildren<QWidget*>(QRegularExpression("^pane:")))
            ids << w->objectName();
        ids.sort();
        return ids;
    };
    // Toolbox is in this edition's sidebar but not in this list: it is not drawn until someone
    // opens it.
    EXPECT_EQ(drawn(), (QStringList{"pane:dock", "pane:features", "pane:general", "pane:guide", "pane:lenses",
                                    "pane:location", "pane:models", "pane:screenshots", "pane:support", "pane:telegram",
                                    "pane:tracking", "pane:voice"}));
    // A switch shows the pane drawn ahead, as it was.
    QWidget* ahead = view.findChild<QWidget*>("pane:dock");
    rig.nav.setPane(SettingsPane::dock);
    // The same pointer, and not merely an equal pane, proves that nothing was built again for the
    // switch.
    EXPECT_EQ(view.content(), ahead);
    EXPECT_TRUE(ahead->isVisible());
    // A change may show anywhere: the panes drawn ahead go and the shown one is drawn anew.
    rig.setting<QCheckBox>("Show the dock")->click();
    rig.settle();
    EXPECT_NE(view.content(), nullptr);
    EXPECT_NE(view.findChild<QWidget*>("pane:dock"), ahead);
    EXPECT_EQ(rig.setting<QCheckBox>("Show the dock")->isChecked(), rig.dock.overlay->dockOpen());
}

// A Wayland desktop that binds no shortcuts for apps: the Highlight and Voice panes give, in
// place of the keys they cannot watch, the command a shortcut of the desktop's own runs, with a
// Copy button; where the desktop binds them the pickers stay.
TEST(SettingsWayland, WithoutTheShortcutsPortalThePanesGiveTheCommandsToBind)
{
    const QString socket = LocalCommands::socketPath(QStringLiteral("com.corvane.hobbet"));
    // Builds the expected command independently of the app's own function. The doubled backslash
    // leaves \\n for perl to turn into a line end, and the socket goes in as an argument, outside
    // the perl text. The two-string arg() replaces both marks in one pass, so a percent sign in
    // the first cannot be taken for the second mark.
    const auto shown = [&](const char* line) {
        return QStringLiteral("perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Peer => $ARGV[0])->print(\"%1\\n\")' "
                              "'%2'")
            .arg(QLatin1String(line), socket);
    };
    {
        SettingsRig rig;
        rig.wayland = true;
        rig.shortcutsMissing = "this desktop has no portal for apps' shortcuts";
        // Stored before the pane opens, so that there is a choice which hiding the row could lose.
        // It is checked again further down.
        rig.highlighter->setFinishOnKeys(true);
        rig.open(SettingsPane::screenshots);
        // Without permission to capture, a button would stand where the key rows are, and the
        // missing Keys picker would prove nothing about shortcuts.
        ASSERT_TRUE(rig.highlighter->canCapture());
        EXPECT_FALSE(rig.setting<QComboBox>("Keys"));
        QLabel* command = rig.control<QLabel>("command:highlight");
        ASSERT_TRUE(command);
        EXPECT_EQ(command->text(), shown("highlight"));
        QStringList notes;
        for (const QLabel* l : rig.view->content()->findChildren<QLabel*>())
            notes << l->text();
        EXPECT_TRUE(notes.join('\n').contains("this desktop binds no shortcuts for apps (this desktop has no portal "
                                              "for apps' shortcuts)"))
            << notes.join('\n').toStdString();
        // Where a person makes one on GNOME, and nothing the command does not need (it once named
        // netcat); no switch for a chord nothing sees.
        EXPECT_TRUE(notes.join('\n').contains("GNOME: Settings › Keyboard › View and Customize Shortcuts › Custom "
                                              "Shortcuts; sway or i3: a line \"bindsym <keys> exec <command>\" in its "
                                              "config) that runs this command:"))
            << notes.join('\n').toStdString();
        EXPECT_FALSE(notes.join('\n').contains("netcat")) << notes.join('\n').toStdString();
        EXPECT_FALSE(rig.setting<QCheckBox>("chord"));
        // Nor a choice of letting go of keys the desktop's shortcut never holds; the stored choice
        // is kept for keys the app can watch.
        EXPECT_FALSE(rig.setting<QComboBox>("Finish when I let go of"));
        EXPECT_TRUE(notes.join('\n').contains("Started by your desktop's shortcut, a Highlight finishes when you let "
                                              "go of the mouse: no keys stay held to let go of."))
            << notes.join('\n').toStdString();
        EXPECT_TRUE(rig.highlighter->finishOnKeys());
        QPushButton* copy = rig.control<QPushButton>("copy:highlight");
        ASSERT_TRUE(copy);
        copy->click();
        // What is copied has to be exactly the command on the screen, since the user binds one
        // after reading the other.
        EXPECT_EQ(rig.copied, QStringList{command->text()});

        rig.open(SettingsPane::voice);
        EXPECT_FALSE(rig.setting<QComboBox>("Hold to talk"));
        QLabel* start = rig.control<QLabel>("command:talk start");
        QLabel* stop = rig.control<QLabel>("command:talk stop");
        ASSERT_TRUE(start && stop);
        EXPECT_EQ(start->text(), shown("talk start"));
        EXPECT_EQ(stop->text(), shown("talk stop"));
        rig.control<QPushButton>("copy:talk stop")->click();
        // The highlight command was copied earlier in this test, so the newest entry is the one to
        // look at.
        EXPECT_EQ(rig.copied.last(), stop->text());
        // GNOME runs a shortcut's command at the press only: the two commands go on two keys.
        QStringList voiceNotes;
        for (const QLabel* l : rig.view->content()->findChildren<QLabel*>())
            voiceNotes << l->text();
        EXPECT_TRUE(voiceNotes.join('\n').contains("Where the desktop runs a command only when keys are pressed, as "
                                                   "GNOME does, give them two keys: the first starts listening, the "
                                                   "second sends what you said."))
            << voiceNotes.join('\n').toStdString();
    }
    {
        SettingsRig rig;
        rig.wayland = true; // with the portal: the desktop binds them, the pickers stay
        rig.open(SettingsPane::screenshots);
        EXPECT_TRUE(rig.setting<QComboBox>("Keys"));
        EXPECT_FALSE(rig.control<QLabel>("command:highlight"));
        EXPECT_TRUE(rig.setting<QComboBox>("Finish when I let go of"));
        rig.open(SettingsPane::voice);
        EXPECT_TRUE(rig.setting<QComboBox>("Hold to talk"));
    }
}

// The command shown runs with what every Debian system has (a shell and perl, whose socket
// modules are essential): run with nothing else on its PATH, it hands the running app its line.
TEST(SettingsWayland, TheCommandToBindNeedsNothingBeyondTheEssentialPackages)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("bin");
    // Links to the real programs are put in a folder of their own. That folder becomes the whole
    // PATH, so a command that called for some third program would fail here.
    for (const char* program : {"sh", "perl"})
        ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QLatin1String(program)),
                                dir.filePath(QStringLiteral("bin/") + QLatin1String(program))));
    // Set before the first call of socketPath, so that the socket is made inside the temporary
    // folder and a running app's own socket is left alone. The listener and the command both
    // derive their path from it.
    const support::ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString id = QStringLiteral("com.corvane.hobbet");
    QLocalServer app;
    ASSERT_TRUE(app.listen(LocalCommands::socketPath(id))) << qPrintable(app.errorString());
    for (const QByteArray& line : {LocalCommands::highlight, LocalCommands::talkStart, LocalCommands::talkStop}) {
        SCOPED_TRACE(line.constData());
        QProcess shell;
        // Starts empty and gets PATH alone, so the shell inherits nothing from the test. It does
        // not need XDG_RUNTIME_DIR, because the socket's path is already written into the command.
        QProcessEnvironment env;
        env.insert("PATH", dir.filePath("bin"));
        shell.setProcessEnvironment(env);
        shell.start(dir.filePath("bin/sh"), {QStringLiteral("-c"), LocalCommands::shellCommand(id, line)});
        ASSERT_TRUE(app.waitForNewConnection(10000)) << shell.readAllStandardError().constData();
        QLocalSocket* peer = app.nextPendingConnection();
        QByteArray got;
        // A local socket may deliver the line in pieces, so reading goes on until the line end
        // arrives. If nothing more comes within 10 seconds the loop stops, and the comparison
        // below reports what was received.
        while (!got.endsWith('\n') && peer->waitForReadyRead(10000))
            got += peer->readAll();
        // Exactly the line and one line end: a missing end would leave a reader waiting, and extra
        // bytes would look like a second command.
        EXPECT_EQ(got, line + '\n');
        ASSERT_TRUE(shell.waitForFinished(10000));
        EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();
        // The socket would otherwise stay with the server until the test ends. Deleting it closes
        // each round's connection before the next command starts.
        delete peer;
    }
}

// On Wayland the snippet expander cannot see what is typed in Claude: the pane says so and
// offers no switch for it.
TEST(SettingsSnippets, OnWaylandThePaneSaysSnippetsComeFromTheMenu)
{
    SettingsRig rig;
    rig.wayland = true;
    rig.open(SettingsPane::lenses);
    EXPECT_FALSE(rig.setting<QCheckBox>("Type ;name in Claude to paste a snippet"));
    EXPECT_FALSE(rig.setting<QPushButton>("Allow Accessibility…"));
    QStringList notes;
    for (const QLabel* l : rig.view->content()->findChildren<QLabel*>())
        notes << l->text();
    // This is a list, so contains() asks for a label whose whole text equals the note. On the next
    // line it is a search within one string.
    EXPECT_TRUE(notes.contains(SnippetsPane::waylandNote)) << notes.join('\n').toStdString();
    EXPECT_TRUE(SnippetsPane::waylandNote.contains("Wayland gives no app the keys typed in another"));
}

// A change of the assistant's tools in the Toolbox pane reaches the process's word of it, which
// the live sessions' holders follow.
TEST(SettingsToolbox, AChangeOfTheAssistantsToolsIsPassedOnToTheProcess)
{
    SettingsRig rig;
    rig.open(SettingsPane::toolbox);
    auto* pane = rig.view->findChild<ToolboxPane*>();
    ASSERT_TRUE(pane);
    int heard = 0;
    // The shared object lives as long as the process, while the lambda refers to a local counter.
    // The connection therefore has to be dropped before the test returns, or a later change in
    // another test would write to a counter that is gone.
    const QMetaObject::Connection c = QObject::connect(&ChatTools::shared(), &ChatTools::changed, [&] { ++heard; });
    // Sent from the pane's model directly, so the test covers the link from the pane to the shared
    // object and does not depend on which tools are listed.
    emit pane->model().chatToolsChanged();
    QObject::disconnect(c);
    EXPECT_EQ(heard, 1);
}

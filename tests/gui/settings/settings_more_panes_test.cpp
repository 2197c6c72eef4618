// The model, guide, assistant, package, location, Chief of Staff and support panes over a
// fixture home: each control reads what its owner holds, a change is stored or handed to its
// service at once, the package keys go through the real engine into a real keyring, and the
// guide's live view reads the simulated desktop.
#include "base/settings/assistant_pane.h"
#include "base/settings/location_pane.h"
#include "base/settings/support_pane.h"
#include "base/settings/usps_keys_model.h"
#include "base/speech/whisper_model.h"
#include "gui/settings/guide_sees_view.h"
#include "gui/settings/ring_preview.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"
#include "gui/shell/shown.h"
#include "settings_rig.h"
#include "support/keyring_session.h"
#include "support/test_paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Finds a radio button by the object name "setting:<group>:<id>", so the Guide model's haiku is
// "setting:Guide model:haiku". The result is null when the open pane has no such choice; tests
// assert on that null to show a choice is absent.
QRadioButton* choiceIn(SettingsRig& rig, const QString& group, const QString& id)
{
    return rig.control<QRadioButton>("setting:" + group + ":" + id);
}

// Selects an entry by the value it carries as item data, not by its shown label, so a renamed
// label does not break a test. The assertion inside ends only this helper: the calling test goes
// on after a value that is not in the list.
void pickIn(QComboBox* combo, const QString& value)
{
    const int i = combo->findData(value);
    ASSERT_GE(i, 0) << value.toStdString();
    combo->setCurrentIndex(i);
    // Qt emits activated only for a user's own choice, and setCurrentIndex does not count as one.
    // The signal is sent by hand so that a handler listening for a user's pick runs too.
    emit combo->activated(i);
}

// Collects the texts of the labels named "footer" under the pane's content, in the order
// findChildren meets them. A pane without footers gives an empty list, which is why callers that
// want only the first use value(0): that yields an empty string instead of reading past the end.
QStringList footersOf(SettingsRig& rig)
{
    QStringList out;
    // As written, before the shown form's typography.
    for (QLabel* l : rig.view->content()->findChildren<QLabel*>("footer"))
        out << l->text();
    return out;
}

// Puts expected texts through gui::Shown::words, so a test can write its plain string and compare
// the result directly with what footersOf returns.
QStringList shownAs(const QStringList& texts)
{
    QStringList out;
    for (const QString& t : texts)
        out << gui::Shown::words(t);
    return out;
}

// Reads a row's value label by the row's name. A missing row gives the marker text "<no row>"
// rather than a null to dereference, so the comparison fails with a readable message instead of
// crashing the test.
QString rowText(SettingsRig& rig, const QString& label)
{
    QLabel* l = rig.setting<QLabel>(label);
    return l ? l->text() : QStringLiteral("<no row>");
}

} // namespace

// Changes both models in the Magic pane, then opens Enhance on the same rig and settings: the
// model picked in the first pane must show as checked in the second without being picked again.
TEST(SettingsMagic, PicksAreStoredLoggedAndShownAlikeInBothPanes)
{
    // The unknown id has to be in the settings before the pane opens, because the case tested is
    // what a pane makes of a value it finds already stored. Opening must not overwrite it with the
    // default it shows.
    SettingsRig rig(Flavor::mossby, {}, {{"enhance.model", "gpt-9"}});
    rig.open(SettingsPane::magic);
    ASSERT_TRUE(choiceIn(rig, "Guide model", "haiku-5-5"));
    EXPECT_TRUE(choiceIn(rig, "Guide model", "haiku-5-5")->isChecked());
    // A stored id that is none of the four shows the default and stays stored.
    EXPECT_TRUE(choiceIn(rig, "Model", "sonnet")->isChecked());
    EXPECT_EQ(rig.stored("enhance.model"), QVariant("gpt-9"));
    const QStringList magicFooters = footersOf(rig);
    // An assertion rather than an expectation, because magicFooters[1] is read further down and
    // would be out of range with fewer than two footers.
    ASSERT_EQ(magicFooters.size(), 2);

    choiceIn(rig, "Model", "opus")->click();
    rig.settle();
    // The whole log is compared, so this also shows that opening the pane and falling back to the
    // default logged nothing: the click's line is the first one.
    EXPECT_EQ(rig.logged, QStringList{"enhance: model opus"});
    EXPECT_EQ(rig.stored("enhance.model"), QVariant("opus"));
    choiceIn(rig, "Guide model", "haiku")->click();
    rig.settle();
    EXPECT_EQ(rig.logged.last(), "guide: model haiku");
    EXPECT_TRUE(choiceIn(rig, "Guide model", "haiku")->isChecked());

    rig.open(SettingsPane::enhance);
    EXPECT_TRUE(choiceIn(rig, "Model", "opus")->isChecked());
    // Null is the expected answer here: the Enhance pane shares the model choice with Magic but
    // does not carry the guide's.
    EXPECT_FALSE(choiceIn(rig, "Guide model", "haiku"));
    // The same Enhance section, footer included.
    EXPECT_EQ(footersOf(rig), QStringList{magicFooters[1]});
    // Each choice reads its name over its note.
    QRadioButton* opus = choiceIn(rig, "Model", "opus");
    EXPECT_EQ(opus->accessibleName(), "Opus 5.5");
    // The note is a label of its own beside the radio button, so the search covers the labels
    // under the button's parent and is satisfied by one whose text starts with the expected words.
    bool noted = false;
    for (QLabel* l : opus->parentWidget()->findChildren<QLabel*>())
        noted = noted || l->text().startsWith("About 3 to 5 seconds. The most careful");
    EXPECT_TRUE(noted);
}

// The switch is still drawn in this edition, but unchecked and disabled. The null lookups for the
// colour row and the live view show that the rows below are left out altogether, not merely
// greyed.
TEST(SettingsGuide, TheFullEditionShowsTheSwitchOffAndNothingBelow)
{
    SettingsRig rig(Flavor::hobbet);
    rig.open(SettingsPane::guide);
    QCheckBox* sw = rig.control<QCheckBox>("feature:guide");
    ASSERT_TRUE(sw);
    EXPECT_FALSE(sw->isChecked());
    EXPECT_FALSE(sw->isEnabled());
    EXPECT_EQ(gui::SettingsForm::words(sw), "Guide me: it rings each thing to click, in any app");
    EXPECT_FALSE(rig.setting<QComboBox>("Colour"));
    EXPECT_FALSE(rig.view->content()->findChild<gui::GuideSeesView*>());
    EXPECT_EQ(footersOf(rig), shownAs({"Ask how to do something in any app; Hobbet rings each thing to click, in "
                                       "order. It uses your own Claude plan, through Claude Code on this Mac."}));
}

// Follows each control to two places: the stored setting and the rig's count of ring redraws. The
// count is what separates settings that alter the ring's look from the one that only limits where
// the guide works.
TEST(SettingsGuide, RingsLookAsChosenAndOnlyALookChangeRedrawsTheGuidesRings)
{
    SettingsRig rig(Flavor::mossby);
    rig.open(SettingsPane::guide);
    ASSERT_TRUE(rig.setting<QComboBox>("Colour"));
    EXPECT_EQ(rig.setting<QComboBox>("Colour")->currentText(), "Red");
    EXPECT_EQ(rig.setting<QComboBox>("Shape")->currentText(), "Box that hugs the control");
    EXPECT_TRUE(rig.setting<QCheckBox>("Blink")->isChecked());
    EXPECT_FALSE(rig.setting<QCheckBox>("Only the app in front")->isChecked());
    // Every colour shows its swatch.
    QComboBox* colours = rig.setting<QComboBox>("Colour");
    EXPECT_EQ(colours->count(), 7);
    for (int i = 0; i < colours->count(); ++i)
        EXPECT_FALSE(colours->itemIcon(i).isNull()) << i;
    gui::RingPreview* preview = rig.view->content()->findChild<gui::RingPreview*>();
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->height(), 150);
    // The box's left edge is at 90 - 26 = 64. After the change to a circle further down it is at
    // 90 - 48 = 42, so the circle reaches 22 further left, and the two numbers tell the shapes
    // apart.
    EXPECT_EQ(preview->ringFrame().left(), 90 - 26.0);
    EXPECT_TRUE(preview->blinking());

    rig.setting<QCheckBox>("Only the app in front")->click();
    rig.settle();
    EXPECT_EQ(rig.stored("guide.frontOnly"), QVariant(true));
    // The setting was stored, yet no redraw was asked for: which apps are covered does not change
    // how a ring looks. The zero also gives the later count a known start.
    EXPECT_EQ(rig.ringRedraws, 0);

    pickIn(rig.setting<QComboBox>("Shape"), "circle");
    rig.settle();
    EXPECT_EQ(rig.stored("guide.ringShape"), QVariant("circle"));
    // The preview is looked up again after the change instead of using the earlier pointer, so the
    // test does not depend on the same widget surviving an update of the pane.
    preview = rig.view->content()->findChild<gui::RingPreview*>();
    EXPECT_TRUE(preview->look().circle);
    EXPECT_EQ(preview->ringFrame().left(), 90 - 48.0);
    pickIn(rig.setting<QComboBox>("Colour"), "green");
    rig.setting<QCheckBox>("Blink")->click();
    rig.settle();
    // One redraw each for the shape, the colour and the blink switch, 3 in all. A fourth would
    // mean that one change was announced twice or that the front-app switch had counted after all.
    EXPECT_EQ(rig.ringRedraws, 3);
    EXPECT_FALSE(rig.view->content()->findChild<gui::RingPreview*>()->blinking());
    EXPECT_EQ(rig.stored("guide.blink"), QVariant(false));

    // A stored shape of no option selects none; the guide draws a box for it.
    rig.dock.defaults->set("guide.ringShape", QStringLiteral("hexagon"));
    rig.settle();
    // An index of -1 is Qt's "nothing selected". The value was written straight into the settings,
    // not through the combo box, so this also shows the open pane following a change made
    // elsewhere.
    EXPECT_EQ(rig.setting<QComboBox>("Shape")->currentIndex(), -1);
    EXPECT_FALSE(rig.view->content()->findChild<gui::RingPreview*>()->look().circle);

    // Switched off, everything below the introduction goes at once.
    rig.control<QCheckBox>("feature:guide")->click();
    rig.settle();
    EXPECT_FALSE(rig.setting<QComboBox>("Colour"));
    EXPECT_FALSE(rig.view->content()->findChild<gui::GuideSeesView*>());
}

// Checks the live view at three moments: while its pane is shown, after a permission is withdrawn,
// and once another pane takes its place.
TEST(SettingsGuide, WhatTheGuideSeesReadsWhileShownAndStopsWhenThePaneGoes)
{
    SettingsRig rig(Flavor::mossby);
    rig.open(SettingsPane::guide);
    gui::GuideSeesView* sees = rig.view->content()->findChild<gui::GuideSeesView*>();
    ASSERT_TRUE(sees);
    EXPECT_TRUE(sees->model().running());
    EXPECT_EQ(sees->value("App in focus"), "Claude");
    EXPECT_EQ(sees->value("Screen"), "Built-in Display, 1440 \u00d7 900");
    EXPECT_EQ(sees->value("Accessibility"), "true");
    // An em dash stands in the row until a count has been read. The count does not come with the
    // first values, so the test waits up to 5 seconds for it before converting the text to a
    // number; the dash itself would convert to 0.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sees->value("Controls it can read") != "\u2014"; }, 5000));
    EXPECT_GT(sees->value("Controls it can read").toInt(), 0);
    // With trust gone the next tick says so.
    rig.dock.sim->grant(platform::sim::Permission::accessibility, false);
    // The permission change alone is not expected to show. Time is moved on so that the view's
    // next reading happens, and the three rows checked after it must all reflect the loss: the old
    // count goes back to the dash rather than staying on screen.
    rig.dock.advance(2000);
    EXPECT_EQ(sees->value("Accessibility"), "false");
    EXPECT_EQ(sees->value("Controls it can read"), "\u2014");
    EXPECT_EQ(sees->value("Window"), "Can't tell without Accessibility");

    rig.nav.setPane(SettingsPane::dock);
    // Read straight after the pane change with no settle between, so the reading has to stop as
    // part of the switch itself and not at some later turn of the event loop.
    EXPECT_FALSE(sees->model().running());
}

// Walks the four uses for their starting labels, then changes two of them and watches the voice
// agent, and last checks that labels and footer follow data changed outside the pane.
TEST(SettingsModels, EachUseStoresItsChoiceAndOnlyTalkingClosesItsConversation)
{
    SettingsRig rig;
    rig.open(SettingsPane::models);
    for (const auto& [use, shown] :
         {std::pair{"chat", "Claude Code's default"}, std::pair{"voice", "Opus 5.5, low effort"},
          std::pair{"phone", "Opus 5.5, low effort"}, std::pair{"agents", "Claude Code's default"}}) {
        QComboBox* c = rig.setting<QComboBox>(QString("model.") + use);
        ASSERT_TRUE(c) << use;
        EXPECT_EQ(c->currentText(), shown) << use;
        EXPECT_EQ(c->count(), 5) << use;
    }
    // Rows are found by their setting's key, "model.voice", while the user reads a label. The
    // first label under the combo's parent is that visible name, and it carries the assistant's
    // name, here Pim.
    EXPECT_EQ(rig.setting<QComboBox>("model.voice")->parentWidget()->findChild<QLabel*>()->text(), "Talk to Pim");

    // The voice agent's model is read after this pick and again after the voice pick below. That
    // order shows that a choice for agents leaves it alone and that its own choice is what reaches
    // it.
    pickIn(rig.setting<QComboBox>("model.agents"), "sonnet");
    rig.settle();
    EXPECT_EQ(rig.stored("model.agents"), QVariant("sonnet"));
    EXPECT_EQ(rig.voiceAgent->model(), "");
    pickIn(rig.setting<QComboBox>("model.voice"), "opus");
    rig.settle();
    // The voice agent read its new model: its next turn starts on it.
    EXPECT_EQ(rig.voiceAgent->model(), "opus");
    pickIn(rig.setting<QComboBox>("model.voice"), "");
    rig.settle();
    EXPECT_EQ(rig.stored("model.voice"), QVariant(""));

    // The labels follow the data home's alias file; the stored value stays the alias.
    QFile f(rig.dock.dir.filePath("home/models.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"sonnet": "claude-sonnet-9-1"})");
    // Closing writes the buffered text to disk. It has to come before the bump, or the labels
    // could be worked out from an empty file.
    f.close();
    rig.view->labs().bump();
    rig.settle();
    QComboBox* agents = rig.setting<QComboBox>("model.agents");
    // The alias file maps sonnet to "claude-sonnet-9-1", and the label made from it reads "Sonnet
    // 9.1". The item data is compared next to show that only the label moved: a run is still given
    // the alias.
    EXPECT_EQ(agents->currentText(), "Sonnet 9.1");
    EXPECT_EQ(agents->currentData().toString(), "sonnet");

    // The note names the guide's own pick as it stands, not a fixed model.
    EXPECT_TRUE(footersOf(rig).value(0).contains("Screen guide uses its own pick, now Haiku 5.5."))
        << footersOf(rig).value(0).toStdString();
    rig.dock.defaults->set("guide.model", QStringLiteral("opus"));
    rig.view->labs().bump();
    rig.settle();
    EXPECT_TRUE(footersOf(rig).value(0).contains("Screen guide uses its own pick, now Opus 5.5."))
        << footersOf(rig).value(0).toStdString();
}

// Starts without any stored bot: the set-up button stands where the on switch and the disconnect
// button would be, and what needs a working bot is disabled, while keeping the computer awake
// stays available.
TEST(SettingsAssistant, AFreshHomeOffersTheSetupAndTheOwnerIsForgottenForANewCode)
{
    SettingsRig rig;
    rig.withTelegram(std::nullopt);
    rig.open(SettingsPane::telegram);
    ASSERT_TRUE(rig.setting<QPushButton>(AssistantPane::setUpLabel));
    EXPECT_FALSE(rig.setting<QCheckBox>(AssistantPane::onLabel));
    EXPECT_FALSE(rig.setting<QPushButton>(AssistantPane::disconnectLabel));
    EXPECT_FALSE(rig.setting<QPushButton>(AssistantPane::newConversationLabel)->isEnabled());
    EXPECT_TRUE(rig.setting<QCheckBox>(AssistantPane::keepAwakeLabel)->isEnabled());
    EXPECT_EQ(rowText(rig, "Your account"), "Not connected");
    EXPECT_EQ(footersOf(rig), shownAs({AssistantPane::footer(false, "Pim")}));
    // In this desktop's words: the login stays on this computer, and no Mac is named.
    EXPECT_TRUE(footersOf(rig).value(0).endsWith("your Claude login never leaves this computer."))
        << footersOf(rig).value(0).toStdString();
    // The word boundaries make this match "Mac" only as a whole word, so a longer word that merely
    // begins with those letters would not fail the test.
    EXPECT_FALSE(footersOf(rig).value(0).contains(QRegularExpression("\\bMac\\b")));
    rig.setting<QPushButton>(AssistantPane::setUpLabel)->click();
    rig.setting<QPushButton>(AssistantPane::pairLabel)->click();
    // The buttons only hand a request to the service; the rig writes the requests down in the
    // order they were made. Comparing the whole list also shows that neither click asked twice.
    EXPECT_EQ(rig.asked, (QStringList{"setup", "pairing"}));
    QLineEdit* name = rig.setting<QLineEdit>("Name");
    ASSERT_TRUE(name);
    name->setText("Quill");
    // setText changes the field without counting as the user finishing an edit. The Return key is
    // what commits the name and leads to the rename request.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(rig.asked.last(), "rename:Quill");
}

// After each expiry the shown code is compared with two things: the earlier code, to show it was
// replaced, and the inbox's current one, to show the replacement is the code that would be
// accepted.
TEST(SettingsAssistant, ThePairingCodeShownIsTheOneInForceAlsoAfterItRanOut)
{
    SettingsRig rig;
    // A bot that waits for its owner.
    rig.withTelegram(R"({"token":"123:abc"})").setEnabled(true);
    rig.open(SettingsPane::telegram);
    // Asks the inbox afresh at each call instead of keeping a code, since the one in force changes
    // during the test. Without a current code it falls back to a default-made Code's value rather
    // than failing on an empty optional.
    const auto inForce = [&] { return rig.inbox->currentPairingCode().value_or(TelegramPairing::Code{}).value; };
    const QString first = rowText(rig, AssistantPane::codeLabel);
    ASSERT_EQ(first.size(), TelegramPairing::length);
    EXPECT_EQ(first, inForce());
    // It runs out while the pane is on screen: the pane shows the next one.
    rig.bot->scheduler.advance(TelegramPairing::lifetimeMs);
    rig.settle();
    const QString second = rowText(rig, AssistantPane::codeLabel);
    EXPECT_NE(second, first);
    EXPECT_EQ(second, inForce());
    // And while the window is closed: reopened, it shows the code that works.
    rig.view->hide();
    rig.bot->scheduler.advance(TelegramPairing::lifetimeMs);
    rig.settle();
    rig.view->show();
    rig.settle();
    const QString third = rowText(rig, AssistantPane::codeLabel);
    EXPECT_NE(third, second);
    EXPECT_EQ(third, inForce());
}

// Goes through the two ways back from a connected bot. Forgetting the owner keeps the bot and
// brings a new pairing code; disconnecting removes the token, and the pane returns to its set-up
// form.
TEST(SettingsAssistant, AnOwnersRowsGoWithForgetAndDisconnectAsksFirst)
{
    SettingsRig rig;
    Telegram& t = rig.withTelegram(R"({"token":"123:abc","owner":42,"owner_name":"Ada","chat":42})");
    // Turned off before the pane opens, so the first drawing is already that of a connected bot at
    // rest: the owner's row is there, while starting a conversation and the briefs are disabled.
    t.setEnabled(false);
    rig.open(SettingsPane::telegram);
    ASSERT_TRUE(rig.setting<QCheckBox>(AssistantPane::onLabel));
    EXPECT_EQ(rowText(rig, "Talks to"), "Ada");
    EXPECT_FALSE(rig.setting<QLabel>(AssistantPane::codeLabel));
    // Off: the conversation and reports wait, the Mac's and the drafts' switches do not.
    EXPECT_FALSE(rig.setting<QPushButton>(AssistantPane::newConversationLabel)->isEnabled());
    EXPECT_FALSE(rig.setting<QCheckBox>(AssistantPane::briefsLabel)->isEnabled());
    EXPECT_TRUE(rig.setting<QCheckBox>(AssistantPane::draftsLabel)->isEnabled());
    EXPECT_EQ(rig.setting<QPushButton>(AssistantPane::disconnectLabel)->toolTip(), AssistantPane::disconnectHelp);
    EXPECT_TRUE(footersOf(rig).value(0).startsWith("To have Pim draft replies"));
    EXPECT_TRUE(footersOf(rig).value(0).contains("Your computer polls Telegram; nothing is exposed."))
        << footersOf(rig).value(0).toStdString();
    EXPECT_FALSE(footersOf(rig).value(0).contains(QRegularExpression("\\bMac\\b")));

    // The button's name is built from the owner's, so finding it also shows that the pane has read
    // "Ada" from the stored data.
    QPushButton* forget = rig.setting<QPushButton>(AssistantPane::forgetLabel("Ada"));
    ASSERT_TRUE(forget);
    forget->click();
    rig.settle();
    EXPECT_FALSE(rig.setting<QLabel>("Talks to"));
    EXPECT_FALSE(t.ownerName().has_value());
    EXPECT_EQ(t.status(), "Off");
    // The next owner sends the code shown now.
    ASSERT_TRUE(rig.setting<QLabel>(AssistantPane::codeLabel));
    const std::optional<TelegramPairing::Code> code = rig.inbox->currentPairingCode();
    ASSERT_TRUE(code);
    EXPECT_EQ(rowText(rig, AssistantPane::codeLabel), code->value);

    // The rig answers the confirmation in place of a dialog. The first round refuses and the token
    // must survive; the second accepts the same click and the token must be gone.
    rig.confirmAnswer = false;
    rig.setting<QPushButton>(AssistantPane::disconnectLabel)->click();
    rig.settle();
    // One question in total, although Forget was clicked earlier as well: forgetting goes ahead at
    // once, and only disconnecting asks.
    ASSERT_EQ(rig.questions.size(), 1);
    // The rig records a question as title, explanation and button text joined by bars, so one
    // comparison covers the whole alert.
    EXPECT_EQ(rig.questions[0],
              "Disconnect this bot?|" + AssistantPane::disconnectInfo("Pim", "Hobbet") + "|Disconnect");
    EXPECT_TRUE(t.hasToken());
    rig.confirmAnswer = true;
    rig.setting<QPushButton>(AssistantPane::disconnectLabel)->click();
    rig.settle();
    EXPECT_FALSE(t.hasToken());
    EXPECT_TRUE(rig.setting<QPushButton>(AssistantPane::setUpLabel));
    EXPECT_FALSE(rig.setting<QPushButton>(AssistantPane::disconnectLabel));
}

// Runs the real message box instead of the rig's scripted answer, because the window title exists
// only there.
TEST(SettingsAssistant, TheDisconnectAlertIsTitledWithTheAppsName)
{
    SettingsRig rig;
    Telegram& t = rig.withTelegram(R"({"token":"123:abc","owner":42,"owner_name":"Ada","chat":42})");
    SettingsSources s = rig.sources();
    s.confirm = nullptr; // the platform's own alert
    QString title;
    bool seen = false;
    QTimer look;
    // confirmDisconnect does not return until the box is closed, so the test cannot touch it in
    // the ordinary order of statements. The timer fires inside the box's own event loop, notes the
    // title and closes it. Ticks that find no such box do nothing, and the next one looks again 10
    // ms later.
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != "disconnectAlert")
            return;
        seen = true;
        title = box->windowTitle();
        box->reject();
    });
    look.start(10);
    // Rejecting the box must come back as "not confirmed". The flag checked next shows that the
    // answer came from a box that really appeared and not from an early return.
    EXPECT_FALSE(gui::confirmDisconnect(s, nullptr));
    EXPECT_TRUE(seen);
    EXPECT_EQ(title, "Hobbet");
    EXPECT_TRUE(t.hasToken()) << "cancelled";
}

// Takes one pair of keys through the whole circle with the real engine and a keyring of the test's
// own: typed, stored, read back by a separate tool, and removed.
TEST(SettingsPackages, KeysAreSavedReadBackAsSetAndRemovedThroughTheEngineAndTheKeyring)
{
    if (!keyringtest::Keyring::available())
        GTEST_SKIP() << "needs dbus-daemon, gnome-keyring and secret-tool (scripts/setup installs them)";
    // The folder is declared before the keyring and so outlives it: locals are destroyed in
    // reverse order, and the keyring started for this path is gone before the path is deleted.
    QTemporaryDir dir;
    keyringtest::Keyring keyring;
    const std::optional<QProcessEnvironment> started = keyring.startFor(dir.path());
    ASSERT_TRUE(started);
    const QProcessEnvironment& env = *started;
    SettingsRig rig;
    // The program and its environment are set before the pane opens, since opening it is what
    // first asks for the state of the keys. The environment is the one the keyring returned, which
    // leads the engine to the test's keyring instead of the user's.
    rig.usps.program = [] { return std::optional<QString>(support::engineRoot("/bin/zephle")); };
    rig.usps.environment = env;
    rig.open(SettingsPane::general);
    rig.nav.setPane(SettingsPane::tracking);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.setting<QLabel>("USPS API keys") != nullptr; }, 2000));
    EXPECT_EQ(rowText(rig, "USPS API keys"), "Not set");
    QPushButton* save = rig.setting<QPushButton>("Save to Keychain");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    // The spaces around the key are deliberate. The stored text is compared further down with
    // "my-key", so they must be trimmed on the way.
    QTest::keyClicks(rig.setting<QLineEdit>("Consumer Key"), "  my-key ");
    EXPECT_FALSE(save->isEnabled()); // a secret of nothing keeps it off
    QTest::keyClicks(rig.setting<QLineEdit>("Consumer Secret"), "   ");
    EXPECT_FALSE(save->isEnabled());
    // Typed after the three spaces already in the field, so the secret is only a usable one once
    // trimmed. Its quotation mark checks the escaping: s3"cret must be stored as s3\"cret inside
    // the JSON text.
    QTest::keyClicks(rig.setting<QLineEdit>("Consumer Secret"), "s3\"cret");
    EXPECT_EQ(rig.setting<QLineEdit>("Consumer Secret")->echoMode(), QLineEdit::Password);
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowText(rig, "USPS API keys") == "In your keyring"; }, 10000));
    // Once the keys are stored the entry fields are gone and a remove button takes their place, so
    // the secret is not shown again.
    EXPECT_FALSE(rig.setting<QLineEdit>("Consumer Key"));
    EXPECT_TRUE(rig.setting<QPushButton>("Remove keys"));
    EXPECT_EQ(rig.view->content()->findChild<QLabel*>("note")->text(), "Saved in your keyring.");

    // What the keyring holds is exactly what was typed, trimmed.
    QProcess lookup;
    // secret-tool gets the same environment as the engine; otherwise it would look in another
    // keyring and find nothing. Asking a separate program shows that the keys were truly stored
    // and not just reported so.
    lookup.setProcessEnvironment(env);
    lookup.start("secret-tool", {"lookup", "kind", "usps"});
    ASSERT_TRUE(lookup.waitForFinished(10000));
    EXPECT_EQ(lookup.readAllStandardOutput(), R"({"client_id":"my-key","client_secret":"s3\"cret"})");

    rig.setting<QPushButton>("Remove keys")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowText(rig, "USPS API keys") == "Not set"; }, 10000));
    EXPECT_EQ(rig.view->content()->findChild<QLabel*>("note")->text(), "Removed from your keyring.");
}

// Replaces the engine with a shell script that holds its answer back, which makes the short time
// of a running save last long enough to be inspected.
TEST(SettingsPackages, ASaveInProgressShowsItselfUntilTheKeyringAnswers)
{
    QTemporaryDir dir;
    // An engine whose keyring answers a save only once the test lets it.
    const QString engine = dir.filePath("zephle");
    QFile script(engine);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script first reads its input to the end. For "set" it then loops until the file "go"
    // exists and reports success; any other command is told at once that nothing is saved. The %1
    // is filled with the path of that file.
    script.write(QStringLiteral("#!/bin/sh\ncat >/dev/null\nif [ \"$2\" = set ]; then while [ ! -f '%1' ]; do sleep "
                                "0.05; done; echo '{\"saved\": true}'; else echo '{\"saved\": false}'; fi\n")
                     .arg(dir.filePath("go"))
                     .toUtf8());
    // Closed before it is run, both to get the text onto the disk and because Linux refuses to
    // execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SettingsRig rig;
    rig.usps.program = [engine] { return std::optional<QString>(engine); };
    rig.open(SettingsPane::tracking);
    QTest::keyClicks(rig.setting<QLineEdit>("Consumer Key"), "key");
    QTest::keyClicks(rig.setting<QLineEdit>("Consumer Secret"), "secret");
    rig.setting<QPushButton>("Save to Keychain")->click();
    const auto note = [&] {
        const QLabel* l = rig.view->content()->findChild<QLabel*>("note");
        return l ? l->text() : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return note() == UspsKeysModel::savingNote; }, 5000)) << note().toStdString();
    // Still found under "Save to Keychain" although it now reads "Saving…": the lookup name stays
    // fixed while the visible text follows the state.
    QPushButton* save = rig.setting<QPushButton>("Save to Keychain");
    ASSERT_TRUE(save);
    EXPECT_EQ(save->text(), "Saving\u2026");
    EXPECT_FALSE(save->isEnabled()) << "a second save does not start while one runs";
    // Creating the empty file is the signal the script waits for. Until this line the save cannot
    // finish, so the checks above cannot race with its end.
    QFile(dir.filePath("go")).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QTest::qWaitFor([&] { return note() != UspsKeysModel::savingNote; }, 10000));
    EXPECT_EQ(note(), "Saved in your keyring.");
}

// The pane over the real engine and a locked keyring that cannot ask for its password: the note
// says the keyring did not unlock and what to do, as soon as the keyring has refused.
TEST(SettingsPackages, ALockedKeyringIsSaidWithWhatToDo)
{
    if (!keyringtest::Keyring::available())
        GTEST_SKIP() << "needs dbus-daemon, gnome-keyring and secret-tool (scripts/setup installs them)";
    QTemporaryDir dir;
    keyringtest::Keyring keyring;
    const std::optional<QProcessEnvironment> env = keyring.startFor(dir.path());
    ASSERT_TRUE(env);
    // Locked after it has started and before the pane opens, so the keyring can be reached but
    // will not take the keys. That is a different case from having no keyring, which has a note of
    // its own.
    ASSERT_TRUE(keyring.lock());
    SettingsRig rig;
    rig.usps.program = [] { return std::optional<QString>(support::engineRoot("/bin/zephle")); };
    rig.usps.environment = *env;
    rig.open(SettingsPane::tracking);
    QTest::keyClicks(rig.setting<QLineEdit>("Consumer Key"), "key");
    QTest::keyClicks(rig.setting<QLineEdit>("Consumer Secret"), "secret");
    rig.setting<QPushButton>("Save to Keychain")->click();
    const auto note = [&] {
        const QLabel* l = rig.view->content()->findChild<QLabel*>("note");
        return l ? l->text() : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return note() == UspsKeysModel::lockedNote; }, 20000)) << note().toStdString();
    EXPECT_TRUE(note().contains("did not unlock"));
    // The failed save leaves what was typed in the field, so the user can unlock the keyring and
    // try again without entering it anew.
    EXPECT_EQ(rig.setting<QLineEdit>("Consumer Key")->text(), "key");
}

// Two separate rigs, each in its own block: one whose engine answers a save in an unexpected form,
// and one with the real engine but no keyring to reach.
TEST(SettingsPackages, AFailedSaveKeepsTheTypedKeysAndNoKeyringSavesNothing)
{
    QTemporaryDir dir;
    // An engine that answers a save without the exact success text.
    const QString engine = dir.filePath("zephle");
    QFile script(engine);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The answer here is {"saved":true}, without the space after the colon that the accepted
    // {"saved": true} has. That single character is enough for the pane to report failure: the
    // reply is matched as text and not read for its meaning.
    script.write("#!/bin/sh\ncat >/dev/null\nif [ \"$2\" = set ]; then echo '{\"saved\":true}'; else echo "
                 "'{\"saved\": false}'; fi\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        SettingsRig rig;
        rig.usps.program = [engine] { return std::optional<QString>(engine); };
        rig.open(SettingsPane::tracking);
        QTest::keyClicks(rig.setting<QLineEdit>("Consumer Key"), "key");
        QTest::keyClicks(rig.setting<QLineEdit>("Consumer Secret"), "secret");
        rig.setting<QPushButton>("Save to Keychain")->click();
        // The note says a save runs, then how it ended.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Waits for a note other than the one shown during the save, so the check below
                // reads the outcome and not the state in between.
                const QLabel* note = rig.view->content()->findChild<QLabel*>("note");
                return note && note->text() != UspsKeysModel::savingNote;
            },
            10000));
        EXPECT_EQ(rig.view->content()->findChild<QLabel*>("note")->text(), "Couldn't save them.");
        EXPECT_EQ(rig.setting<QLineEdit>("Consumer Key")->text(), "key");
        EXPECT_EQ(rig.setting<QLineEdit>("Consumer Secret")->text(), "secret");
    }
    {
        SettingsRig rig;
        rig.usps.program = [] { return std::optional<QString>(support::engineRoot("/bin/zephle")); };
        QProcessEnvironment env
            = keyringtest::Keyring::unreachable(QProcessEnvironment::systemEnvironment(), dir.path());
        // Set on top of the unreachable environment, so the engine takes a folder under the
        // temporary directory as its home and not that of the person running the tests.
        env.insert("HOME", dir.filePath("home"));
        rig.usps.environment = env;
        rig.open(SettingsPane::tracking);
        // No save has been tried yet: the missing keyring has to be noticed from the pane's first
        // query alone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.view->content()->findChild<QLabel*>("note") != nullptr; }, 10000));
        EXPECT_EQ(rig.view->content()->findChild<QLabel*>("note")->text(), UspsKeysModel::noKeyringNote);
        QTest::keyClicks(rig.setting<QLineEdit>("Consumer Key"), "key");
        QTest::keyClicks(rig.setting<QLineEdit>("Consumer Secret"), "secret");
        // Both fields are filled, which is enough to enable the button when a keyring answers.
        // Here the lack of one must keep it off.
        EXPECT_FALSE(rig.setting<QPushButton>("Save to Keychain")->isEnabled());
    }
}

// The switch is judged by two things together, the permission and its present state. Without the
// permission it can be turned off but not on, and both halves are tried here.
TEST(SettingsLocation, SharingNeedsThePermissionToStartButStopsWithoutIt)
{
    {
        SettingsRig rig;
        rig.withPlace(0, 0);
        rig.open(SettingsPane::location);
        EXPECT_EQ(rowText(rig, "Location"), "Not allowed yet");
        EXPECT_TRUE(rig.setting<QPushButton>("Allow Location\u2026"));
        EXPECT_FALSE(rig.setting<QCheckBox>("Tell agents where I am")->isEnabled());
    }
    SettingsRig rig(Flavor::hobbet, {}, {{"shareLocation", true}});
    rig.withPlace(2, 0);
    // Puts a location file in place beforehand, so that its disappearance after the click is proof
    // that turning sharing off also removes what agents could still read.
    QFile file(rig.dock.dir.filePath("home/location.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    rig.open(SettingsPane::location);
    EXPECT_TRUE(rowText(rig, "Location").startsWith("Denied. Turn on Hobbet in System Settings"));
    QCheckBox* share = rig.setting<QCheckBox>("Tell agents where I am");
    ASSERT_TRUE(share->isChecked());
    ASSERT_TRUE(share->isEnabled()); // on while the permission is gone: it can still go off
    share->click();
    rig.settle();
    EXPECT_EQ(rig.stored("shareLocation"), QVariant(false));
    EXPECT_FALSE(QFile::exists(rig.dock.dir.filePath("home/location.json")));
    // Now off and still without the permission, the same switch that was enabled a moment ago is
    // disabled: turning it off cannot be undone from here.
    EXPECT_FALSE(rig.setting<QCheckBox>("Tell agents where I am")->isEnabled());
}

TEST(SettingsLocation, WhereNoLocationServiceAnswersThePaneSaysSoAndAsksForNothing)
{
    // Linux has no location service: the platform says restricted.
    SettingsRig rig;
    rig.withPlace(LocationPane::restrictedStatus, 0);
    rig.open(SettingsPane::location);
    EXPECT_FALSE(rig.setting<QPushButton>("Allow Location\u2026")) << "a button that would do nothing";
    EXPECT_FALSE(rig.setting<QCheckBox>("Tell agents where I am"));
    // Gathers only labels that would be visible with the pane, leaving out those hidden on
    // purpose. Joined into one text, a single search then covers the pane's wording.
    QStringList shown;
    for (const QLabel* l : rig.view->content()->findChildren<QLabel*>())
        if (l->isVisibleTo(rig.view->content()))
            shown << l->text();
    const QString all = shown.join('\n');
    EXPECT_TRUE(all.contains("Location is not available on this computer")) << all.toStdString();
    for (const char* word : {"Chipotle", "Restricted", "Mac"})
        EXPECT_FALSE(all.contains(word)) << word << ": " << all.toStdString();
}

TEST(SettingsChief, TheLabsSwitchGivesThePaneItsRows)
{
    SettingsRig rig;
    rig.withPlace(0, 4);
    rig.open(SettingsPane::chief);
    EXPECT_FALSE(rig.setting<QLabel>("Calendar"));
    // Written directly to the settings while the pane is open, so the rows have to appear through
    // the pane's own reaction and not through reopening it.
    rig.dock.defaults->set("labs.chief", true);
    rig.settle();
    EXPECT_EQ(rowText(rig, "Calendar"), "Add-only. Hobbet needs full access to read events");
    EXPECT_TRUE(rig.setting<QPushButton>("Allow Calendar\u2026"));
    EXPECT_EQ(rowText(rig, "Mail"), "Asked the first time Chief reads mail");
    EXPECT_TRUE(rig.setting<QPushButton>("Allow Mail\u2026"));
    EXPECT_EQ(footersOf(rig), shownAs({"Agents can read your calendar and inbox on this Mac, and open drafts in Mail "
                                       "for you to send. Nothing is ever sent for you."}));
}

// Clicks are caught by the rig's lists of opened addresses and copied texts, so no browser or real
// clipboard takes part and the exact values can be compared.
TEST(SettingsSupport, LinksOpenTheirAddressAndDiagnosticsAreCopiedForAMoment)
{
    SettingsRig rig;
    rig.open(SettingsPane::support);
    EXPECT_EQ(rowText(rig, "Version"), "1.4 (88)");
    QPushButton* site = rig.control<QPushButton>("link:Website");
    ASSERT_TRUE(site);
    EXPECT_EQ(site->toolTip(), "Opens https://www.maker.test/");
    EXPECT_EQ(rig.control<QLabel>("address:Website")->text(), "maker.test/");
    site->click();
    EXPECT_EQ(rig.opened, QList<QUrl>{QUrl("https://www.maker.test/")});
    // The build's two profiles come first, each under its network's name.
    QStringList rows;
    // Link buttons are recognised by the prefix "link:", and mid(5) cuts those five characters
    // off, so "link:Website" becomes "Website". The list keeps the order in which the buttons are
    // found, which is what the comparison is about.
    for (QPushButton* b : rig.view->content()->findChildren<QPushButton*>())
        if (b->objectName().startsWith("link:"))
            rows << b->objectName().mid(5);
    EXPECT_EQ(rows, (QStringList{"Mastodon", "LinkedIn", "Website", "Feedback"}));
    EXPECT_EQ(rig.control<QLabel>("address:LinkedIn")->text(), "linkedin.test/in/bram");

    QPushButton* copy = rig.setting<QPushButton>(SupportPane::copyLabel);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "Copy diagnostics");
    copy->click();
    rig.settle();
    ASSERT_EQ(rig.copied.size(), 1);
    const QStringList lines = rig.copied[0].split('\n');
    // Asserted before the lines are picked by position, the last of them being lines[5].
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "Hobbet 1.4 (88)");
    EXPECT_EQ(lines[2], "Accessibility: on");
    EXPECT_EQ(lines[3], "Screen Recording: off");
    EXPECT_TRUE(lines[5].startsWith("Parts: capture on, lenses on"));
    EXPECT_EQ(rig.setting<QPushButton>(SupportPane::copyLabel)->text(), "Copied");
    // "Copied" is only a passing state of the button. Moving the rig's time on by 1500 is enough
    // to bring the usual text back, with no real waiting.
    rig.dock.advance(1500);
    rig.settle();
    EXPECT_EQ(rig.setting<QPushButton>(SupportPane::copyLabel)->text(), "Copy diagnostics");
}

TEST(SettingsSupport, ABuildThatNamesNoEndpointsDrawsNoLinkRows)
{
    SettingsRig rig;
    // Replaced before the pane opens, because the link rows are drawn from it.
    rig.maker = Maker{};
    rig.open(SettingsPane::support);
    for (QPushButton* b : rig.view->content()->findChildren<QPushButton*>())
        EXPECT_FALSE(b->objectName().startsWith("link:")) << b->objectName().toStdString();
    // The loop above would also pass on a pane that drew nothing at all. The version row and the
    // copy button show that the pane is there and only its links are missing.
    EXPECT_EQ(rowText(rig, "Version"), "1.4 (88)");
    EXPECT_TRUE(rig.setting<QPushButton>(SupportPane::copyLabel));
}

// Measures whether the chosen entry's text fits the part of the combo box meant for it, since Qt
// shortens a text that is too wide instead of widening the box.
TEST(SettingsVoice, TheRecognizerPickerShowsItsChoiceWhole)
{
    SettingsRig rig;
    rig.withVoice().setRecognizerChoice("whisper:" + WhisperModel::local());
    rig.open(SettingsPane::voice);
    QComboBox* c = rig.setting<QComboBox>("Recognizer");
    ASSERT_TRUE(c);
    // Makes sure the label under test is the one with the "installed" remark. Another label might
    // fit and prove nothing about this one.
    ASSERT_TRUE(c->currentText().contains("installed")) << c->currentText().toStdString();
    QStyleOptionComboBox o;
    o.initFrom(c);
    o.rect = QRect(QPoint(0, 0), c->size());
    // Asks the style for the text field inside the combo, which leaves out the frame and the
    // arrow. Comparing the text with the widget's full width would count room the text cannot use.
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &o, QStyle::SC_ComboBoxEditField, c);
    EXPECT_GE(field.width(), c->fontMetrics().horizontalAdvance(c->currentText()))
        << c->currentText().toStdString() << " in " << field.width();
}

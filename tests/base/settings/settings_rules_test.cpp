// The settings window's rules below the widgets: the panes and their identifiers, the pane a
// launch flag asks for, the Features pane's groups in every edition, and the texts the Highlight
// and Voice panes build.
#include "base/settings/dock_pane.h"
#include "base/settings/features_pane.h"
#include "base/settings/highlight_pane.h"
#include "base/settings/settings_nav.h"
#include "base/settings/settings_pane.h"
#include "base/settings/voice_pane.h"
#include "base/shell/features.h"
#include "base/shell/policy.h"
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Round-trips each pane through its identifier and back, then tries near misses. The lookup has no
// fallback: a word that is not an identifier letter for letter gives nullopt, not some default
// pane.
TEST(SettingsPanes, IdentifiersMatchExactlyWithCase)
{
    for (SettingsPane p : SettingsPanes::all())
        EXPECT_EQ(SettingsPanes::fromRawValue(SettingsPanes::id(p)), p);
    // The count is pinned, so adding a pane to all() or dropping one means changing this number
    // too.
    EXPECT_EQ(SettingsPanes::all().size(), 16);
    EXPECT_EQ(SettingsPanes::fromRawValue("screenshots"), SettingsPane::screenshots);
    // Identifier and title differ for this pane: "screenshots" is what fromRawValue takes,
    // "Highlight" is what title gives. That is why "highlight" is among the rejected words below.
    EXPECT_EQ(SettingsPanes::title(SettingsPane::screenshots), "Highlight");
    // The lookup neither folds case nor trims, and a title does not stand in for an identifier.
    for (const char* word : {"Enhance", "highlight", "", " general", "Telegram"})
        EXPECT_EQ(SettingsPanes::fromRawValue(word), std::nullopt) << word;
}

// No sidebar lists Enhance, but every edition opens it when asked: the full edition has no
// other place to choose the enhancer's model.
TEST(SettingsPanes, EnhanceIsReachedThoughNoSidebarListsIt)
{
    for (Flavor edition : {Flavor(Flavor::hobbet), Flavor(Flavor::lumora), Flavor(Flavor::mossby)}) {
        SCOPED_TRACE(edition.value);
        const QList<SettingsPane> listed = SettingsPanes::visible(edition, false);
        const QList<SettingsPane> reached = SettingsPanes::reachable(edition, false);
        EXPECT_FALSE(listed.contains(SettingsPane::enhance));
        EXPECT_TRUE(reached.contains(SettingsPane::enhance));
        // The listed panes are a subset of the reachable ones and the sizes differ by one, so
        // enhance is the single addition. A pane listed but not reachable, or a second hidden
        // pane, would fail here.
        for (SettingsPane p : listed)
            EXPECT_TRUE(reached.contains(p)) << SettingsPanes::id(p).toStdString();
        EXPECT_EQ(reached.size(), listed.size() + 1);
        EXPECT_TRUE(SettingsPanes::names(edition, false).contains("enhance"));
    }
    // In the fixed order: after Guide me, before Dock, in the full edition.
    const QList<SettingsPane> full = SettingsPanes::reachable(Flavor(Flavor::hobbet), false);
    // indexOf gives -1 for an absent pane. The loop above has shown enhance to be present, and a
    // missing dock would give -1, which no index plus one can equal, so the check passes only for
    // real neighbours.
    EXPECT_EQ(full.indexOf(SettingsPane::enhance) + 1, full.indexOf(SettingsPane::dock));
}

// ask() and wasAsked() are called on the class, setPane() and takeAsked() on an object. The
// request therefore waits outside any one SettingsNav until takeAsked() moves it into the object
// and clears it.
TEST(SettingsNav, TheFlagsPaneWinsWhateverTouchedTheNavigationFirst)
{
    // Something reads and moves the navigation before the window opens.
    SettingsNav nav;
    // A pane is chosen first so that the request has something to override; on an untouched object
    // the test could not tell winning from merely filling a gap.
    nav.setPane(SettingsPane::voice);
    SettingsNav::ask(SettingsPane::enhance);
    EXPECT_TRUE(SettingsNav::wasAsked());
    nav.takeAsked();
    EXPECT_EQ(nav.pane(), SettingsPane::enhance);
    EXPECT_FALSE(SettingsNav::wasAsked());
    // Asked once: a later open leaves the pane the user chose.
    nav.setPane(SettingsPane::dock);
    // With no request pending, takeAsked() must change nothing. Were it to apply an empty request,
    // dock would be lost here.
    nav.takeAsked();
    EXPECT_EQ(nav.pane(), SettingsPane::dock);
    // A word that names no pane asks for General.
    SettingsNav::ask(std::nullopt);
    // Asking for nullopt is still a request, unlike not asking at all: it replaces dock with no
    // pane, and shownPane() then falls back to general. The pending state has to keep these two
    // cases apart.
    nav.takeAsked();
    EXPECT_EQ(nav.pane(), std::nullopt);
    EXPECT_EQ(nav.shownPane(), SettingsPane::general);
}

TEST(FeaturesPane, GroupsAndRowsInEveryEdition)
{
    // The expected rows are in display order, since the lists are compared whole. The lite group
    // is the same in every edition and so is checked once below, without a field of its own.
    struct Case {
        Flavor edition;
        QStringList full;
        QStringList disabled; // rows shown but not allowed
    };
    const Case cases[] = {
        // The web status page is no longer withheld: its switch is listed.
        {Flavor::hobbet, {"voice", "chat", "missions", "telegram", "phone", "webStatus"}, {}},
        {Flavor::mossby,
         {"guide", "voice", "chat", "missions", "telegram", "phone", "webStatus"},
         {"voice", "chat", "missions", "telegram", "phone", "webStatus"}},
        {Flavor::lumora,
         {"voice", "chat", "missions", "telegram", "phone", "webStatus"},
         {"capture", "lenses", "commands", "usage", "history", "sessions", "pin", "makeRoom"}},
    };
    for (const Case& c : cases) {
        // A fresh directory and store for each edition, so no switch stored in one round can reach
        // the next.
        QTemporaryDir dir;
        platform::Defaults defaults("test", dir.filePath("d.json"));
        Policy policy;
        Features features({c.edition, &policy, &defaults, nullptr});
        QStringList lite, full, disabled;
        for (Feature f : FeaturesPane::group(true, c.edition))
            lite << featureId(f);
        for (Feature f : FeaturesPane::group(false, c.edition))
            full << featureId(f);
        // The lite group is walked before the full one, which fixes the order of the ids in
        // disabled. For lumora they are the eight lite rows, for mossby the full group without
        // guide.
        for (const QStringList* g : {&lite, &full})
            for (const QString& id : *g) {
                // The optional can be dereferenced because each id was made by featureId just
                // above, and the two functions are inverses.
                const FeaturesPane::Row r = FeaturesPane::row(*featureFromRawValue(id), features, policy);
                if (!r.enabled) {
                    disabled << id;
                    // A row that is not allowed shows as off and carries no help text. The guide
                    // switch's own explanation does not clash with this: guide is listed only for
                    // mossby, where it is enabled.
                    EXPECT_FALSE(r.on) << id.toStdString();
                    EXPECT_EQ(r.help, "") << id.toStdString();
                }
            }
        EXPECT_EQ(lite,
                  (QStringList{"capture", "lenses", "commands", "usage", "history", "sessions", "pin", "makeRoom"}));
        EXPECT_EQ(full, c.full) << c.edition.rawValue().toStdString();
        EXPECT_EQ(disabled, c.disabled) << c.edition.rawValue().toStdString();
        // Another pane's row for a feature the edition lacks is no row at all.
        EXPECT_EQ(FeaturesPane::part(Feature::usage, features, policy, c.edition).has_value(),
                  c.edition != Flavor::lumora);
    }
}

// One Policy is changed a field at a time, so each expectation shows which field decides the text.
// A message comes first, and without one the text follows enforced and unreadable.
TEST(FeaturesPane, ThePolicyRowSaysWhereItCameFromAndWhetherItCouldBeRead)
{
    Policy none;
    // A policy with no fields set gives no row, rather than a row saying that nothing applies.
    EXPECT_EQ(FeaturesPane::policyRow(none), std::nullopt);
    Policy org;
    org.source = QString("/etc/zephle/policy.json");
    org.enforced = true;
    org.message = QString("Ask IT first");
    EXPECT_EQ(FeaturesPane::policyRow(org), (FeaturesPane::PolicyRow{"Ask IT first", "/etc/zephle/policy.json"}));
    org.message.reset();
    EXPECT_EQ(FeaturesPane::policyRow(org)->value, "In effect");
    org.enforced = false;
    EXPECT_EQ(FeaturesPane::policyRow(org)->value, "In effect (trial file, not enforced)");
    // Enforcement is put back before unreadable is set, so the last text is due to unreadable
    // alone: it takes the place of "In effect".
    org.enforced = true;
    org.unreadable = true;
    EXPECT_TRUE(FeaturesPane::policyRow(org)->value.startsWith("Couldn't be read"));
    EXPECT_TRUE(FeaturesPane::footer("/etc/zephle").endsWith("a policy file in /etc/zephle."));
}

TEST(HighlightPane, TargetsAndTheirExplanations)
{
    EXPECT_EQ(HighlightPane::targets(Flavor::mossby).size(), 4);
    EXPECT_EQ(HighlightPane::targets(Flavor::lumora).size(), 5);
    // The chat field changes only how the text ends for the claude target, as the first two rows
    // show. Just the ending is compared, so the opening words can change without touching this
    // table.
    struct Case {
        PasteTarget target;
        bool chat;
        QString ends;
    };
    const Case cases[] = {
        {PasteTarget::claude, true, "If Claude is closed, screenshots go to Hobbet's Chat."},
        {PasteTarget::claude, false, "If Claude is closed, a picture waits on the clipboard."},
        {PasteTarget::chat, true, "Screenshots open in Hobbet's Chat, ready for your question."},
        {PasteTarget::front, true, "Pastes into whatever app you are in."},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(HighlightPane::explanation(c.target, "Hobbet", c.chat).endsWith(c.ends)) << c.ends.toStdString();
    // A stored word that names no target falls back to claude, so a stale or mistyped setting
    // still gives a usable choice.
    EXPECT_EQ(HighlightPane::storedTarget("nonsense"), PasteTarget::claude);
    EXPECT_EQ(HighlightPane::linesLabel(0), "0");
    EXPECT_EQ(HighlightPane::linesLabel(1), "1 (default)");
    EXPECT_TRUE(HighlightPane::numberHelp("Hobbet").endsWith("Hobbet can't see Claude's attachments"));
}

TEST(DockPane, TheSessionRowIsReadFromTheSwitchAndTheSide)
{
    // The switch is the first argument and wins over the side: with it off the row is hidden even
    // though the side is given as true.
    EXPECT_EQ(DockPane::sessionRow(false, true), DockPane::SessionRow::hidden);
    EXPECT_EQ(DockPane::sessionRow(true, true), DockPane::SessionRow::above);
    EXPECT_EQ(DockPane::sessionRow(true, false), DockPane::SessionRow::below);
}

TEST(VoicePane, TheWhisperNoteFollowsTheManagersState)
{
    const QString id = "openai_whisper-base";
    // The note with no state is kept as the baseline, because the downloading and loading notes
    // are this same text with a sentence in front.
    const QString base = VoicePane::whisperNote(id, WhisperState::none());
    EXPECT_TRUE(base.startsWith("Whisper works out the language itself"));
    EXPECT_TRUE(base.contains("Measured here: ")) << base.toStdString();
    EXPECT_FALSE(base.contains(".md")) << "no file of the source tree in what the user reads";
    // A state that names another model leaves this model's note as it was.
    EXPECT_EQ(VoicePane::whisperNote(id, WhisperState::ready("other")), base);
    EXPECT_EQ(VoicePane::whisperNote(id, WhisperState::downloading(id)),
              "Downloading the model from Hugging Face (once)… " + base);
    EXPECT_EQ(VoicePane::whisperNote(id, WhisperState::loading(id)), "Loading the model… " + base);
    // A failure replaces the note instead of preceding it, so the reason is all the user reads.
    EXPECT_EQ(VoicePane::whisperNote(id, WhisperState::failed("no space")), "Whisper couldn't load: no space");
    EXPECT_TRUE(VoicePane::whisperNote("pocketsphinx-en-us", WhisperState::none()).startsWith("It hears English"));
    // A model not in the table has no bench part.
    EXPECT_FALSE(VoicePane::whisperNote("mystery", WhisperState::none()).contains("bench"));
}

TEST(VoicePane, VoiceOptionsFollowTheNeuralModelsOnDisk)
{
    const QList<platform::SynthVoice> system{{"flite:slt", "Slt", "en-US", 1, false, true}};
    // With the first argument false, the neural voice passed in is left out, which leaves the
    // default and the one system voice.
    const auto without = VoicePane::voiceOptions(false, {"af_heart"}, system, false);
    ASSERT_EQ(without.size(), 2);
    EXPECT_EQ(without[0], (VoicePane::Option{"", "Best installed", ""}));
    EXPECT_EQ(without[1].value, "flite:slt");
    EXPECT_EQ(without[1].group, "System");
    const auto with = VoicePane::voiceOptions(true, {"af_heart", "bm_lewis"}, system, false);
    EXPECT_EQ(with[0].label, "Best: Kokoro Heart");
    EXPECT_EQ(with[1].value, "kokoro:af_heart");
    // The default and the two voices passed in would fill indexes 0 to 2. This voice was not
    // passed in at all, so voiceOptions adds it itself.
    EXPECT_EQ(with[3].value, "kokoro:qwen:ryan");
    EXPECT_EQ(with[3].label, "Ryan, English male");
    // Here a first argument of false does not drop the voice passed in, unlike voiceOptions above.
    const auto chinese = VoicePane::chineseOptions(false, {"zf_001"}, {}, false);
    ASSERT_EQ(chinese.size(), 2);
    EXPECT_EQ(chinese[0].label, "Best: Kokoro Voice 1");
    EXPECT_EQ(chinese[1].value, "kokoro:zf_001");
    // The predicate answers yes for the base model alone. Its label at index 1 therefore has no
    // download remark, while the next one ends with it.
    const auto recognizers
        = VoicePane::recognizerOptions([](const QString& id) { return id == "openai_whisper-base"; }, false);
    ASSERT_EQ(recognizers.size(), 8);
    EXPECT_EQ(recognizers.last().value, "whisper:pocketsphinx-en-us");
    EXPECT_EQ(recognizers[1].label, "Whisper base (16-bit) · 140 MB, fastest");
    EXPECT_TRUE(recognizers[2].label.endsWith(", downloads on first use"));
    // Where only the system's English recogniser can run, only it is offered beside the default.
    const auto here = VoicePane::recognizerOptions([](const QString&) { return false; }, false,
                                                   [](const QString& id) { return id == "pocketsphinx-en-us"; });
    // The second predicate decides which recognisers are offered. The first still answers no for
    // this one, yet its label promises no download.
    ASSERT_EQ(here.size(), 2);
    EXPECT_EQ(here[1].value, "whisper:pocketsphinx-en-us");
    EXPECT_FALSE(here[1].label.contains("downloads on first use"));
    EXPECT_TRUE(VoicePane::whisperLeftOutNote().contains("no Whisper engine is installed"));
}

TEST(FeaturesPaneRules, AGreyedGuideSwitchSaysWhyOutsideThePublicEdition)
{
    QTemporaryDir dir;
    platform::Defaults defaults("test", dir.filePath("d.json"));
    Policy policy;
    for (const Flavor edition : {Flavor(Flavor::hobbet), Flavor(Flavor::mossby)}) {
        Features features({edition, &policy, &defaults, nullptr});
        const auto row = FeaturesPane::part(Feature::guide, features, policy, edition);
        // An edition may have no guide row at all, and that is accepted. Only a row that exists
        // must explain itself when greyed and stay silent when enabled.
        if (!row)
            continue;
        if (row->enabled)
            EXPECT_TRUE(row->help.isEmpty()) << edition.name().toStdString();
        else
            EXPECT_EQ(row->help, FeaturesPane::guideElsewhere) << edition.name().toStdString();
    }
}

/*
 * Draws the settings for highlighting, pasted pictures, paste targets and the pen, and ends with a
 * capture diagnostic when the sources supply one. The highlighter may be null, and its capture
 * access decides which of its rows appear. Where the desktop's own shortcuts stand in for the
 * app's keys, copyable commands and a note replace the controls that need keys. Highlighter
 * choices go to that object, while paste and pen choices go to the defaults. The file also holds
 * featurePart, the switch row the dock and guide panes use too.
 */
#include "base/highlight/highlighter.h"
#include "base/highlight/pen_style.h"
#include "base/look/ring_style.h"
#include "base/paste/paste_settings.h"
#include "base/settings/features_pane.h"
#include "base/settings/highlight_pane.h"
#include "base/settings/labs_state.h"
#include "base/settings/settings_sources.h"
#include "base/shell/features.h"
#include "gui/highlight/capture_diagnostic_view.h"
#include "gui/highlight/pen_preview.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

#include <QCheckBox>
#include <QComboBox>

namespace gui {

// Adds the switch for one feature, or nothing when FeaturesPane gives no row for it, so callers
// need not check the edition first. The label, when given, is passed on to that row.
void featurePart(SettingsForm& form, SettingsSources& s, Feature f, const std::optional<QString>& label)
{
    if (const auto row = FeaturesPane::part(f, *s.features, *s.policy, s.edition, label)) {
        Features* features = s.features;
        // The handler copies the Features pointer and the feature, not the sources, so it depends
        // on the Features object alone.
        QCheckBox* box
            = form.toggle(row->label, row->on, row->enabled, [features, f](bool on) { features->setSwitch(f, on); });
        box->setObjectName(QStringLiteral("feature:") + featureId(f));
        // A greyed switch says why it cannot be moved.
        if (!row->enabled && !row->help.isEmpty())
            form.note(row->help);
    }
}

void highlightPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    platform::Defaults& d = *s.defaults;
    Highlighter* h = s.highlighter;
    const QString app = s.appName();

    if (s.edition == Flavor::mossby) {
        form.section();
        featurePart(form, s, Feature::capture, std::nullopt);
    }

    form.section(QStringLiteral("Highlight"));
    // The question box rows depend on the labs switch as well as on a highlighter. The voice row
    // is greyed unless asking after a capture was on when the pane was drawn.
    if (h && Highlighter::circleAskSetting.get(d)) {
        form.toggle(QStringLiteral("Circle + ask: a question box after each capture"), h->askAfterCapture(), true,
                    [h](bool on) { h->setAskAfterCapture(on); });
        form.toggle(QStringLiteral("Talk in the question box, hear the answer"), h->askWithVoice(),
                    h->askAfterCapture(), [h](bool on) { h->setAskWithVoice(on); });
    }
    if (h && !h->canCapture()) {
        // There are three cases: a highlighter without access gets this button alone, one with
        // access gets the full controls, and without a highlighter neither is drawn.
        form.button(QStringLiteral("Allow Screen Recording…"), [&s, h] {
            // Asks for screen recording itself, then reads the access as it stands now.
            if (s.askScreen)
                h->setCanCapture(s.askScreen());
        });
    } else if (h) {
        // The chord's switch only where some key can start it: elsewhere it named keys nothing sees.
        if (!desktopShortcutsStandIn(s)) {
            const QString keys = h->keysLabel();
            // The label contains the current keys and so changes with them; the fixed object name
            // keeps the switch findable.
            form.toggle(HighlightPane::chordSwitch(keys), h->enabled(), true, [h](bool on) { h->setEnabled(on); })
                ->setObjectName(SettingsForm::nameFor(QStringLiteral("chord")));
        }
        // A trigger's mask travels through the form as decimal text: a mask of 6 becomes the id
        // "6", and toULongLong turns it back into 6 when it is picked.
        QList<SettingsForm::Option> chords;
        for (const Highlighter::Trigger& t : Highlighter::triggers())
            chords.append({QString::number(t.mask), t.label, {}, {}, {}});
        // Where no app may watch the keys the chord is not seen; the desktop's own shortcut runs
        // the highlight instead.
        if (!desktopShortcutRows(form, s, DesktopShortcuts::highlight()))
            form.picker(
                QStringLiteral("Keys"), chords, QString::number(h->trigger()),
                [h](const QString& v) { h->setTrigger(v.toULongLong()); }, h->enabled());
        // The mode's raw value is the id that fromStored reads back. Area gets its own symbol and
        // the other modes share the drawing one.
        QList<SettingsForm::Option> modes;
        for (HighlightMode m : HighlightModes::all())
            modes.append({HighlightModes::rawValue(m),
                          HighlightModes::title(m),
                          m == HighlightMode::area ? HighlightPane::areaSymbol : HighlightPane::drawSymbol,
                          {},
                          {}});
        // The mode stays selectable even when the highlight is switched off, unlike the two
        // pickers that depend on h->enabled().
        form.picker(QStringLiteral("Mode"), modes, HighlightModes::rawValue(h->mode()),
                    [h](const QString& v) { h->setMode(HighlightModes::fromStored(v)); });
        // The desktop's shortcut holds no keys to let go of: the choice waits, kept, for keys
        // the app can watch.
        if (desktopShortcutsStandIn(s))
            form.note(HighlightPane::finishByShortcutNote);
        else
            form.picker(
                QStringLiteral("Finish when I let go of"),
                {{QStringLiteral("mouse"), QStringLiteral("The mouse: one drag"), {}, {}, {}},
                 {QStringLiteral("keys"), QStringLiteral("The keys: draw as much as I like first"), {}, {}, {}}},
                h->finishOnKeys() ? QStringLiteral("keys") : QStringLiteral("mouse"),
                [h](const QString& v) { h->setFinishOnKeys(v == QLatin1String("keys")); }, h->enabled());
    }
    // Read once and used twice: as the state of the switch, and to decide whether the line picker
    // below can be used.
    const bool numbered = paste_settings::numberPictures.get(d);
    form.toggle(
        QStringLiteral("Number pictures: 🖼 1, 🖼 2, …"), numbered, true,
        [&d](bool on) { paste_settings::numberPictures.set(d, on); }, HighlightPane::numberHelp(app));
    QList<SettingsForm::Option> lines;
    // The upper bound is included, so there are maxLines + 1 choices; a maximum of 3 would give 0,
    // 1, 2 and 3.
    for (int n = 0; n <= HighlightPane::maxLines; ++n)
        lines.append({QString::number(n), HighlightPane::linesLabel(n), {}, {}, {}});
    form.picker(
        QStringLiteral("Lines between pictures"), lines, QString::number(paste_settings::pictureLines.get(d)),
        [&d](const QString& v) { paste_settings::pictureLines.set(d, v.toLongLong()); }, numbered);

    form.section(QStringLiteral("Highlight and snippet buttons"));
    const bool chat = HighlightPane::hasChat(s.edition);
    QList<SettingsForm::Option> targets;
    for (PasteTarget t : HighlightPane::targets(s.edition))
        targets.append({PasteTargets::rawValue(t), PasteTargets::label(t, app, chat), {}, {}, {}});
    // The radios compare against the stored text as it is, while the explanation below takes it
    // through storedTarget to get a target.
    const QString stored = paste_settings::pasteTarget.get(d);
    form.radios(QStringLiteral("Send to"), targets, stored,
                [&d](const QString& v) { paste_settings::pasteTarget.set(d, v); });
    form.footer(HighlightPane::explanation(HighlightPane::storedTarget(stored), app, chat));

    form.section(QStringLiteral("Pen"));
    LabsState& labs = ctx.labs;
    QList<SettingsForm::Option> colors;
    for (const RingStyle::Color& c : RingStyle::colors())
        colors.append({c.key, c.label, {}, c.tone, {}});
    // Stored before the bump, so that a reader woken by it sees the new colour; the width below
    // does the same.
    form.picker(QStringLiteral("Colour"), colors, PenStyle::colorSetting.get(d), [&d, &labs](const QString& v) {
        PenStyle::colorSetting.set(d, v);
        labs.bump();
    });
    QList<SettingsForm::Option> widths;
    for (const PenStyle::Width& w : PenStyle::widths())
        widths.append({w.key, w.label, {}, {}, {}});
    form.segments(QStringLiteral("Width"), widths, PenStyle::widthSetting.get(d), [&d, &labs](const QString& v) {
        PenStyle::widthSetting.set(d, v);
        labs.bump();
    });
    // The preview works from the defaults, where the two pen settings above are written, not from
    // the highlighter.
    auto* preview = new PenPreview(d);
    preview->setObjectName(QStringLiteral("penPreview"));
    preview->setFixedHeight(96);
    form.widget(preview);
    // Without a highlighter the footer describes the default trigger, so it still has keys to
    // name.
    form.footer(HighlightPane::penFooter(h ? h->keysLabel() : Highlighter::describe(Highlighter::defaultTrigger)));

    if (s.diagnostic) {
        form.section();
        // The diagnostic's signals are connected just for the callbacks that are set. Opening
        // settings leads to askTrust where there are settings panes, and to the Welcome window
        // where there are none; if the callback for that case is missing, the signal stays
        // unconnected.
        auto* diagnostic = new CaptureDiagnosticView(s.diagnostic());
        // The connection keeps its own copy of the callback and ends with the view, which is its
        // context object.
        if (s.copyText)
            QObject::connect(diagnostic, &CaptureDiagnosticView::copyClicked, diagnostic, s.copyText);
        if (s.reopenApp)
            QObject::connect(diagnostic, &CaptureDiagnosticView::reopenClicked, diagnostic, s.reopenApp);
        // Accessibility has no settings pane here: the Welcome window says how to switch it on.
        if (s.settingsPanes && s.askTrust)
            QObject::connect(diagnostic, &CaptureDiagnosticView::openSettingsClicked, diagnostic,
                             [&s] { s.askTrust(); });
        else if (!s.settingsPanes && s.openWelcome)
            QObject::connect(diagnostic, &CaptureDiagnosticView::openSettingsClicked, diagnostic, s.openWelcome);
        form.widget(diagnostic);
    }
}

} // namespace gui

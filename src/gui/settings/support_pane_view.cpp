/*
 * Fills the support pane of a settings form from top to bottom: an intro and a row for each link,
 * then the version, a button that copies a diagnostics text, and the footer. What is shown is read
 * while the pane is built. The click handlers keep references to the sources and the support state
 * and read them again on a click, so both must outlive the form's buttons.
 */
#include "base/settings/settings_sources.h"
#include "base/settings/support_pane.h"
#include "base/settings/support_state.h"
#include "base/shell/features.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace gui {

void supportPane(SettingsForm& form, PaneContext& ctx)
{
    SettingsSources& s = ctx.sources;
    const QString app = s.appName();
    form.section();
    auto* intro = new QLabel;
    Shown::setText(intro, SupportPane::intro(app));
    intro->setWordWrap(true);
    form.widget(intro);
    for (const SupportPane::Link& link : SupportPane::links(s.maker)) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* b = new QPushButton(row);
        b->setFlat(true);
        b->setObjectName(QStringLiteral("link:") + link.label);
        b->setIcon(Symbols::icon(link.icon));
        Shown::setText(b, link.label);
        Shown::setToolTip(b, QStringLiteral("Opens ") + link.address);
        auto* address = new QLabel(row);
        address->setText(SupportPane::shown(link.address));
        address->setObjectName(QStringLiteral("address:") + link.label);
        Look::tint(address, Palette::secondary());
        h->addWidget(b);
        h->addStretch(1);
        h->addWidget(address);
        // The address is captured by value because `link` is gone once the loop ends. The button
        // is also the context object, so the connection ends with it.
        QObject::connect(b, &QPushButton::clicked, b, [&s, url = link.address] {
            if (s.openUrl)
                s.openUrl(QUrl(url));
        });
        form.widget(row);
    }

    const Feedback::About about = s.about ? s.about() : Feedback::About{app, {}, {}, {}, {}};
    form.section();
    form.value(QStringLiteral("Version"), SupportPane::version(about));
    SupportState& state = ctx.support();
    // The label follows copied() as it stands during this build. The object name below comes from
    // copyLabel in both cases, so the button is found under one name whichever label it shows.
    form.button(state.copied() ? SupportPane::copiedLabel : SupportPane::copyLabel,
                [&s, &state] {
                    // Read at the moment of copying: the permissions as they stand now.
                    const Feedback::About now = s.about ? s.about() : Feedback::About{s.appName(), {}, {}, {}, {}};
                    const SupportPane::Access access = s.access ? s.access() : SupportPane::Access{};
                    // With no Features object the lookup below answers off for every feature.
                    Features* features = s.features;
                    state.copy(SupportPane::diagnostics(
                        now, access, s.edition, [features](Feature f) { return features && features->isOn(f); }));
                })
        ->setObjectName(SettingsForm::nameFor(SupportPane::copyLabel));
    form.footer(SupportPane::footer);
}

} // namespace gui

#include "base/settings/settings_sources.h"
#include "base/settings/usps_keys_model.h"
#include "gui/settings/settings_form.h"
#include "gui/settings/settings_panes.h"

#include <QLineEdit>
#include <QPushButton>

namespace gui {

namespace {
const QString footerText = QStringLiteral(
    "Free keys from developers.usps.com (Developer Apps \u2192 your app). With them, watch missions track USPS "
    "packages through USPS's own API instead of its web pages, which block automated reads. USPS shows domestic "
    "packages only to the shipper's account; international mail and your own shipments work.");
} // namespace

void packagesPane(SettingsForm& form, PaneContext& ctx)
{
    UspsKeysModel& m = ctx.usps();
    form.section(QStringLiteral("Package tracking"));
    form.value(QStringLiteral("USPS API keys"),
               m.saved() ? QStringLiteral("In your Keychain") : QStringLiteral("Not set"));
    if (!m.saved()) {
        // The model is reached at each action: the pane's next drawing may come after a new one.
        QLineEdit* key = form.field(QStringLiteral("Consumer Key"), m.clientID(), false,
                                    [&ctx](const QString& t) { ctx.usps().setClientID(t); });
        QLineEdit* secret = form.field(QStringLiteral("Consumer Secret"), m.secret(), true,
                                       [&ctx](const QString& t) { ctx.usps().setSecret(t); });
        QPushButton* save = form.button(QStringLiteral("Save to Keychain"), [&ctx] { ctx.usps().save(); });
        // While a save runs the button says so and waits; without a keyring nothing could keep
        // them, so nothing is sent.
        if (m.busy())
            save->setText(QStringLiteral("Saving\u2026"));
        const auto ready
            = [&ctx, save] { save->setEnabled(ctx.usps().canSave() && ctx.usps().keyring() && !ctx.usps().busy()); };
        ready();
        QObject::connect(key, &QLineEdit::textEdited, save, ready);
        QObject::connect(secret, &QLineEdit::textEdited, save, ready);
    } else {
        form.button(QStringLiteral("Remove keys"), [&ctx] { ctx.usps().remove(); });
    }
    if (!m.keyring())
        form.note(UspsKeysModel::noKeyringNote);
    else if (!m.note().isEmpty())
        form.note(m.note());
    form.footer(footerText);
}

} // namespace gui

/*
 * Ties a line edit to a name kept in the defaults. Return hands the typed text to env_.rename, and
 * fill puts the stored name back in the box when the widget is shown or the name's key changes.
 * The box is therefore only a draft, and the defaults hold the name that counts.
 */
#include "gui/telegram/marlo_name_field.h"

#include "base/foundation/wired.h"
#include "base/shell/marlo.h"
#include "base/shell/shell_settings.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "platform/defaults.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>

MarloNameField::Env MarloNameField::Env::process() { return wired::make<Env>("MarloNameField::Env"); }

MarloNameField::MarloNameField(Env env, QWidget* parent) : QWidget(parent), env_(std::move(env))
{
    // The defaults are dereferenced in fill and connected to below, so they must be set and must
    // outlive this widget.
    Q_ASSERT(env_.defaults);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Look::Margin::none);
    row->setSpacing(Look::Space::medium);
    auto* label = new QLabel(this);
    gui::Shown::setText(label, QStringLiteral("Name"));
    row->addWidget(label);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("marloName"));
    field_->setFixedWidth(fieldWidth);
    field_->setAccessibleName(QStringLiteral("Name"));
    gui::Shown::setPlaceholder(field_, QStringLiteral("Marlo"));
    label->setBuddy(field_);
    row->addWidget(field_);
    row->addStretch(1);
    gui::Shown::setToolTip(this, help);
    connect(field_, &QLineEdit::returnPressed, this, [this] { env_.rename(field_->text()); });
    connect(env_.defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        // Other keys are passed over, so an unrelated setting does not wipe a name that is half
        // typed.
        if (key == shell_settings::personaName.key)
            fill();
    });
}

void MarloNameField::fill() { field_->setText(Marlo::name(*env_.defaults)); }

void MarloNameField::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // text typed but not yet saved is kept then.
    if (!e->spontaneous())
        fill();
}

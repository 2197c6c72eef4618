/*
 * Puts the relay address, an edit field and the relay client's status in one row. Typing writes
 * the address to the settings, Return restarts the broker, and the broker's statusChanged signal
 * brings the new state back to the label. The broker and the settings are held by reference and
 * have to outlive the widget.
 */
#include "gui/phone/pathwick_field.h"

#include "base/phone/broker.h"
#include "base/phone/phone_settings.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "platform/desktop.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
constexpr int kFieldWidth = 220;
}

PathwickField::PathwickField(QWidget* parent)
    : PathwickField(Broker::shared(), platform::Desktop::current().standardDefaults(), parent)
{
}

PathwickField::PathwickField(Broker& broker, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent), broker_(broker), defaults_(defaults)
{
    setObjectName(QStringLiteral("pathwickField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Look::Margin::none);
    row->setSpacing(Look::Space::medium);

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("title"));
    gui::Shown::setText(title, QStringLiteral("Pathwick"));
    row->addWidget(title, 0, Qt::AlignVCenter);

    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("address"));
    field_->setFixedWidth(kFieldWidth);
    gui::Shown::setPlaceholder(field_, QStringLiteral("https://…  (off when empty)"));
    // setText() does not emit textEdited, so filling in the stored address never writes it back.
    field_->setText(phone_settings::relayUrl.get(defaults_));
    row->addWidget(field_, 0, Qt::AlignVCenter);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setFont(Look::font(status_->font(), Look::Text::caption));
    Look::tint(status_, Look::secondary(status_->palette()));
    // The signal connected below only tells of later changes, so the present state is read once
    // here.
    gui::Shown::setText(status_, broker_.status());
    row->addWidget(status_, 1, Qt::AlignVCenter);

    gui::Shown::setToolTip(this,
                           QStringLiteral("Lets Pippet reach this computer without Tailscale: both connect out to "
                                          "Pathwick, which passes sealed messages it can't open. Press Return "
                                          "to connect"));

    // Stored as typed, so a window closed without Return still keeps the address for the next
    // start; connecting waits for Return, so a half-typed address is never dialled.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { phone_settings::relayUrl.set(defaults_, text); });
    // restart() is handed no address: the text has already been stored by textEdited, keystroke by
    // keystroke, when Return arrives.
    connect(field_, &QLineEdit::returnPressed, this, [this] { broker_.restart(); });
    // The label is the connection's context, so a broker that outlives this row stops calling the
    // handler once the label is gone.
    connect(&broker_, &Broker::statusChanged, status_, [this](const QString& s) { gui::Shown::setText(status_, s); });
}

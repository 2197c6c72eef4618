/*
 * Shows the capture diagnostic's model as a collapsible block of rows, buttons and help. The
 * constructor builds the widgets once, sized to the model's rows, and fill() writes the model's
 * current words into them, at first, on each change signal and after the monitor is re-added.
 * Showing the view starts the model and hiding it stops it. Repairs on the monitor and on input go
 * straight to the model, while copying, reopening and opening the settings leave as signals for
 * the owner to carry out.
 */
#include "gui/highlight/capture_diagnostic_view.h"

#include "base/look/palette.h"
#include "gui/shell/disclosure.h"
#include "gui/shell/flow_layout.h"
#include "gui/shell/look.h"
#include "platform/words.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gui {

namespace {
QLabel* caption(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(Look::font(l->font(), Look::Text::caption));
    Look::tint(l, Palette::secondary());
    return l;
}
} // namespace

CaptureDiagnosticView::CaptureDiagnosticView(CaptureDiagnostic::Deps deps, QWidget* parent)
    : QWidget(parent), model_(std::move(deps))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Look::Margin::none);
    auto* body = new QWidget(this);
    auto* title = new QLabel(QStringLiteral("Troubleshooting"), this);
    outer->addWidget(Disclosure::section(QStringLiteral("troubleshooting"), title, body, this));

    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(Look::Margin::tight);
    v->setSpacing(Look::Space::medium);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(Look::Space::wide);
    grid->setVerticalSpacing(Look::Space::medium);
    // The rows wrap and the buttons flow onto more lines: the block is never wider than the pane.
    grid->setColumnStretch(0, 1);
    // The number of rows is settled here. fill() adds no labels, so if the model later returned
    // more rows, the extra ones would not show.
    const int rowCount = int(model_.rows().size());
    for (int i = 0; i < rowCount; ++i) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(1);
        auto* t = new QLabel(body);
        auto* c = caption(body);
        t->setWordWrap(true);
        c->setWordWrap(true);
        stack->addWidget(t);
        stack->addWidget(c);
        auto* s = new QLabel(body);
        s->setObjectName(QStringLiteral("state%1").arg(i));
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addLayout(stack, i, 0);
        grid->addWidget(s, i, 1);
        // The three lists grow together, so one index finds a row's title, caption and state in
        // all of them.
        titles_ << t;
        captions_ << c;
        states_ << s;
    }
    seenLabel_ = new QLabel(body);
    seenValue_ = new QLabel(body);
    seenValue_->setObjectName(QStringLiteral("lastSeen"));
    seenValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The last-seen line takes the grid row after the model's: with five rows, 0 to 4, it sits in
    // row 5.
    grid->addWidget(seenLabel_, rowCount, 0);
    grid->addWidget(seenValue_, rowCount, 1);
    v->addLayout(grid);

    auto* buttons = new FlowLayout(Look::Space::medium, Look::Space::medium);
    auto* reAdd = new QPushButton(QStringLiteral("Re-add the key monitor"), body);
    allowInput_ = new QPushButton(QStringLiteral("Allow Input Monitoring"), body);
    reopen_ = new QPushButton(body);
    auto* copy = new QPushButton(QStringLiteral("Copy"), body);
    for (auto* b : {reAdd, allowInput_, reopen_, copy})
        b->setAutoDefault(false);
    reAdd->setObjectName(QStringLiteral("reAdd"));
    allowInput_->setObjectName(QStringLiteral("allowInput"));
    reopen_->setObjectName(QStringLiteral("reopen"));
    copy->setObjectName(QStringLiteral("copy"));
    buttons->addWidget(reAdd);
    buttons->addWidget(allowInput_);
    buttons->addWidget(reopen_);
    buttons->addWidget(copy);
    // No Input Monitoring where X11 gives every app the keys.
    allowInput_->setVisible(!model_.trustCommand());
    v->addLayout(buttons);

    help_ = caption(body);
    help_->setObjectName(QStringLiteral("help"));
    help_->setWordWrap(true);
    v->addWidget(help_);

    settings_ = new QPushButton(body);
    settings_->setObjectName(QStringLiteral("settings"));
    settings_->setAutoDefault(false);
    auto* last = new QHBoxLayout;
    last->addWidget(settings_);
    last->addStretch(1);
    v->addLayout(last);

    connect(reAdd, &QPushButton::clicked, this, [this] {
        model_.reAddMonitor();
        // Refilled at once, so the result of the repair shows without waiting for the model's next
        // change signal.
        fill();
    });
    connect(allowInput_, &QPushButton::clicked, this, [this] { model_.allowInputMonitoring(); });
    connect(reopen_, &QPushButton::clicked, this, &CaptureDiagnosticView::reopenClicked);
    // The report is read at the moment of the click, so it carries the model's state then, not
    // that of the last fill.
    connect(copy, &QPushButton::clicked, this, [this] { emit copyClicked(model_.text()); });
    connect(settings_, &QPushButton::clicked, this, [this] {
        // No pane to open where the switch is the desktop's: its command is copied instead.
        if (const std::optional<QString> command = model_.trustCommand())
            emit copyClicked(*command);
        else
            emit openSettingsClicked();
    });
    connect(&model_, &CaptureDiagnostic::changed, this, &CaptureDiagnosticView::fill);
    // The labels have no text until this first fill, and the signal connected above comes only
    // with a later change.
    fill();
}

void CaptureDiagnosticView::fill()
{
    const auto rows = model_.rows();
    // Checking states_ covers titles_ and captions_ too, as all three have the same length.
    for (int i = 0; i < rows.size() && i < states_.size(); ++i) {
        titles_[i]->setText(platform::Words::shown(rows[i].title));
        captions_[i]->setText(platform::Words::shown(rows[i].caption));
        states_[i]->setText(rows[i].on ? QStringLiteral("✓") : QStringLiteral("Off"));
        // The tint is set again on each fill because a row can switch between on and off while the
        // view is up.
        Look::tint(states_[i], rows[i].on ? Palette::green() : Palette::secondary());
    }
    seenLabel_->setText(platform::Words::shown(model_.lastSeenLabel()));
    seenValue_->setText(model_.lastSeenValue());
    // The button is greyed out once the model reports input as granted, and comes back if that is
    // withdrawn.
    allowInput_->setEnabled(!model_.input());
    reopen_->setText(model_.reopenTitle());
    help_->setText(platform::Words::shown(model_.help()));
    settings_->setText(platform::Words::shown(model_.settingsTitle()));
}

void CaptureDiagnosticView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends show and hide events for minimising and restoring as well, so start() and stop()
    // can each run many times in the life of one view.
    model_.start();
}

void CaptureDiagnosticView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    model_.stop();
}

} // namespace gui

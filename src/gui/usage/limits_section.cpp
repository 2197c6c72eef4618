/*
 * Builds the whole section in the constructor from one reading, the model's checking state and the
 * given time. No method updates it afterwards, so a newer reading, the end of a check or an older
 * age shows only in a newly made section. With a reading it stacks the header, the meters, the age
 * caption and the optional notes; without one it stops after the header and a line of text. The
 * button is the one way back to the model.
 */
#include "gui/usage/limits_section.h"

#include "base/shell/app_name.h"
#include "base/usage/limit_meter.h"
#include "base/usage/reset_time.h"
#include "base/usage/usage_model.h"
#include "gui/shell/disclosure.h"
#include "gui/shell/shown.h"
#include "gui/shell/symbols.h"
#include "gui/usage/meter_bar.h"
#include "gui/usage/usage_label.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

LimitsSection::LimitsSection(UsageModel& model, const std::optional<UsageReport::Limits>& limits, const QDateTime& now,
                             QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("usage:limits"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::roomy);
    // A reading with no windows counts as none. The badge and the early return below both go by
    // this flag, so the badge never stands over the text that says there is no reading.
    const bool reading = limits && !limits->windows.isEmpty();
    const QString app = AppName::shown();

    auto* header = new QHBoxLayout;
    header->setSpacing(Look::Space::medium);
    header->addWidget(UsageLabel::text(QStringLiteral("Plan limits"), Look::Text::title3, this,
                                       UsageLabel::Ink::primary, QFont::Bold));
    if (reading) {
        const LimitMeter::Badge badge = LimitMeter::verified(app);
        header->addWidget(
            UsageLabel::withSymbol(badge.symbol, badge.label, Look::Text::caption, this, std::nullopt, badge.help));
    }
    header->addWidget(UsageLabel::text(QStringLiteral("refreshes every minute"), Look::Text::caption, this,
                                       UsageLabel::Ink::tertiary));
    header->addStretch(1);
    check_ = new QPushButton(Symbols::icon(QStringLiteral("arrow.clockwise")), QString(), this);
    // Label and enabled state come from one moment of the model: while a check runs the button is
    // disabled, so a click cannot ask for a second one.
    gui::Shown::setText(check_, model.checking() ? QStringLiteral("Checking…") : QStringLiteral("Check now"));
    check_->setEnabled(!model.checking());
    gui::Shown::setToolTip(check_, QStringLiteral("Runs Claude Code's /usage: no model call, no tokens"));
    // The model is the connection's context, so the connection ends when either the button or the
    // model is destroyed, and the captured reference is not used after the model is gone.
    connect(check_, &QPushButton::clicked, &model, [&model] { model.checkLimits(); });
    header->addWidget(check_);
    column->addLayout(header);

    if (!reading) {
        // Why there is none, once a check has failed: without the claude agent nothing can read.
        const std::optional<QString>& problem = model.limitsProblem();
        QLabel* none = UsageLabel::text(problem ? *problem : QStringLiteral("No limit reading yet. Press Check now."),
                                        Look::Text::body, this, UsageLabel::Ink::secondary);
        none->setObjectName(QStringLiteral("usage:noReading"));
        none->setWordWrap(true);
        none->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(none);
        // Everything below reads through `limits`, which holds a value only past this return.
        return;
    }
    for (const UsageReport::Window& w : limits->windows) {
        auto* meter = new QWidget(this);
        // The name makes a meter findable by its window, so two windows need different names to be
        // told apart.
        meter->setObjectName(QStringLiteral("meter:") + w.name);
        auto* rows = new QVBoxLayout(meter);
        rows->setContentsMargins(Look::Margin::none);
        rows->setSpacing(Look::Space::tight);
        auto* top = new QHBoxLayout;
        top->addWidget(UsageLabel::text(w.name, Look::Text::body, meter, UsageLabel::Ink::primary, QFont::Medium));
        top->addStretch(1);
        top->addWidget(UsageLabel::text(ResetTime::text(w.resets, w.resetsAt, now), Look::Text::body, meter,
                                        UsageLabel::Ink::secondary));
        QLabel* pct = UsageLabel::text(LimitMeter::percent(w.pct), Look::Text::body, meter);
        // At least 40 points and right-aligned, so short percentages end at the same edge from
        // meter to meter; a longer text can still widen its label.
        pct->setMinimumWidth(40);
        pct->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        top->addWidget(pct);
        rows->addLayout(top);
        rows->addWidget(new MeterBar(w.pct, meter));
        column->addWidget(meter);
    }
    // The age is worked out from `now` as passed in, not from the clock, so it agrees with the
    // reset times above.
    QLabel* caption = UsageLabel::text(LimitMeter::caption(limits->at, now, app), Look::Text::caption, this,
                                       UsageLabel::Ink::secondary);
    caption->setWordWrap(true);
    column->addWidget(caption);
    // Missing notes and empty notes are treated alike: no toggle is made that would open on
    // nothing.
    if (limits->notes && !limits->notes->isEmpty()) {
        auto* body = new QWidget(this);
        auto* lines = new QVBoxLayout(body);
        lines->setContentsMargins(0, Look::Space::tight, 0, 0);
        lines->setSpacing(3);
        for (const LimitMeter::NoteLine& n : LimitMeter::notes(*limits->notes)) {
            // A sub line is told from its heading in three ways: 12 points of indent, the
            // secondary ink and no medium weight.
            QLabel* l = UsageLabel::text(n.text, Look::Text::callout, body,
                                         n.sub ? UsageLabel::Ink::secondary : UsageLabel::Ink::primary,
                                         n.sub ? std::nullopt : std::optional(QFont::Medium));
            l->setWordWrap(true);
            l->setContentsMargins(n.sub ? 12 : 0, 0, 0, 0);
            lines->addWidget(l);
        }
        // Starts closed, as the section toggle does.
        column->addWidget(Disclosure::section(
            QStringLiteral("usage:notes"),
            UsageLabel::text(QStringLiteral("What's using your limits (from /usage)"), Look::Text::callout, this), body,
            this));
    }
}

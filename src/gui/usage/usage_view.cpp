#include "gui/usage/usage_view.h"

#include "base/look/palette.h"
#include "base/usage/activity_model.h"
#include "base/usage/usage_model.h"
#include "gui/usage/activity_section.h"
#include "gui/usage/limits_section.h"
#include "gui/usage/token_section.h"
#include "gui/usage/usage_label.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

UsageView::UsageView(UsageModel& usage, ActivityModel& activity, QWidget* parent, std::function<QDateTime()> now)
    : QWidget(parent), usage_(usage), activity_(activity), now_(std::move(now))
{
    setObjectName(QStringLiteral("usage:view"));
    setMinimumSize(minimum);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Look::Margin::none);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);
    connect(&usage_, &UsageModel::changed, this, [this] { rebuildSoon(true); });
    connect(&activity_, &ActivityModel::changed, this, [this] { rebuildSoon(false); });
    rebuild();
}

void UsageView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The activity is asked for when it first comes on screen, and again only by its picker.
    if (!activity_.report() && !activity_.loading())
        activity_.load();
}

void UsageView::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) {
        // Every section again, in the new scheme, the activity's too.
        repaintActivity_ = true;
        rebuildSoon(true);
    }
}

void UsageView::rebuildSoon(bool all)
{
    const bool posted = pendingAll_ || pendingActivity_;
    (all ? pendingAll_ : pendingActivity_) = true;
    if (posted)
        return;
    QTimer::singleShot(0, this, [this] {
        const bool all = pendingAll_, activity = pendingActivity_;
        pendingAll_ = pendingActivity_ = false;
        if (all)
            rebuild();
        if (activity)
            rebuildActivity();
    });
}

void UsageView::rebuild()
{
    const int kept = scroll_->verticalScrollBar()->value();
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("usage:content"));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(Look::Margin::page);
    column_->setSpacing(18);
    // Kept out of the content that goes, to be put in the new one.
    if (activityHolder_ && repaintActivity_) {
        delete activityHolder_;
        activityHolder_ = nullptr;
    }
    repaintActivity_ = false;
    if (activityHolder_)
        activityHolder_->setParent(nullptr);
    const QDateTime now = now_();
    const auto& report = usage_.report();
    if (report && (usage_.loading() || usage_.checking())) {
        QWidget* updating
            = UsageLabel::withSymbol(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Updating…"),
                                     Look::Text::caption, content_, Look::tertiary(content_->palette()));
        updating->setObjectName(QStringLiteral("usage:updating"));
        column_->addWidget(updating);
    } else if (report && usage_.stale()) {
        // Never shown as fresh: the engine's newest answer did not come or did not read.
        QWidget* old = UsageLabel::withSymbol(QStringLiteral("exclamationmark.triangle"),
                                              QStringLiteral("Couldn't read the newest usage: this is the last good "
                                                             "report. See the log."),
                                              Look::Text::caption, content_, Palette::orange().in(content_->palette()));
        old->setObjectName(QStringLiteral("usage:stale"));
        column_->addWidget(old);
    }
    if (report) {
        column_->addWidget(new LimitsSection(usage_, report->limits, now, content_));
        column_->addWidget(new TokenSection(usage_, *report, now, content_));
        column_->addWidget(Look::divider(content_));
        // The activity has a model of its own: kept as it is when only the usage changed.
        if (!activityHolder_) {
            activityHolder_ = new QWidget;
            auto* holder = new QVBoxLayout(activityHolder_);
            holder->setContentsMargins(Look::Margin::none);
            rebuildActivity();
        }
        column_->addWidget(activityHolder_);
    } else if (usage_.error()) {
        delete activityHolder_;
        activityHolder_ = nullptr;
        QLabel* error = UsageLabel::text(*usage_.error(), Look::Text::body, content_);
        Look::tint(error, Palette::red().in(content_->palette()));
        error->setObjectName(QStringLiteral("usage:error"));
        column_->addWidget(error);
    } else {
        delete activityHolder_;
        activityHolder_ = nullptr;
        auto* waiting = new QWidget(content_);
        waiting->setObjectName(QStringLiteral("usage:waiting"));
        auto* row = new QHBoxLayout(waiting);
        row->setContentsMargins(Look::Margin::none);
        auto* spin = new QProgressBar(waiting);
        spin->setRange(0, 0);
        spin->setMaximumWidth(120);
        row->addWidget(spin);
        row->addWidget(UsageLabel::text(QStringLiteral("Reading your transcripts…"), Look::Text::body, waiting,
                                        UsageLabel::Ink::secondary));
        row->addStretch(1);
        column_->addWidget(waiting);
    }
    column_->addStretch(1);
    delete scroll_->takeWidget();
    scroll_->setWidget(content_);
    scroll_->verticalScrollBar()->setValue(kept);
}

void UsageView::rebuildActivity()
{
    if (!activityHolder_)
        return;
    QLayout* holder = activityHolder_->layout();
    while (QLayoutItem* item = holder->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    holder->addWidget(new ActivitySection(activity_, now_().date(), activityHolder_));
}

/*
 * Keeps a scrolling column of sections in step with two models. Model signals set flags and post
 * one turn, on which refresh() compares what is shown with what is due and replaces only the
 * banner, waiting line or limits that differ. The token section and the activity section are kept
 * and told to present again. On first use a single-shot timer spreads their slow parts over later
 * passes: first the token detail, then the activity. A palette change takes another path, where
 * remake() drops all the sections and builds them at once.
 */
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
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("usage:content"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(Look::Margin::page);
    column->setSpacing(18);
    // Each part has a layout of its own in a fixed order, so a replaced banner or limits section
    // comes back in the same place whatever else is on screen.
    for (QVBoxLayout** slot : {&bannerSlot_, &stateSlot_, &limitsSlot_, &sections_}) {
        *slot = new QVBoxLayout;
        (*slot)->setContentsMargins(Look::Margin::none);
        (*slot)->setSpacing(18);
        column->addLayout(*slot);
    }
    column->addStretch(1);
    scroll_->setWidget(content_);
    // The filter sits on the content and not on this view, because the content's palette is the
    // one the sections take their colours from.
    content_->installEventFilter(this);
    activityTimer_ = new QTimer(this);
    activityTimer_->setSingleShot(true);
    activityTimer_->setInterval(frameMs);
    connect(activityTimer_, &QTimer::timeout, this, &UsageView::makeLater);
    connect(&usage_, &UsageModel::changed, this, [this] { refreshSoon(true); });
    connect(&activity_, &ActivityModel::changed, this, [this] { refreshSoon(false); });
    refresh();
}

bool UsageView::pending() const
{
    // A report without an activity section counts as pending even when no flag is set, since that
    // section is still waiting for the timer.
    return pendingAll_ || pendingActivity_ || remakePosted_ || (usage_.report() && !activitySection_)
           || (tokens_ && tokens_->lowerDue());
}

void UsageView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The activity is asked for when it first comes on screen, and again only by its picker.
    if (!activity_.report() && !activity_.loading())
        activity_.load();
}

bool UsageView::eventFilter(QObject* watched, QEvent* e)
{
    // The sections draw in the content's palette. Posted: an application's change of scheme is
    // still being told to the other widgets.
    if (watched == content_ && e->type() == QEvent::PaletteChange && !remakePosted_) {
        remakePosted_ = true;
        QTimer::singleShot(0, this, &UsageView::remake);
    }
    return QWidget::eventFilter(watched, e);
}

void UsageView::refreshSoon(bool all)
{
    // A flag already set means a turn is already posted, so this is read before the new flag goes
    // up.
    const bool posted = pendingAll_ || pendingActivity_;
    (all ? pendingAll_ : pendingActivity_) = true;
    if (posted)
        return;
    QTimer::singleShot(0, this, [this] {
        // The flags are copied and cleared before any drawing, so a change signalled while drawing
        // posts a turn of its own. Both parts may run, since a full refresh does not present the
        // activity again.
        const bool whole = pendingAll_, activity = pendingActivity_;
        pendingAll_ = pendingActivity_ = false;
        if (whole)
            refresh();
        if (activity)
            refreshActivity();
    });
}

// Swaps the widget in a slot and updates the caller's member through the reference. A null `next`
// only clears the slot, and a slot already empty is left as it is.
void UsageView::place(QVBoxLayout* slot, QWidget*& held, QWidget* next)
{
    if (held) {
        // Out of the layout and the tree's searches now; what it holds is freed on a later turn.
        held->hide();
        held->setObjectName(QString());
        held->setParent(nullptr);
        held->deleteLater();
    }
    held = next;
    if (next) {
        slot->addWidget(next);
        next->show(); // a widget added to one on screen is not shown by itself
    }
}

void UsageView::refresh()
{
    const QDateTime now = now_();
    const auto& report = usage_.report();

    // Never shown as fresh: the engine's newest answer did not come or did not read.
    const Banner banner = !report                                 ? Banner::none
                          : usage_.loading() || usage_.checking() ? Banner::updating
                          : usage_.stale()                        ? Banner::stale
                                                                  : Banner::none;
    // The banner is rebuilt only when its kind changes, so repeated signals during one update
    // leave it alone.
    if (banner != bannerShown_) {
        QWidget* next = nullptr;
        if (banner == Banner::updating) {
            next = UsageLabel::withSymbol(QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Updating…"),
                                          Look::Text::caption, content_, Look::tertiary(content_->palette()));
            next->setObjectName(QStringLiteral("usage:updating"));
        } else if (banner == Banner::stale) {
            next = UsageLabel::withSymbol(QStringLiteral("exclamationmark.triangle"),
                                          QStringLiteral("Couldn't read the newest usage: this is the last good "
                                                         "report. See the log."),
                                          Look::Text::caption, content_, Palette::orange().in(content_->palette()));
            next->setObjectName(QStringLiteral("usage:stale"));
        }
        place(bannerSlot_, banner_, next);
        bannerShown_ = banner;
    }

    if (!report) {
        const QString state = usage_.error().value_or(QString());
        // An unset stateShown_ differs from any text, so the first pass draws the waiting line;
        // after that only another text replaces it.
        if (stateShown_ != state) {
            QWidget* next = nullptr;
            if (usage_.error()) {
                QLabel* error = UsageLabel::text(*usage_.error(), Look::Text::body, content_);
                Look::tint(error, Palette::red().in(content_->palette()));
                error->setObjectName(QStringLiteral("usage:error"));
                next = error;
            } else {
                next = new QWidget(content_);
                next->setObjectName(QStringLiteral("usage:waiting"));
                auto* row = new QHBoxLayout(next);
                row->setContentsMargins(Look::Margin::none);
                auto* spin = new QProgressBar(next);
                // A range from 0 to 0 makes the bar a busy indicator, as no progress figure is
                // known.
                spin->setRange(0, 0);
                spin->setMaximumWidth(120);
                row->addWidget(spin);
                row->addWidget(UsageLabel::text(QStringLiteral("Reading your transcripts…"), Look::Text::body, next,
                                                UsageLabel::Ink::secondary));
                row->addStretch(1);
            }
            place(stateSlot_, state_, next);
            stateShown_ = state;
        }
        return;
    }
    // The first report takes the waiting line or error away. The record is reset with it, so that
    // it again matches no text.
    place(stateSlot_, state_, nullptr);
    stateShown_.reset();

    // The limits are few widgets: made again when what they show moved, the reading's age too.
    LimitsShown limits{report->limits, usage_.checking(), now.toSecsSinceEpoch() / 60};
    // The time is cut to whole minutes: refreshes at 120 and 179 seconds both give minute 2 and
    // keep the section, while one at 180 gives 3 and makes it again.
    if (limitsShown_ != limits) {
        place(limitsSlot_, limits_, new LimitsSection(usage_, report->limits, now, content_));
        limitsShown_ = std::move(limits);
    }
    // Only a section made in this pass leaves its detail for later; on later passes present() is
    // free to make it at once.
    const bool made = !tokens_;
    if (made) {
        tokens_ = new TokenSection(usage_, content_);
        // Tokens and divider go in here, and the activity is appended on a later pass, which gives
        // their order on screen.
        sections_->addWidget(tokens_);
        divider_ = Look::divider(content_);
        sections_->addWidget(divider_);
        tokens_->show();
        divider_->show();
    }
    tokens_->present(*report, now, made);
    // The token detail and the activity, lower down, are made a frame later each, on passes of
    // their own: a timer due at once would run in the pass that draws the rest.
    if ((!activitySection_ || tokens_->lowerDue()) && !activityTimer_->isActive())
        activityTimer_->start();
}

void UsageView::makeLater()
{
    // When the token detail was made in this pass, the timer is started again and the activity
    // waits for the next one.
    if (tokens_ && tokens_->makeLower()) {
        activityTimer_->start();
        return;
    }
    makeActivity();
}

void UsageView::makeActivity()
{
    // remake() comes here directly while the timer its refresh() started may still be running;
    // stopping it spares an empty pass.
    activityTimer_->stop();
    if (activitySection_ || !usage_.report())
        return;
    activitySection_ = new ActivitySection(activity_, content_);
    sections_->addWidget(activitySection_);
    // Filled before it is shown, so the section does not appear empty first.
    refreshActivity();
    activitySection_->show();
}

void UsageView::refreshActivity()
{
    if (activitySection_)
        activitySection_->present(now_().date());
}

void UsageView::remake()
{
    // Cleared first, so that another palette change can post a new remake.
    remakePosted_ = false;
    QWidget* gone[] = {banner_, state_, limits_, tokens_, divider_, activitySection_};
    for (QWidget* w : gone)
        delete w;
    banner_ = state_ = limits_ = divider_ = nullptr;
    tokens_ = nullptr;
    activitySection_ = nullptr;
    // What was recorded as shown is forgotten too; otherwise refresh() would find nothing changed
    // and leave the slots empty.
    bannerShown_ = Banner::none;
    stateShown_.reset();
    limitsShown_.reset();
    refresh();
    // The lower parts are made in this same pass, without the timer, so the new scheme does not
    // come in piece by piece.
    if (tokens_)
        tokens_->makeLower();
    makeActivity();
}

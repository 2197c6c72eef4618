/*
 * Shows a period picker and a history chart that stay for the section's life, above a lower part
 * that is swapped as a whole. present() takes each report: it brings the picker and chart up to
 * date, then either builds the lower part through presentLower() or keeps the report in lowerDue_
 * for makeLower(). presentLower() chooses between the breakdown of detail() and the short note(),
 * and leaves the widgets alone when it finds nothing to change. shownLower_ and detailOf_ remember
 * what is on show, and replaceLower() is where one part gives way to the next.
 */
#include "gui/usage/token_section.h"

#include "base/look/palette.h"
#include "base/shell/app_name.h"
#include "base/usage/limit_history.h"
#include "base/usage/project_names.h"
#include "base/usage/request_tie_out.h"
#include "base/usage/token_breakdown.h"
#include "base/usage/usage_model.h"
#include "base/usage/usage_numbers.h"
#include "base/usage/usage_periods.h"
#include "gui/shell/shown.h"
#include "gui/usage/history_chart.h"
#include "gui/usage/segmented_picker.h"
#include "gui/usage/share_bar.h"
#include "gui/usage/usage_chart.h"
#include "gui/usage/usage_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <functional>
#include <utility>

// Makes only the frame: the chart has no lines, the caption no text and the lower layout no widget
// until present() is called.
TokenSection::TokenSection(UsageModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("usage:tokens"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::small);
    picker_ = new SegmentedPicker(UsagePeriods::tokens(), model.period(), this);
    // A pick goes to the model alone. Nothing here redraws on it; the section follows at the next
    // present(), which reads the period back from the model.
    connect(picker_, &SegmentedPicker::picked, &model, &UsageModel::setPeriod);
    picker_->setObjectName(QStringLiteral("usage:period"));
    column->addWidget(picker_);
    column->addSpacing(Look::Space::small);
    column->addWidget(UsageLabel::text(QStringLiteral("History"), Look::Text::headline, this));
    history_ = new HistoryChart(this);
    column->addWidget(history_);
    caption_ = UsageLabel::text(QString(), Look::Text::caption, this, UsageLabel::Ink::secondary);
    caption_->setWordWrap(true);
    column->addWidget(caption_);
    column->addSpacing(Look::Space::small);
    column->addWidget(Look::divider(this));
    column->addSpacing(Look::Space::small);
    lower_ = new QVBoxLayout;
    lower_->setContentsMargins(Look::Margin::none);
    column->addLayout(lower_);
}

// A caller that passes `lowerLater` on the first report must call makeLower() or present() again
// afterwards, or the lower part stays empty.
void TokenSection::present(const UsageReport& report, const QDateTime& now, bool lowerLater)
{
    const QString period = model_.period();
    // Does not signal picked(), so following the model's period here cannot call setPeriod() in a
    // circle.
    picker_->setChosen(period);
    const LimitHistory history
        = LimitHistory::of(report.history.value_or(QList<QMap<QString, double>>()), report.limits, period, now);
    history_->plot(history, period);
    const QString caption = history.caption(AppName::shown());
    if (caption_->text() != caption)
        gui::Shown::setText(caption_, caption);
    // Only the first build can wait. Once a lower part is on show it is updated at once whatever
    // `lowerLater` says, so it does not lag behind the chart. A further deferred report replaces
    // the one kept, and it is kept as a copy because the caller's reference may not last until
    // makeLower().
    if (lowerLater && !shownLower_) {
        lowerDue_ = report;
        return;
    }
    // Drops a report still waiting, or a later makeLower() would put its older figures over these.
    lowerDue_.reset();
    presentLower(report);
}

// Builds the part that present() put off. Returns whether there was one to build, so calling it
// again does nothing and returns false.
bool TokenSection::makeLower()
{
    if (!lowerDue_)
        return false;
    // The report is taken out of lowerDue_ before the build, which then works on its own copy.
    const UsageReport report = *std::exchange(lowerDue_, std::nullopt);
    presentLower(report);
    return true;
}

void TokenSection::presentLower(const UsageReport& report)
{
    // The period is read from the model now, which for a report that had to wait may be later than
    // when it was handed in.
    const QString period = model_.period();
    if (UsagePeriods::counted(period)) {
        // The detail reads all but the saved readings, which move with every check.
        UsageReport part = report;
        // Cleared in the copy that is compared and remembered, so two reports that differ only in
        // their history count as the same and the detail's widgets stay. detail() itself is given
        // the full report.
        part.history.reset();
        if (!shownLower_ || detailOf_ != part) {
            replaceLower(detail(report));
            detailOf_ = std::move(part);
        }
    } else if (!shownLower_ || detailOf_) {
        replaceLower(note(period));
        // An empty detailOf_ beside a shown widget means a note is up; it differs from any report,
        // so the next counted period builds its detail anew.
        detailOf_.reset();
    }
}

void TokenSection::replaceLower(QWidget* next)
{
    if (shownLower_) {
        // Out of the layout and the tree's searches now; its many widgets are freed later.
        shownLower_->hide();
        shownLower_->setObjectName(QString());
        shownLower_->setParent(nullptr);
        // With its parent gone nothing else would free the old part. deleteLater() waits for the
        // event loop, so code still running in one of its widgets can finish first.
        shownLower_->deleteLater();
    }
    shownLower_ = next;
    lower_->addWidget(next);
    // A child made after its parent was shown starts hidden; this brings it up at once.
    next->show();
}

QWidget* TokenSection::note(const QString& period)
{
    const UsagePeriods::Note note = UsagePeriods::note(period);
    QWidget* label
        = UsageLabel::withSymbol(note.symbol, note.title + QStringLiteral(": ") + note.text, Look::Text::caption, this);
    label->setObjectName(QStringLiteral("usage:not-counted"));
    // The wrap has to be set on the labels inside, since withSymbol() hands back a plain widget
    // around them and title and text together make a long line.
    for (QLabel* l : label->findChildren<QLabel*>())
        l->setWordWrap(true);
    return label;
}

// Every widget made here hangs under `box`, so replaceLower() discards the whole breakdown by
// discarding that one. With no tokens it returns early, after the two header rows and a single
// line.
QWidget* TokenSection::detail(const UsageReport& report)
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("usage:detail"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::large);
    // A report that names no period is described as the 7-day one.
    const UsagePeriods::Note note = UsagePeriods::note(report.period.value_or(QStringLiteral("7")));

    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(
        UsageLabel::withSymbol(note.symbol, note.title, Look::Text::caption, box, std::nullopt, note.text));
    const RequestTieOut tie = RequestTieOut::of(report);
    const QColor tieColor = tie.tone == RequestTieOut::Tone::warning ? Palette::orange().in(box->palette())
                                                                     : Look::secondary(box->palette());
    QWidget* tieBadge = UsageLabel::withSymbol(tie.icon, tie.label, Look::Text::caption, box, tieColor, tie.help);
    tieBadge->setObjectName(QStringLiteral("usage:tie-out"));
    // The stretch gives this badge the rest of the row, the first one keeping to its own width.
    header->addWidget(tieBadge, 1);
    column->addLayout(header);

    auto* title = new QHBoxLayout;
    title->addWidget(UsageLabel::text(UsagePeriods::tokensTitle(report), Look::Text::title3, box,
                                      UsageLabel::Ink::primary, QFont::Bold));
    title->addWidget(
        UsageLabel::text(QStringLiteral("live, not saved"), Look::Text::caption, box, UsageLabel::Ink::tertiary));
    title->addStretch(1);
    const QString adds = QStringLiteral("Every breakdown below sums back to the total");
    title->addWidget(report.tiesOut
                         ? UsageLabel::withSymbol(QStringLiteral("checkmark.seal"), QStringLiteral("Adds up"),
                                                  Look::Text::caption, box, std::nullopt, adds)
                         : UsageLabel::withSymbol(QStringLiteral("exclamationmark.triangle"),
                                                  QStringLiteral("Doesn't add up: a bug"), Look::Text::caption, box,
                                                  Palette::red().in(box->palette()), adds));
    column->addLayout(title);

    // The one whole that the shares and bars below are measured against, so a bar in one breakdown
    // can be compared with a bar in another. The return on 0 keeps it from being an empty whole.
    const qint64 grand = report.total.sum();
    if (grand == 0) {
        // Nothing counted in the period: said once, instead of zeros in every row.
        QLabel* empty
            = UsageLabel::text(report.period == QLatin1String("today") ? QStringLiteral("No tokens yet today.")
                                                                       : QStringLiteral("No tokens in these 7 days."),
                               Look::Text::body, box, UsageLabel::Ink::secondary);
        empty->setObjectName(QStringLiteral("usage:no-tokens"));
        column->addWidget(empty);
        return box;
    }
    QLabel* total = UsageLabel::text(UsageNumbers::compact(grand), Look::Text::body, box);
    QFont big = total->font();
    // Scales with the body font instead of fixing a size: a 13-point body gives 34 points, a
    // 15-point body about 39.
    big.setPointSizeF(34.0 * big.pointSizeF() / 13.0);
    big.setWeight(QFont::DemiBold);
    total->setFont(big);
    total->setObjectName(QStringLiteral("usage:total"));
    column->addWidget(total);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(Look::Space::tight);
    const struct {
        const char* label;
        qint64 n;
        const char* note;
    } kinds[] = {{"Fresh input", report.total.input, "new words not in the cache"},
                 {"Output", report.total.output, "what Claude wrote"},
                 {"Cache writes", report.total.cacheWrite, "new context saved for re-reading"},
                 {"Cache reads", report.total.cacheRead, "Claude re-reading the conversation so far"}};
    int r = 0;
    for (const auto& k : kinds) {
        grid->addWidget(UsageLabel::text(QString::fromUtf8(k.label), Look::Text::callout, box), r, 0);
        QLabel* n = UsageLabel::text(UsageNumbers::compact(k.n), Look::Text::callout, box);
        n->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(n, r, 1);
        QLabel* share
            = UsageLabel::text(UsageNumbers::share(k.n, grand), Look::Text::callout, box, UsageLabel::Ink::secondary);
        share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(share, r, 2);
        grid->addWidget(
            UsageLabel::text(QString::fromUtf8(k.note), Look::Text::callout, box, UsageLabel::Ink::secondary), r, 3);
        ++r;
    }
    // Column 4 holds nothing and takes the spare width, which keeps the four filled columns close
    // together at the left.
    grid->setColumnStretch(4, 1);
    column->addLayout(grid);

    column->addSpacing(Look::Space::small);
    column->addWidget(UsageLabel::text(QStringLiteral("By day"), Look::Text::headline, box));
    column->addWidget(UsageChart::tokensByDay(report.byDay, box));

    // One entry per breakdown, in the order shown. The maps are pointers into `report`, valid for
    // this call only; Models passes no naming function, where the other two turn a key into a name
    // through ProjectNames.
    const struct {
        const char* title;
        const QMap<QString, UsageReport::Tokens>* map;
        qsizetype limit;
        std::function<QString(const QString&)> name;
        bool nonZero;
    } parts[] = {{"Where from", &report.bySource, 20, [](const QString& k) { return ProjectNames::source(k); }, false},
                 {"Projects", &report.byProject, 8, [](const QString& k) { return ProjectNames::project(k); }, false},
                 {"Models", &report.byModel, 20, {}, true}};
    for (const auto& part : parts) {
        auto* block = new QWidget(box);
        block->setObjectName(QStringLiteral("breakdown:") + QString::fromUtf8(part.title));
        auto* rows = new QVBoxLayout(block);
        rows->setContentsMargins(0, Look::Space::small, 0, 0);
        rows->setSpacing(Look::Space::tight);
        rows->addWidget(UsageLabel::text(QString::fromUtf8(part.title), Look::Text::headline, block));
        // `limit` is 8 for projects and 20 for the others; what the breakdown reports as its rest
        // is drawn below as one more row.
        const TokenBreakdown b = TokenBreakdown::of(*part.map, part.limit, part.name, part.nonZero);
        for (const TokenBreakdown::Row& row : b.rows)
            rows->addWidget(new ShareBar(row.name, row.total, grand, block));
        // An empty label means there is no rest to show, so no extra row is added.
        if (!b.restLabel().isEmpty())
            rows->addWidget(new ShareBar(b.restLabel(), b.rest, grand, block));
        column->addWidget(block);
    }
    QLabel* foot = UsageLabel::text(
        QStringLiteral("From Claude Code's own transcripts on this Mac (~/.claude/projects). Chats in the Claude web "
                       "and desktop apps aren't kept on this Mac, so they aren't counted."),
        Look::Text::caption, box, UsageLabel::Ink::secondary);
    foot->setWordWrap(true);
    column->addWidget(foot);
    return box;
}

/*
 * Builds the activity part of the usage window and decides when its costly figures must be made
 * again. Clicks on the picker, the model rows and the "All models" button only change the
 * ActivityModel. Nothing here listens for the model's changes, so present() has to be called after
 * them. It then shows the waiting line, shows the existing figures again, or replaces them with a
 * new content() widget. The constructor makes the lasting parts and an empty slot, in which the
 * waiting line and the figures take turns.
 */
#include "gui/usage/activity_section.h"

#include "base/look/palette.h"
#include "base/shell/app_name.h"
#include "base/usage/activity_figures.h"
#include "base/usage/activity_model.h"
#include "base/usage/model_activity.h"
#include "base/usage/usage_numbers.h"
#include "base/usage/usage_periods.h"
#include "gui/shell/shown.h"
#include "gui/usage/heatmap_view.h"
#include "gui/usage/segmented_picker.h"
#include "gui/usage/usage_chart.h"
#include "gui/usage/usage_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A row of the per-model table: the whole row takes the click.
class ActivityModelRow : public QWidget {
public:
    // The fixed cell widths (56, 56, 50, 96) and the side margins of 8 are the same as those of
    // the table head in content(). Change them in both places or the columns no longer line up.
    // The name takes whatever width is left.
    ActivityModelRow(const ModelActivity::Row& row, std::function<void()> tap, QWidget* parent)
        : QWidget(parent), tap_(std::move(tap))
    {
        // A row without an id is named by its label, so its object name still says which row it
        // is.
        setObjectName(QStringLiteral("model-row:") + (row.id.isEmpty() ? row.name : row.id));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(8, 4, 8, 4);
        const UsageLabel::Ink ink = row.saved ? UsageLabel::Ink::secondary : UsageLabel::Ink::primary;
        h->addWidget(UsageLabel::text(row.name, Look::Text::callout, this, ink), 1);
        const auto cell = [&](const QString& text, int width, UsageLabel::Ink cellInk) {
            QLabel* l = UsageLabel::text(text, Look::Text::callout, this, cellInk);
            l->setFixedWidth(width);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            h->addWidget(l);
        };
        // A missing input or output count shows a dash, which keeps "not known" apart from a real
        // zero.
        const QString dash = QStringLiteral("–");
        cell(row.input ? UsageNumbers::compact(*row.input) : dash, 56, ink);
        cell(row.output ? UsageNumbers::compact(*row.output) : dash, 56, ink);
        cell(row.share, 50, ink);
        cell(UsageNumbers::compact(row.claude), 96, UsageLabel::Ink::secondary);
        if (row.selected) {
            // A plain widget doesn't paint its Window colour unless it fills its own background,
            // so both the flag and the palette are needed for the tint.
            setAutoFillBackground(true);
            QPalette p = palette();
            QColor ground = Palette::secondary().in(p);
            ground.setAlphaF(0.18);
            p.setColor(QPalette::Window, ground);
            setPalette(p);
        }
        if (row.saved)
            gui::Shown::setToolTip(this, QStringLiteral("Claude Code's stats-cache.json keeps in plus out per model, "
                                                        "counted its way. It can't be split or re-counted"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The release must still be inside the row, so pressing and then dragging off cancels the
        // click. Saved rows carry an empty tap_, and calling an empty std::function would throw,
        // hence the last test.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tap_)
            tap_();
    }

private:
    std::function<void()> tap_;
};

// Stacks a small title over a larger value. The object names, "tile:" plus the title and "value"
// inside it, let a tile and its figure be found in the widget tree.
QWidget* activityTile(const ActivityFigures::Tile& t, QWidget* parent)
{
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("tile:") + t.title);
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(Look::Margin::card);
    v->setSpacing(Look::Space::tight);
    v->addWidget(UsageLabel::text(t.title, Look::Text::caption, tile, UsageLabel::Ink::secondary));
    QLabel* value = UsageLabel::text(t.value, Look::Text::title3, tile, UsageLabel::Ink::primary, QFont::DemiBold);
    value->setObjectName(QStringLiteral("value"));
    v->addWidget(value);
    if (!t.help.isEmpty())
        gui::Shown::setToolTip(tile, t.help);
    // After the texts: their colours are the section's scheme's, not read off the faint fill.
    Look::ground(tile, Palette::quaternaryFill());
    return tile;
}

} // namespace

ActivitySection::ActivitySection(ActivityModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("usage:activity"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::large);

    auto* header = new QHBoxLayout;
    header->addWidget(
        UsageLabel::text(QStringLiteral("Activity"), Look::Text::title3, this, UsageLabel::Ink::primary, QFont::Bold));
    header->addWidget(UsageLabel::text(QStringLiteral("like Claude's stats card"), Look::Text::caption, this,
                                       UsageLabel::Ink::tertiary));
    header->addStretch(1);
    picker_ = new SegmentedPicker(UsagePeriods::activity(), model.period(), this);
    // The picker writes straight to the model. present() later reads the period back, so the model
    // stays the one place that holds the choice.
    connect(picker_, &SegmentedPicker::picked, &model, &ActivityModel::setPeriod);
    picker_->setObjectName(QStringLiteral("activity:period"));
    header->addWidget(picker_);
    column->addLayout(header);
    QWidget* about = UsageLabel::withSymbol(
        QStringLiteral("info.circle"),
        QStringLiteral("Worked out from this Mac's transcripts, which can be deleted or edited, so it can't be checked "
                       "against /usage. Not saved."),
        Look::Text::caption, this);
    column->addWidget(about);
    // Holds the waiting line and the figures, so present() can swap them without touching the
    // header above.
    slot_ = new QVBoxLayout;
    slot_->setContentsMargins(Look::Margin::none);
    column->addLayout(slot_);
}

// Brings the section in line with the model. `today` is part of the comparison below because the
// heatmap is built from it, so a new day makes new figures even from an unchanged report.
void ActivitySection::present(const QDate& today)
{
    // The period may have been changed elsewhere than in the picker, so the picker is set from the
    // model each time.
    picker_->setChosen(model_.period());
    const std::optional<ActivityReport>& report = model_.report();
    // A report for another period counts as no report, so figures never stand under a period they
    // weren't made for.
    if (!report || report->period != model_.period()) {
        // The figures of another period stay made, out of sight, until a report replaces them.
        if (content_)
            content_->hide();
        // Repeated calls while waiting keep the same line, so its moving bar doesn't start over.
        // Index 0 puts it ahead of the hidden figures still in the slot.
        if (!waiting_) {
            waiting_ = waiting();
            slot_->insertWidget(0, waiting_);
            waiting_->show();
        }
        return;
    }
    delete waiting_;
    // Deleting null is harmless, but the pointer must be cleared here: the branch above makes a
    // new line only when it is null.
    waiting_ = nullptr;
    Shown now{*report, model_.pinned(), model_.stale(), today};
    // Going to another period and back before its report arrives ends here: the hidden figures
    // still match and are just shown again. Anything content() reads from the model has to be a
    // field of Shown, or a change in it would leave old figures standing.
    if (content_ && shown_ == now) {
        content_->show();
        return;
    }
    if (content_) {
        // Out of the layout and the tree's searches now; its many widgets are freed later.
        content_->hide();
        content_->setObjectName(QString());
        content_->setParent(nullptr);
        // A call that comes from a click on one of the old rows would still be running inside that
        // row, so it can't be deleted on the spot.
        content_->deleteLater();
    }
    content_ = content(*report, today);
    slot_->addWidget(content_);
    content_->show();
    shown_ = std::move(now);
}

QWidget* ActivitySection::waiting()
{
    auto* waiting = new QWidget(this);
    waiting->setObjectName(QStringLiteral("activity:waiting"));
    auto* w = new QHBoxLayout(waiting);
    w->setContentsMargins(Look::Margin::none);
    auto* spin = new QProgressBar(waiting);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator with no percentage.
    spin->setRange(0, 0);
    spin->setMaximumWidth(120);
    w->addWidget(spin);
    w->addWidget(UsageLabel::text(QStringLiteral("Reading your transcripts…"), Look::Text::body, waiting,
                                  UsageLabel::Ink::secondary));
    w->addStretch(1);
    return waiting;
}

// Makes a complete new widget for one report and never updates an old one. The stale warning comes
// before the test for an empty report, so a failed reading is told even when there is nothing else
// to show.
QWidget* ActivitySection::content(const ActivityReport& r, const QDate& today)
{
    ActivityModel& model = model_;
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("activity:content"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::large);
    const QString app = AppName::shown();
    if (model.stale())
        column->addWidget(UsageLabel::withSymbol(QStringLiteral("exclamationmark.triangle"),
                                                 QStringLiteral("The last reading failed: these figures are older. "
                                                                "See the log."),
                                                 Look::Text::caption, box, Palette::orange().in(box->palette())));
    if (ActivityFigures::empty(r)) {
        // The period is either "all" or a number of days as text: "30" gives "No Claude Code
        // activity in these 30 days."
        QLabel* empty
            = UsageLabel::text(r.period == QLatin1String("all")
                                   ? QStringLiteral("No Claude Code activity on this Mac yet.")
                                   : QStringLiteral("No Claude Code activity in these %1 days.").arg(r.period),
                               Look::Text::body, box, UsageLabel::Ink::secondary);
        empty->setObjectName(QStringLiteral("activity:empty"));
        column->addWidget(empty);
        return box;
    }

    auto* tiles = new QGridLayout;
    tiles->setSpacing(Look::Space::roomy);
    const QList<ActivityFigures::Tile> all = ActivityFigures::tiles(r, app);
    // Three tiles to a row: index 4 lands in row 1, column 1.
    for (qsizetype i = 0; i < all.size(); ++i)
        tiles->addWidget(activityTile(all.at(i), box), int(i / 3), int(i % 3));
    column->addLayout(tiles);
    const auto line = [box, column](const QString& text) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Look::Space::small);
        row->addWidget(Look::symbol(QStringLiteral("equal.circle"), Look::secondary(box->palette()), 12, box), 0,
                       Qt::AlignTop);
        row->addWidget(UsageLabel::emphasised(text, Look::Text::caption, box), 1);
        column->addLayout(row);
    };
    // The line is left out when there is no text, so no lone symbol is drawn.
    if (const QString checks = ActivityFigures::checksLine(r, app); !checks.isEmpty())
        line(checks);
    column->addWidget(new HeatmapView(r, today, QLocale(), box));
    if (const QString tokens = ActivityFigures::tokenLine(r, app); !tokens.isEmpty())
        line(tokens);

    // The per-model block.
    const ModelActivity a = ModelActivity::of(r, model.pinned());
    auto* headline = new QHBoxLayout;
    headline->addWidget(UsageLabel::text(a.title, Look::Text::headline, box));
    headline->addStretch(1);
    if (a.pinned) {
        auto* allModels = new QPushButton(box);
        gui::Shown::setText(allModels, QStringLiteral("All models"));
        allModels->setFlat(true);
        // Giving the model as the context drops the connection if the model goes first, so the
        // captured reference is never used after it.
        connect(allModels, &QPushButton::clicked, &model, [&model] { model.setPinned(std::nullopt); });
        headline->addWidget(allModels);
    }
    column->addLayout(headline);
    const QColor blue = Palette::blue().in(box->palette());
    QColor second = a.pinned ? QColor(Palette::secondary().in(box->palette())) : Palette::teal().in(box->palette());
    // With a model pinned, the second series is faded to 0.35 in the chart only. The legend below
    // keeps the solid `second`, since a swatch that small would hardly show when faded.
    QColor secondBars = second;
    if (a.pinned)
        secondBars.setAlphaF(0.35);
    column->addWidget(UsageChart::modelsByDay(a, blue, secondBars, box));
    auto* legend = new QHBoxLayout;
    legend->setSpacing(28);
    for (const auto& [label, total, color] :
         {std::tuple(a.firstLabel, a.firstTotal, blue), std::tuple(a.secondLabel, a.secondTotal, second)}) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(Look::Space::hair);
        auto* top = new QHBoxLayout;
        top->setSpacing(5);
        auto* swatch = new QWidget(box);
        swatch->setFixedSize(9, 9);
        swatch->setAutoFillBackground(true);
        QPalette sp = swatch->palette();
        sp.setColor(QPalette::Window, color);
        swatch->setPalette(sp);
        top->addWidget(swatch);
        top->addWidget(UsageLabel::text(label, Look::Text::caption, box, UsageLabel::Ink::secondary));
        entry->addLayout(top);
        entry->addWidget(UsageLabel::text(UsageNumbers::compact(total), Look::Text::callout, box,
                                          UsageLabel::Ink::primary, QFont::Medium));
        legend->addLayout(entry);
    }
    legend->addStretch(1);
    column->addLayout(legend);

    auto* table = new QVBoxLayout;
    table->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(8, 0, 8, 4);
    // Width 0 marks the stretching, left-aligned name column; a positive width gives a fixed,
    // right-aligned number column.
    const auto headCell = [&](const QString& text, int width) {
        QLabel* l = UsageLabel::text(text, Look::Text::caption, box, UsageLabel::Ink::secondary, QFont::DemiBold);
        if (width > 0) {
            l->setFixedWidth(width);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        head->addWidget(l, width > 0 ? 0 : 1);
    };
    headCell(QStringLiteral("Model"), 0);
    headCell(QStringLiteral("In"), 56);
    headCell(QStringLiteral("Out"), 56);
    headCell(QStringLiteral("Share"), 50);
    headCell(QStringLiteral("Claude's count"), 96);
    table->addLayout(head);
    for (const ModelActivity::Row& row : a.rows) {
        // Three kinds of row: a saved one does nothing when clicked, one without an id clears the
        // pin, and one with an id toggles its own pin.
        std::function<void()> tap;
        if (row.saved)
            tap = {};
        else if (row.id.isEmpty())
            tap = [&model] { model.setPinned(std::nullopt); };
        else
            tap = [&model, id = row.id] {
                model.setPinned(model.pinned() == id ? std::nullopt : std::optional<QString>(id));
            };
        table->addWidget(new ActivityModelRow(row, std::move(tap), box));
    }
    column->addLayout(table);

    auto* footer = new QHBoxLayout;
    if (const QString saved = ActivityFigures::savedText(r); !saved.isEmpty())
        footer->addWidget(UsageLabel::text(saved, Look::Text::caption, box, UsageLabel::Ink::secondary));
    footer->addStretch(1);
    const QString help = QStringLiteral("Per model and per day, the tokens add back to the total");
    // tiesOut comes with the report; this only picks the badge. Both badges carry the same
    // tooltip, which names the sum being checked.
    footer->addWidget(r.tiesOut ? UsageLabel::withSymbol(QStringLiteral("checkmark.seal"), QStringLiteral("Adds up"),
                                                         Look::Text::caption, box, std::nullopt, help)
                                : UsageLabel::withSymbol(QStringLiteral("exclamationmark.triangle"),
                                                         QStringLiteral("Doesn't add up: a bug"), Look::Text::caption,
                                                         box, Palette::red().in(box->palette()), help));
    column->addLayout(footer);
    return box;
}

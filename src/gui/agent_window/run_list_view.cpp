/*
 * Keeps a column of widgets matched to the agent's runs, reusing each widget for as long as its
 * entry keeps its id and kind. refresh reads the runs from the store, groups them into entries,
 * cuts them to limit_, and hands each to place, which updates or creates the widget in slots_; it
 * then drops widgets no longer listed and reorders the layout if the order changed. Scrolling near
 * the end raises limit_ and runs the same refresh again with the stored agent. What the user does
 * on a card goes to the window state, the store or the engine.
 */
#include "gui/agent_window/run_list_view.h"

#include "base/agent_window/hub_state.h"
#include "base/agent_window/mission_header.h"
#include "base/agent_window/mission_palette.h"
#include "base/agents/agent_store.h"
#include "base/look/palette.h"
#include "gui/agent_window/in_flight_view.h"
#include "gui/agent_window/report_view.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Cards are built for the newest entries first, as many as fill a window (the newest is open,
// the rest a header each), and for older ones as the list scrolls there or when the list does
// not reach the bottom of its view: a first visit lays out only what is on screen.
constexpr int firstBuilt = 8;
// Added to the limit at each step: 8 entries, then 32, then 56.
constexpr int builtPerStep = 24;

} // namespace

RunListView::RunListView(const Agent& agent, const PageContext& context, QWidget* parent, Listing listing)
    : QWidget(parent), agent_(agent), context_(context), limit_(firstBuilt)
{
    list_ = new QVBoxLayout(this);
    list_->setContentsMargins(Look::Margin::sheet);
    list_->setSpacing(Look::Space::roomy);

    empty_ = new QWidget(this);
    empty_->setObjectName(QStringLiteral("emptyState"));
    auto* e = new QVBoxLayout(empty_);
    e->setContentsMargins(0, 60, 0, 0);
    e->setSpacing(Look::Space::medium);
    auto* symbol = new QLabel(empty_);
    // The symbol is tinted with the palette as it is at construction.
    symbol->setPixmap(Look::symbolPixmap(RunGroups::emptySymbol, Palette::secondary().in(palette()), 34, this));
    symbol->setAlignment(Qt::AlignCenter);
    e->addWidget(symbol);
    emptyText_ = new QLabel(empty_);
    emptyText_->setObjectName(QStringLiteral("emptyText"));
    emptyText_->setAlignment(Qt::AlignCenter);
    emptyText_->setWordWrap(true);
    Look::tint(emptyText_, Palette::secondary());
    e->addWidget(emptyText_);
    list_->addWidget(empty_);
    // The stretch stays last and takes the spare height, so a short list sits at the top. Entries
    // are inserted between empty_ and this stretch.
    list_->addStretch(1);
    if (listing == Listing::now)
        refresh(agent);
}

QStringList RunListView::order() const { return order_; }

QWidget* RunListView::entry(const QString& id) const
{
    const auto it = slots_.constFind(id);
    return it == slots_.constEnd() ? nullptr : it->widget;
}

void RunListView::buildMore()
{
    limit_ += builtPerStep;
    refresh(agent_);
}

// Looks up the parent chain for the nearest scroll area and follows its bar. Each refresh calls
// this, so a list that is put into its scroll area after construction is still picked up; once one
// is found, scrollWatched_ prevents a second set of connections.
void RunListView::watchScrolling()
{
    if (scrollWatched_)
        return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            scrollWatched_ = true;
            QScrollBar* bar = area->verticalScrollBar();
            connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
                // Half a page before the end is near enough: with a maximum of 1000 and a page of
                // 400, building starts at 800. An order as long as the limit means entries may
                // have been cut off; once it is shorter, all are built and scrolling adds nothing.
                if (value >= bar->maximum() - bar->pageStep() / 2 && order_.size() >= limit_)
                    buildMore();
            });
            // A list shorter than its view (a tall window) gets more on the next turn, after the
            // frame with what it has.
            connect(
                bar, &QScrollBar::rangeChanged, this,
                [this](int, int max) {
                    if (max == 0 && order_.size() >= limit_)
                        buildMore();
                },
                Qt::QueuedConnection);
            return;
        }
    }
}

void RunListView::refresh(const Agent& agent)
{
    agent_ = agent;
    watchScrolling();
    const QList<Run> pulls = context_.store.pulls(agent_);
    const bool team = RunGroups::isTeam(agent_);
    QList<RunGroups::Entry> entries = RunGroups::entries(agent_, pulls);
    if (entries.size() > limit_)
        entries.resize(limit_);

    // Depends on the runs themselves, not on the entries after the cut.
    empty_->setVisible(pulls.isEmpty());
    const QString words = RunGroups::emptyText(agent_);
    if (emptyText_->text() != words)
        emptyText_->setText(words);

    QStringList order;
    QSet<QString> listed;
    for (const RunGroups::Entry& e : entries) {
        place(e, team);
        order.append(e.id);
        listed.insert(e.id);
    }
    // Runs after the placing loop, so what is left unlisted here is gone from the runs or beyond
    // the limit. erase returns the next iterator, which is why the loop header does not advance.
    for (auto it = slots_.begin(); it != slots_.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        list_->removeWidget(it->widget);
        delete it->widget;
        it = slots_.erase(it);
    }
    if (order != order_) {
        // Entries keep their widgets; only their places in the column move.
        for (const QString& id : order)
            list_->removeWidget(slots_[id].widget);
        // Index 0 belongs to empty_, so entry i goes to 1 + i: the newest lands at 1, the next at
        // 2, and the stretch is pushed down behind them. New widgets enter the layout here too, as
        // place does not insert them.
        for (qsizetype i = 0; i < order.size(); ++i)
            list_->insertWidget(int(1 + i), slots_[order[i]].widget);
        order_ = order;
    }
}

void RunListView::place(const RunGroups::Entry& e, bool team)
{
    const std::optional<Mission> mission = agent_.mission;
    // The closure holds its own copy of the mission, because the widgets may keep it long after
    // this call. The palette is read at each call, so colours follow a theme change.
    auto memberColor = [this, mission](const QString& name) {
        return MissionPalette::color(name, mission ? &*mission : nullptr).in(palette());
    };

    auto existing = slots_.find(e.id);
    // An entry that goes from live to finished keeps its id but needs another widget class. Taking
    // the id out of order_ makes refresh see a changed order; otherwise the two lists would match
    // and the new widget would never be put in the layout.
    if (existing != slots_.end() && existing->kind != e.kind) {
        list_->removeWidget(existing->widget);
        delete existing->widget;
        slots_.erase(existing);
        existing = slots_.end();
        order_.removeAll(e.id);
    }

    if (e.kind == RunGroups::Entry::Kind::live) {
        QStringList names;
        if (mission && mission->satellites)
            for (const Mission::Satellite& s : *mission->satellites)
                names.append(s.name);
        InFlightView::Input input{e.pulls, e.report, names, memberColor};
        if (existing != slots_.end()) {
            static_cast<InFlightView*>(existing->widget)->update(std::move(input));
            return;
        }
        auto* live = new InFlightView(std::move(input), context_, this);
        live->setObjectName(QStringLiteral("live:") + e.id);
        slots_.insert(e.id, Slot{e.kind, live});
        return;
    }

    // Entries that are not live must carry a report; it is dereferenced unchecked. Live ones have
    // returned above and may have none.
    const Run run = *e.report;
    const bool newest = e.number == 0;
    ReportView::Fields f;
    f.run = run;
    f.open = RunGroups::openBinding(context_.state, newest, run).value();
    f.members = e.pulls;
    f.author = RunGroups::author(run, agent_);
    if (team)
        f.memberColor = memberColor;
    f.mission = MissionHeaderModel::title(agent_, context_.persona ? context_.persona() : QString());
    f.canReply = true;

    if (existing != slots_.end()) {
        // A newer run pushes this card down, and the openToggled handler reads this flag to pick
        // the binding, so it has to follow at each refresh.
        existing->newest = newest;
        static_cast<ReportView*>(existing->widget)->update(std::move(f));
        return;
    }
    auto* card = new ReportView(std::move(f), context_, this);
    card->setObjectName(QStringLiteral("report:") + e.id);
    slots_.insert(e.id, Slot{e.kind, card, newest});
    // What the user does to the card acts on the report it shows now.
    connect(card, &ReportView::openToggled, this, [this, card, id = e.id](bool value) {
        const auto slot = slots_.constFind(id);
        RunGroups::openBinding(context_.state, slot != slots_.cend() && slot->newest, card->fields().run).set(value);
    });
    connect(card, &ReportView::rated, this,
            [this, card](const QString& verdict) { context_.store.rate(card->fields().run, verdict); });
    connect(card, &ReportView::replied, this, [this, card](const QString& text) {
        RunGroups::replyTo(card->fields().run, text, agent_, context_.state, context_.engine);
    });
}

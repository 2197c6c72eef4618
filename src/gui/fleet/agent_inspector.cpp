/*
 * Builds one agent's panel once and from then on only refills it. The constructor lays out the
 * header, a grid of labelled rows and two pickers; refresh() puts in the words and selections, and
 * runs again whenever the store reports a change. A choice in a picker waits in picks_, which
 * refresh() prefers to the stored value, until save() hands it to the model on hiding or
 * destruction. The store is held by reference and has to outlive the panel, since the destructor
 * may still write to it.
 */
#include "gui/fleet/agent_inspector.h"

#include "base/agent_window/mission_palette.h"
#include "base/agents/agent_store.h"
#include "base/look/fuel.h"
#include "base/mission_editor/model_choices.h"
#include "base/shell/app_name.h"
#include "base/shell/marlo.h"
#include "gui/fleet/pop_up.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The grid's rows stand 6 points apart, the Effort picker 5 closer to the Model one above it so
// the two read as one pair. The gaps are rows of their own, since a grid spaces all rows alike.
constexpr int inspectorRowGap = 6, inspectorEffortPullUp = 5;

QList<PopUp::Option> inspectorModelOptions()
{
    QList<PopUp::Option> out;
    for (const ModelChoices::Option& o : ModelChoices::options())
        out.append({o.id, o.label});
    return out;
}

QList<PopUp::Option> inspectorEffortOptions()
{
    QList<PopUp::Option> out;
    for (const EffortChoices::Option& o : EffortChoices::all())
        out.append({o.id, o.label});
    return out;
}

QString inspectorModelLabel(const QString& id) { return ModelChoices::label(id); }

QString inspectorEffortLabel(const QString& id) { return EffortChoices::label(id); }

// The member case reads m.member without a check, so tile() may answer member only when one is
// named. The mission is null for an agent that has none, and the palette is asked with that null.
Palette::Tone inspectorTone(const AgentInspectorModel& m)
{
    const Mission* mission = m.agent.mission ? &*m.agent.mission : nullptr;
    switch (m.tile()) {
    case AgentInspectorModel::Tile::member:
        return MissionPalette::color(*m.member, mission);
    case AgentInspectorModel::Tile::lead:
        return Palette::lead();
    case AgentInspectorModel::Tile::agent:
        break;
    }
    return MissionPalette::color(mission);
}

} // namespace

AgentInspector::AgentInspector(const Agent& agent, const std::optional<QString>& member, AgentStore& store,
                               std::function<void()> openMission, std::function<void()> edit, Env env, QWidget* parent)
    : QWidget(parent), model0_{agent, member}, store_(store), env_(std::move(env))
{
    // Each function left out gets the app's own, so a caller can replace just one and the rest of
    // the class can call them unchecked; calling an empty std::function throws.
    if (!env_.persona)
        env_.persona = [] { return Marlo::name(); };
    if (!env_.appName)
        env_.appName = [] { return AppName::shown(); };
    if (!env_.inTokens)
        env_.inTokens = [] { return Fuel::inTokens(); };
    if (!env_.now)
        env_.now = [] { return QDateTime::currentDateTime(); };
    setFixedWidth(panelWidth);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    tile_ = new IconTile(model0_.symbol(), inspectorTone(model0_), 30, this);
    header->addWidget(tile_);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    title_ = new QLabel(this);
    title_->setFont(Look::font(title_->font(), Look::Text::headline));
    subtitle_ = new QLabel(this);
    subtitle_->setFont(Look::font(subtitle_->font(), Look::Text::caption));
    Look::tint(subtitle_, Palette::secondary());
    names->addWidget(title_);
    names->addWidget(subtitle_);
    header->addLayout(names, 1);
    v->addLayout(header);

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(12);
    // Zero, or the grid's own spacing would be added around every gap row.
    grid_->setVerticalSpacing(0);
    grid_->setColumnStretch(1, 1);
    // The next free row, shared by the rows and the gaps between them: Role 0, Reads 2, Tools 4,
    // Model 6, Effort 8 and History 10, with the odd numbers for gaps. Whatever adds a row has to
    // move it on, or two items land in one cell.
    int row = 0;
    const auto gap = [&](int points) {
        grid_->addItem(new QSpacerItem(0, points, QSizePolicy::Minimum, QSizePolicy::Fixed), row++, 0);
    };
    for (const char* label : {"Role", "Reads", "Tools"}) {
        addRow(label, row++);
        gap(inspectorRowGap);
    }
    const auto pickerRow = [&](const QString& label, PopUp* pop) {
        auto* l = new QLabel(label, this);
        l->setFont(Look::font(l->font(), Look::Text::callout));
        Look::tint(l, Palette::secondary());
        grid_->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid_->addWidget(pop, row++, 1, Qt::AlignLeft | Qt::AlignVCenter);
    };
    model_ = new PopUp(this);
    model_->setFont(Look::font(model_->font(), Look::Text::callout));
    model_->setToolTip(AgentInspectorModel::modelAdvice);
    model_->setAccessibleName(QStringLiteral("Model"));
    effort_ = new PopUp(this);
    effort_->setFont(Look::font(effort_->font(), Look::Text::callout));
    effort_->setToolTip(AgentInspectorModel::effortAdvice);
    effort_->setAccessibleName(QStringLiteral("Effort"));
    pickerRow(QStringLiteral("Model"), model_);
    // 6 - 5 = 1 point here.
    gap(inspectorRowGap - inspectorEffortPullUp);
    pickerRow(QStringLiteral("Effort"), effort_);
    gap(inspectorRowGap);
    addRow(QStringLiteral("History"), row++);
    v->addLayout(grid_);
    // Only noted here; refresh() then shows it through picks_, and nothing reaches the store yet.
    connect(model_, &PopUp::picked, this, [this](const QString& id) {
        picks_.model = id;
        refresh();
    });
    connect(effort_, &PopUp::picked, this, [this](const QString& id) {
        picks_.effort = id;
        refresh();
    });

    if (edit || openMission) {
        v->addWidget(Look::divider(this));
        auto* buttons = new QHBoxLayout;
        if (edit) {
            editButton_ = new QPushButton(Symbols::icon(QStringLiteral("pencil")), QStringLiteral("Edit"), this);
            connect(editButton_, &QPushButton::clicked, this, [edit] { edit(); });
            buttons->addWidget(editButton_);
        }
        if (openMission) {
            openButton_ = new QPushButton(QStringLiteral("Open ") + model0_.displayName(env_.persona()), this);
            connect(openButton_, &QPushButton::clicked, this, [openMission] { openMission(); });
            buttons->addWidget(openButton_);
        }
        buttons->addStretch(1);
        v->addLayout(buttons);
    }
    // These come last because refresh() writes to the labels, grid rows and pickers made above.
    connect(&store_, &AgentStore::changed, this, &AgentInspector::refresh);
    refresh();
}

// Catches a panel destroyed while still visible: when ~QWidget hides it, this class's hideEvent
// can no longer run. After an ordinary hide picks_ is already empty and this writes nothing.
AgentInspector::~AgentInspector() { save(); }

// Files the value label under the row's own words. refresh() and text() look it up by those same
// words, so renaming a row here alone would leave it unfilled.
QLabel* AgentInspector::addRow(const QString& label, int row)
{
    auto* l = new QLabel(label, this);
    l->setFont(Look::font(l->font(), Look::Text::callout));
    Look::tint(l, Palette::secondary());
    auto* value = new QLabel(this);
    value->setFont(Look::font(value->font(), Look::Text::callout));
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Shown as written; QLabel would otherwise render text that looks like HTML.
    value->setTextFormat(Qt::PlainText);
    grid_->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignTop);
    // Across the whole column, so a long value wraps at its width instead of being cut off.
    grid_->addWidget(value, row, 1, Qt::AlignTop);
    values_.insert(label, value);
    return value;
}

void AgentInspector::refresh()
{
    // The agent as the store has it now, so a saved pick or an edit shows; the one given when
    // there is none by that name any more.
    AgentInspectorModel m = model0_;
    // Looked up by name into a copy, so model0_ stays as given and the member, if any, is kept.
    if (const std::optional<Agent> now = store_.agentNamed(m.agent.name))
        m.agent = *now;
    const auto show = [this](const QString& row, const QString& text) {
        QLabel* l = values_.value(row);
        const QString shown = text.isEmpty() ? QStringLiteral("none") : text;
        if (l && l->text() != shown)
            l->setText(shown);
    };
    title_->setText(m.title());
    title_->setToolTip(m.title());
    subtitle_->setText(m.subtitle(env_.persona()));
    show(QStringLiteral("Role"), m.role());
    show(QStringLiteral("Reads"), m.reads());
    show(QStringLiteral("Tools"), m.tools(env_.appName()));
    show(QStringLiteral("History"),
         AgentInspectorModel::history(m.runs(store_.pulls(m.agent)), env_.now(), env_.inTokens()));

    QStringList effortLabels, modelLabels;
    const QList<PopUp::Option> models = inspectorModelOptions(), efforts = inspectorEffortOptions();
    for (const PopUp::Option& o : efforts)
        effortLabels.append(inspectorEffortLabel(o.first));
    for (const PopUp::Option& o : models)
        modelLabels.append(inspectorModelLabel(o.first));
    // A waiting pick wins over the stored value, and with neither the id is empty: with "a" stored
    // and "b" picked, "b" stays shown even if the store changes meanwhile. A picked id that is
    // empty still counts as a pick.
    model_->set(picks_.model.value_or(store_.model(m.agent, m.member).value_or(QString())), models, inspectorModelLabel,
                effortLabels);
    effort_->set(picks_.effort.value_or(store_.effort(m.agent, m.member).value_or(QString())), efforts,
                 inspectorEffortLabel, modelLabels);
}

void AgentInspector::save()
{
    // Emptied before the write, so a refresh() set off by that write reads the stored values, and
    // a second save(), as from the destructor after hiding, has nothing to do.
    const AgentInspectorModel::Picks picks = std::exchange(picks_, {});
    if (picks != AgentInspectorModel::Picks{})
        model0_.save(store_, picks);
}

// Qt also sends this when a parent is hidden or the window is minimised, so those write the picks
// too.
void AgentInspector::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    save();
}

// Empty for a label the grid doesn't have; a known row without a value gives "none" instead.
QString AgentInspector::text(const QString& row) const
{
    const QLabel* l = values_.value(row);
    return l ? l->text() : QString();
}

QString AgentInspector::title() const { return title_->text(); }

QString AgentInspector::subtitle() const { return subtitle_->text(); }

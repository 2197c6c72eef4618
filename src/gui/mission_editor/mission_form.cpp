/*
 * Shows the window's mission draft as an editable form and saves it as a mission. build() creates
 * the widgets once; after that the draft in the window state is the one source of truth. User
 * input goes through edit() into that draft, and refresh() copies the draft back into the widgets,
 * changing what differs. The sections for goal, templates, blanks, agents and schedule share the
 * same state and are refreshed from here. save() checks the draft once more, turns it into a plan
 * for the store and leaves an empty draft behind.
 */
#include "gui/mission_editor/mission_form.h"
#include "base/mission_editor/mission_editor_settings.h"
#include "platform/words.h"

#include "base/agent_window/hub_commit.h"
#include "base/agent_window/hub_state.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/agents/teams_file.h"
#include "base/foundation/setting.h"
#include "base/shell/log.h"
#include "gui/mission_editor/blanks_section.h"
#include "gui/mission_editor/draft_roster.h"
#include "gui/mission_editor/drafting_view.h"
#include "gui/mission_editor/form_section.h"
#include "gui/mission_editor/labeled_row.h"
#include "gui/mission_editor/schedule_section.h"
#include "gui/mission_editor/template_gallery.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Read again at each refresh, so a changed setting reaches the roster without rebuilding the form.
bool rosterNotes() { return mission_editor_settings::rosterNotes.get(); }

QLineEdit* lineEdit(const QString& name, const QString& placeholder, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(placeholder);
    return e;
}

// Tells drafts apart for the team group's open state. A new mission without a template gives "|",
// a saved one called news gives "news|" when it has no template.
QString groupKey(const MissionDraft& d) { return d.name.value_or(QString()) + u'|' + d.templateId.value_or(QString()); }

} // namespace

MissionForm::MissionForm(const ReadingPage& page, const ReadingInput& input, const PageContext& context,
                         QWidget* parent)
    : PageView(context, parent), page_(page)
{
    Q_UNUSED(input)
    build();
    // The skills menu lists what is installed now; it fills in when the listing arrives.
    context_.engine.loadPlugins();
    // Needs the widgets from build(). The skills part shows whatever the store lists so far.
    refresh();
}

void MissionForm::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Look::Margin::none);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);

    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 16, 20, 20);
    auto* column = new QWidget(page);
    // On a wide window the column stops growing at 680, so lines stay readable.
    column->setMaximumWidth(680);
    centre->addWidget(column);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(16);
    scroll->setWidget(page);

    HubState& state = context_.state;
    drafting_ = new DraftingView(state, context_.engine, column);
    gallery_ = new TemplateGallery(state, column);
    blanks_ = new BlanksSection(state, column);
    v->addWidget(drafting_);
    v->addWidget(gallery_);
    v->addWidget(blanks_);

    // ---- the mission's own fields ----
    mission_ = new FormSection(QString(), column);
    QWidget* card = mission_->card();
    title_ = lineEdit(QStringLiteral("title"), QStringLiteral("AI agents, my package, SF real estate…"), card);
    // textEdited comes from typing and not from setText(), so what refresh() writes into the
    // one-line fields doesn't come back as an edit.
    connect(title_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](MissionDraft& d) { d.title = t; }); });
    mission_->rows()->addWidget(FormLook::fieldRow(QStringLiteral("Title"), title_, card));

    kind_ = new QComboBox(card);
    kind_->setObjectName(QStringLiteral("kind"));
    // The tag is the value kept in the draft; refresh() finds the row by it, so the shown text can
    // change freely.
    for (const MissionFormRules::KindRow& k : MissionFormRules::kinds())
        kind_->addItem(k.text, k.tag);
    connect(kind_, &QComboBox::activated, this, [this](int i) {
        const QString tag = kind_->itemData(i).toString();
        edit([&](MissionDraft& d) { d.kind = tag; });
    });
    mission_->rows()->addWidget(FormLook::fieldRow(QStringLiteral("Kind"), kind_, card));

    brief_ = new QPlainTextEdit(card);
    brief_->setObjectName(QStringLiteral("brief"));
    brief_->setTabChangesFocus(true);
    FormLook::fitLines(brief_, 2, 4);
    connect(brief_, &QPlainTextEdit::textChanged, this, [this] {
        // A plain text field has no signal for typing alone: textChanged also fires when refresh()
        // writes the brief. Without this check that would replace the draft in the middle of a
        // redraw.
        if (syncing_)
            return;
        const QString t = brief_->toPlainText();
        if (t != context_.state.draft().brief)
            edit([&](MissionDraft& d) { d.brief = t; });
    });
    QWidget* briefRow = FormLook::fieldRow(QString(), brief_, card);
    // The caption is the row's first label. It starts out empty, since its text depends on the
    // kind and refresh() fills it in.
    briefLabel_ = briefRow->findChild<QLabel*>();
    briefLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mission_->rows()->addWidget(briefRow);

    // The team and role group: open by the draft's rule, and by hand.
    optionalToggle_ = new QToolButton(card);
    optionalToggle_->setObjectName(QStringLiteral("optional"));
    optionalToggle_->setText(QStringLiteral("Team and role (optional)"));
    optionalToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    optionalToggle_->setAutoRaise(true);
    connect(optionalToggle_, &QToolButton::clicked, this, [this] {
        // isVisibleTo() tells whether the group itself is open, even while something further up is
        // hidden. The opposite is stored as the user's choice, and refresh() applies it.
        optionalByHand_ = !optional_->isVisibleTo(this);
        refresh();
    });
    mission_->rows()->addWidget(optionalToggle_);
    optional_ = new QWidget(card);
    auto* ov = new QVBoxLayout(optional_);
    ov->setContentsMargins(18, 0, 0, 0);
    ov->setSpacing(Look::Space::medium);

    auto* teamBox = new QWidget(optional_);
    auto* th = new QHBoxLayout(teamBox);
    th->setContentsMargins(Look::Margin::none);
    th->setSpacing(Look::Space::tight);
    team_ = lineEdit(QStringLiteral("team"), QStringLiteral("Tech, Marketing, Home…"), teamBox);
    connect(team_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](MissionDraft& d) { d.circle = t; }); });
    th->addWidget(team_, 1);
    teams_ = new QToolButton(teamBox);
    teams_->setObjectName(QStringLiteral("teams"));
    teams_->setIcon(Symbols::icon(QStringLiteral("chevron.down")));
    teams_->setAutoRaise(true);
    teams_->setPopupMode(QToolButton::InstantPopup);
    teams_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    teams_->setToolTip(QStringLiteral("Your teams"));
    // Starts empty and is filled by syncTeams(). The button doesn't own a menu set on it, so the
    // menu gets the button as its parent.
    teams_->setMenu(new QMenu(teams_));
    th->addWidget(teams_);
    ov->addWidget(FormLook::fieldRow(QStringLiteral("Team"), teamBox, optional_));

    objective_
        = lineEdit(QStringLiteral("objective"), QStringLiteral("Shared by every mission in the team"), optional_);
    connect(objective_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](MissionDraft& d) { d.objective = t; }); });
    ov->addWidget(FormLook::fieldRow(QStringLiteral("Team objective"), objective_, optional_));
    role_ = lineEdit(QStringLiteral("role"), QStringLiteral("CTO, CMO… the lead's circle shows it"), optional_);
    connect(role_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](MissionDraft& d) { d.role = t; }); });
    ov->addWidget(FormLook::fieldRow(QStringLiteral("The lead's role"), role_, optional_));

    noSkills_ = new QLabel(platform::Words::shown(MissionFormRules::noPlugins), optional_);
    noSkills_->setObjectName(QStringLiteral("noSkills"));
    noSkills_->setFont(FormLook::caption(this));
    FormLook::setSecondary(noSkills_);
    ov->addWidget(noSkills_);
    skills_ = new QToolButton(optional_);
    skills_->setObjectName(QStringLiteral("skills"));
    skills_->setPopupMode(QToolButton::InstantPopup);
    // Filled by syncSkills(), with one checkable entry per installed skill set.
    skills_->setMenu(new QMenu(skills_));
    skillsRow_ = new LabeledRow(QStringLiteral("Department skills"), skills_, optional_);
    ov->addWidget(skillsRow_);
    auto* explain
        = new QLabel(QStringLiteral("A team groups missions: the Meeting room calls a team's leads together. A "
                                    "role (CTO, CMO) belongs to the lead, who can use that department's skills."),
                     optional_);
    explain->setWordWrap(true);
    explain->setFont(FormLook::caption(this));
    FormLook::setSecondary(explain);
    ov->addWidget(explain);
    mission_->rows()->addWidget(optional_);

    until_ = lineEdit(QStringLiteral("until"), QStringLiteral("it shows delivered"), card);
    connect(until_, &QLineEdit::textEdited, this,
            [this](const QString& t) { edit([&](MissionDraft& d) { d.until = t; }); });
    // The whole row is kept, not just the field, because refresh() hides caption and field
    // together for kinds other than "watch".
    untilRow_ = FormLook::fieldRow(QStringLiteral("Until"), until_, card);
    mission_->rows()->addWidget(untilRow_);
    v->addWidget(mission_);

    // ---- agents and schedule ----
    agents_ = new FormSection(QStringLiteral("Agents"), column);
    agents_->setFooter(
        QStringLiteral("One agent pulls and reports. Add more and the mission becomes a team: each agent "
                       "pulls its own sources, then the lead writes one report."));
    roster_ = new DraftRoster(state, rosterNotes(), agents_->card());
    agents_->rows()->addWidget(roster_);
    v->addWidget(agents_);

    // The schedule section brings its own heading and footer; it sits on a card like the rest.
    auto* scheduleBox = new FormSection(QString(), column);
    schedule_ = new ScheduleSection(state, scheduleBox->card());
    scheduleBox->rows()->addWidget(schedule_);
    v->addWidget(scheduleBox);

    // ---- buttons and what holds them back ----
    auto* buttons = new QWidget(column);
    auto* bh = new QHBoxLayout(buttons);
    bh->setContentsMargins(Look::Margin::none);
    bh->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), buttons);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &MissionForm::cancel);
    bh->addWidget(cancel_);
    create_ = new QPushButton(buttons);
    create_->setObjectName(QStringLiteral("create"));
    create_->setDefault(true);
    connect(create_, &QPushButton::clicked, this, &MissionForm::save);
    bh->addWidget(create_);
    v->addWidget(buttons);

    // What keeps the mission from being created goes into two labels: this one for what is still
    // to be filled in, the red one for errors.
    needs_ = new QLabel(column);
    needs_->setObjectName(QStringLiteral("needs"));
    needs_->setAlignment(Qt::AlignRight);
    needs_->setWordWrap(true);
    needs_->setFont(FormLook::caption(this));
    FormLook::setSecondary(needs_);
    v->addWidget(needs_);
    errors_ = new QLabel(column);
    errors_->setObjectName(QStringLiteral("errors"));
    errors_->setAlignment(Qt::AlignRight);
    errors_->setWordWrap(true);
    errors_->setFont(FormLook::caption(this));
    FormLook::setRed(errors_);
    v->addWidget(errors_);
    v->addStretch(1);

    // Return in a one-line field answers the create button, as a default button would; the
    // save checks the draft as it is at that moment.
    for (QLineEdit* e : {title_, until_, team_, objective_, role_})
        connect(e, &QLineEdit::returnPressed, this, &MissionForm::save);
}

void MissionForm::edit(const std::function<void(MissionDraft&)>& change)
{
    // The change is made on a copy and handed over whole, so setDraft() can still compare it with
    // the old draft. The change runs before this returns, which is why callers may capture their
    // arguments by reference.
    MissionDraft d = context_.state.draft();
    change(d);
    context_.state.setDraft(d);
}

MissionFormRules::Check MissionForm::check() const
{
    MissionFormRules::Check c;
    // The page context may supply its own clock; the system time is the fallback.
    c.now = context_.now ? context_.now() : QDateTime::currentDateTime();
    c.missions = context_.store.allMissions();
    // Archived missions count too, so the rules see the names and folders of both kinds.
    c.missions += context_.store.archived();
    return c;
}

void MissionForm::refresh(const ReadingPage& page, const ReadingInput& input)
{
    Q_UNUSED(input)
    page_ = page;
    refresh();
}

void MissionForm::refresh()
{
    // A reference into the window state, so nothing in this method may replace the draft. syncing_
    // keeps the brief and the skill ticks from doing that through their signals; it has to be
    // cleared on the way out, so don't add an early return.
    const MissionDraft& d = context_.state.draft();
    // A draft without a name isn't saved yet. The goal and the templates are offered for such a
    // draft alone, since both replace what is in the form.
    const bool fresh = !d.name;
    syncing_ = true;

    drafting_->setVisible(fresh);
    gallery_->setVisible(fresh);
    if (fresh) {
        drafting_->refresh();
        gallery_->refresh();
    }
    blanks_->refresh();

    mission_->setHeader(MissionFormRules::sectionTitle(d));
    FormLook::sync(title_, d.title);
    // A kind that isn't listed gives -1, which leaves the picker empty rather than showing a wrong
    // kind.
    const int k = kind_->findData(d.kind);
    if (kind_->currentIndex() != k)
        kind_->setCurrentIndex(k);
    const QString label = MissionFormRules::briefLabel(d.kind);
    if (briefLabel_->text() != label)
        briefLabel_->setText(label);
    const QString placeholder = MissionFormRules::briefPlaceholder(d.kind);
    if (brief_->placeholderText() != placeholder)
        brief_->setPlaceholderText(placeholder);
    FormLook::sync(brief_, d.brief);

    const QString key = groupKey(d);
    // The user's choice belongs to one draft. Someone who closes the group on one mission and
    // moves to another gets the rule's answer again there.
    if (optionalFor_ != key) {
        optionalFor_ = key;
        optionalByHand_.reset();
    }
    // A choice made by hand wins in both directions: a stored false keeps the group closed even
    // when the rule would open it.
    const bool open = optionalByHand_.value_or(MissionFormRules::optionalOpen(d));
    optionalToggle_->setIcon(Symbols::icon(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")));
    optional_->setVisible(open);
    FormLook::sync(team_, d.circle);
    FormLook::sync(objective_, d.objective);
    FormLook::sync(role_, d.role);
    syncTeams();
    syncSkills();
    untilRow_->setVisible(d.kind == u"watch");
    FormLook::sync(until_, d.until);

    // Before the roster's refresh(): when the setting changed, setNotes() rebuilds the chips
    // itself and the next call finds nothing left to do.
    roster_->setNotes(rosterNotes());
    roster_->refresh();
    schedule_->refresh();

    const QString createTitle = MissionFormRules::createTitle(d);
    if (create_->text() != createTitle)
        create_->setText(createTitle);
    create_->setToolTip(MissionFormRules::createHelp(d));
    // Worked out anew at each redraw, because the result depends on the clock and on the other
    // missions as well as on the draft. One problem of either sort is enough to disable the
    // button.
    const QList<MissionFormRules::Problem> problems = MissionFormRules::problems(d, check());
    create_->setEnabled(problems.isEmpty());
    QStringList needs, errors;
    shown_.clear();
    for (const MissionFormRules::Problem& p : problems) {
        (p.error ? errors : needs).append(p.message);
        // Holds needs and errors together, in the order the rules gave them, whereas the labels
        // split them. With a need, an error and a need, the first label gets two lines and the red
        // one gets one.
        shown_.append(p.message);
    }
    for (auto [shown, lines] : {std::pair(needs_, needs), std::pair(errors_, errors)}) {
        const QString text = lines.join(u'\n');
        if (shown->text() != text)
            shown->setText(text);
        shown->setVisible(!lines.isEmpty());
    }
    syncing_ = false;
}

void MissionForm::syncTeams()
{
    const QStringList circles = context_.store.circles();
    teams_->setVisible(!circles.isEmpty());
    // The menu is rebuilt only for a different list, so ordinary redraws, such as one per typed
    // letter, leave its entries alone.
    if (circles == circlesShown_)
        return;
    circlesShown_ = circles;
    QMenu* menu = teams_->menu();
    menu->clear();
    for (const QString& name : circles) {
        menu->addAction(name, this, [this, name] {
            // Read when the entry is chosen, not when the menu is built, so it is the team's
            // objective as the file has it then. It replaces whatever the objective field held.
            const QString objective = TeamsFile::objective(context_.store.ownTeamsFile(), name);
            edit([&](MissionDraft& d) {
                d.circle = name;
                d.objective = objective;
            });
        });
    }
}

void MissionForm::syncSkills()
{
    const QList<AgentStore::Plugin>& plugins = context_.store.plugins();
    noSkills_->setVisible(plugins.isEmpty());
    skillsRow_->setVisible(!plugins.isEmpty());
    const QSet<QString>& chosen = context_.state.draft().plugins;
    // The button's text follows the draft's choice at each call, apart from the menu, which
    // follows the installed list.
    const QString title = MissionFormRules::skillsTitle(chosen);
    if (skills_->text() != title)
        skills_->setText(title);
    QMenu* menu = skills_->menu();
    if (plugins != pluginsShown_) {
        pluginsShown_ = plugins;
        menu->clear();
        for (const AgentStore::Plugin& p : plugins) {
            QAction* a = menu->addAction(MissionFormRules::pluginText(p));
            a->setCheckable(true);
            a->setData(p.name);
            const QString name = p.name;
            connect(a, &QAction::toggled, this, [this, name](bool on) {
                // Two sorts of toggles are no edit: those made by the loop below during a refresh,
                // and those that ask for what the draft already says. The rest add or remove this
                // one name.
                if (syncing_ || context_.state.draft().plugins.contains(name) == on)
                    return;
                edit([&](MissionDraft& d) {
                    if (on)
                        d.plugins.insert(name);
                    else
                        d.plugins.remove(name);
                });
            });
        }
    }
    // Runs after a rebuild as well, because new entries start unticked. It calls setChecked(),
    // which emits toggled, so this method relies on refresh() having set syncing_.
    for (QAction* a : menu->actions())
        if (a->isChecked() != chosen.contains(a->data().toString()))
            a->setChecked(chosen.contains(a->data().toString()));
}

void MissionForm::save()
{
    // A copy, because the draft in the window state is replaced further down.
    const MissionDraft draft = context_.state.draft();
    // Return in a one-line field gets here even while the button is disabled, so the button's
    // state is no substitute for this check.
    if (!MissionFormRules::problems(draft, check()).isEmpty()) {
        // Time may have moved on since the last redraw: show what is wrong now, write nothing.
        refresh();
        return;
    }
    AgentStore& store = context_.store;
    // Everything to be written is decided here, before the first write; the steps below just carry
    // the plan out.
    const MissionFormRules::Plan plan = MissionFormRules::plan(draft, store.deps().home);
    if (plan.team) {
        // setObjective() is given a log function that can be called in either case: the store's
        // own if it has one, otherwise the application log. The pair holds the team's name and its
        // objective.
        const auto& log = store.deps().log;
        TeamsFile::setObjective(
            store.ownTeamsFile(), plan.team->first, plan.team->second,
            log ? log : std::function<void(const QString&)>([](const QString& line) { Log::line(line); }));
    }
    store.save(plan.mission, plan.folder, plan.pullNow, plan.keepState);
    HubState& state = context_.state;
    // Moves on to the mission just saved, using the plan's folder, since a new draft has no name
    // of its own to go by.
    state.setSelection(HubState::Selection::mission(plan.folder));
    // The next new mission starts from nothing; a kept draft is only for one not yet saved.
    state.setDraft(MissionDraft::newMission());
    // The goal is kept apart from the draft, so it needs its own reset; otherwise the old sentence
    // would greet the next new mission.
    state.setGoal(QString());
}

void MissionForm::cancel()
{
    HubState& state = context_.state;
    // Copied before the selection changes, so the test below is about the draft being left,
    // whatever the change does to the window's draft.
    const MissionDraft draft = state.draft();
    state.setSelection(HubCommit::cancelSelection(draft));
    // Cancel is the one way to throw a half-typed new mission away.
    if (!draft.name) {
        // For a saved mission the steps above are enough: its stored form was not touched by
        // editing, since only save() writes to the store.
        state.setDraft(MissionDraft::newMission());
        state.setGoal(QString());
    }
}

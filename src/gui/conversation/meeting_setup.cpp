/*
 * Asks what a meeting is about and who attends, then has the engine start it. The agenda and the
 * set of picked keys live in the model; checkboxes and buttons change that set, and refresh()
 * carries it back to the boxes and to the Start button. When the missions change, rebuild() makes
 * the rows anew and takes their ticks from the same set. start() closes the sheet only if the
 * engine took the meeting on; a refusal is shown in the sheet, and a later failure goes through
 * the tell callback.
 */
#include "gui/conversation/meeting_setup.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/shell/notice.h"
#include "gui/shell/look.h"
#include "gui/shell/page_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

} // namespace

MeetingSetup::MeetingSetup(const MeetingInvite& invite, AgentEngine& engine, std::function<void(const QString&)> tell,
                           QWidget* parent)
    : QDialog(parent), invite_(invite), engine_(engine), store_(engine.store()), tell_(std::move(tell))
{
    // Without a callback from the caller, a failed meeting is reported as a notice.
    if (!tell_)
        tell_ = [](const QString& text) { Notice::show(text, 5); };
    setObjectName(QStringLiteral("meetingSetup"));
    setWindowTitle(QStringLiteral("Call a meeting"));
    setFixedWidth(460);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::page);
    v->setSpacing(Look::Space::large);

    auto* title = new QLabel(QStringLiteral("Call a meeting"), this);
    title->setFont(Look::font(title->font(), Look::Text::title3, QFont::Bold));
    v->addWidget(title);

    auto* about = new QLabel(QStringLiteral("What's it about?"), this);
    v->addWidget(about);
    agenda_ = new QPlainTextEdit(this);
    agenda_->setObjectName(QStringLiteral("agenda"));
    agenda_->setPlaceholderText(QStringLiteral("The CTO report is off track; what should we change?"));
    about->setBuddy(agenda_);
    const auto fit = [this] {
        // An empty agenda still gets two lines, and one of nine lines gets four and scrolls.
        const int lines = std::clamp(agenda_->document()->lineCount(), 2, 4);
        agenda_->setFixedHeight(agenda_->fontMetrics().lineSpacing() * lines
                                + 2 * int(agenda_->document()->documentMargin()) + 6);
    };
    fit();
    connect(agenda_, &QPlainTextEdit::textChanged, this, [this, fit] {
        // The model's copy is what start() sends. Typing does not touch the Start button, which is
        // updated in refresh().
        model_.agenda = agenda_->toPlainText();
        fit();
    });
    v->addWidget(agenda_);

    auto* who = new QLabel(QStringLiteral("Who's in the room"), this);
    who->setFont(Look::font(who->font(), Look::Text::body, QFont::Bold));
    v->addWidget(who);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("people"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMaximumHeight(280);
    list_ = new QWidget(scroll);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(Look::Margin::none);
    listLayout_->setSpacing(Look::Space::small);
    scroll->setWidget(list_);
    v->addWidget(scroll);

    auto* note
        = secondaryLabel(QStringLiteral("Each one brings its latest report (a lead, its memory too). One Claude run; "
                                        "the notes arrive in the Meeting room."),
                         this);
    note->setFont(Look::font(note->font(), Look::Text::caption));
    v->addWidget(note);

    failure_ = new QLabel(this);
    failure_->setObjectName(QStringLiteral("failure"));
    failure_->setWordWrap(true);
    {
        QPalette pal = failure_->palette();
        pal.setColor(QPalette::WindowText, QColor(0xd7, 0x3a, 0x2c));
        failure_->setPalette(pal);
    }
    failure_->hide();
    v->addWidget(failure_);

    auto* bar = new QHBoxLayout;
    allLeads_ = new QPushButton(QStringLiteral("All leads"), this);
    allLeads_->setObjectName(QStringLiteral("allLeads"));
    noOne_ = new QPushButton(QStringLiteral("No one"), this);
    noOne_->setObjectName(QStringLiteral("noOne"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    start_ = new QPushButton(QStringLiteral("Start meeting"), this);
    start_->setObjectName(QStringLiteral("start"));
    // Buttons in a dialog are auto-default, so one with the focus would take over Return.
    // Switching that off for these three keeps Return on Start meeting.
    for (QPushButton* b : {allLeads_, noOne_, cancel_})
        b->setAutoDefault(false);
    start_->setDefault(true);
    bar->addWidget(allLeads_);
    bar->addWidget(noOne_);
    bar->addStretch(1);
    bar->addWidget(cancel_);
    bar->addWidget(start_);
    v->addLayout(bar);

    connect(allLeads_, &QPushButton::clicked, this, [this] {
        // Replaces the whole selection, so anyone picked by hand who is not among the leads is
        // dropped.
        model_.picked = MeetingSetupModel::allLeads(store_.allMissions());
        refresh();
    });
    connect(noOne_, &QPushButton::clicked, this, [this] {
        model_.picked.clear();
        refresh();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(start_, &QPushButton::clicked, this, &MeetingSetup::start);
    // The list follows the missions while the sheet is open; what is picked stays picked.
    connect(&store_, &AgentStore::allMissionsChanged, this, &MeetingSetup::rebuild);

    // The default pick has to be in the model before rebuild(), whose closing refresh() ticks the
    // boxes from it.
    model_.picked = MeetingSetupModel::defaultPick(store_.allMissions(), invite_.team);
    rebuild();
}

// Child widgets are normally deleted by the base class, which happens after this class's members
// are destroyed.
MeetingSetup::~MeetingSetup()
{
    // The agenda field writes into the model; it goes first, while the model is still there.
    delete agenda_;
}

// Finds the checkbox by the key stored on it, or returns null when no row has that key.
QCheckBox* MeetingSetup::person(const QString& key) const
{
    for (QCheckBox* b : boxes_)
        if (b->property("key").toString() == key)
            return b;
    return nullptr;
}

QStringList MeetingSetup::teamHeaders() const
{
    QStringList out;
    for (const QLabel* h : headers_)
        out.append(h->text());
    return out;
}

// Makes all rows again from the current missions. The picks are not touched, so a person who is
// still listed keeps the tick.
void MeetingSetup::rebuild()
{
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() leaves the widget alive until control returns to the event loop.
            // Hiding it now keeps old rows from showing among the new ones, and a checkbox is not
            // destroyed in the middle of its own signal.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget it holds and
        // needs its own delete.
        delete item;
    }
    // Both lists point into the rows just discarded, so they are emptied before the new rows are
    // added.
    boxes_.clear();
    headers_.clear();
    for (const MeetingSetupModel::Row& r : MeetingSetupModel::rows(store_.allMissions())) {
        if (r.kind == MeetingSetupModel::Row::Kind::team) {
            auto* h = secondaryLabel(r.name, list_);
            h->setObjectName(QStringLiteral("team"));
            h->setFont(Look::font(h->font(), Look::Text::caption, QFont::DemiBold));
            h->setContentsMargins(0, 4, 0, 0);
            listLayout_->addWidget(h);
            headers_.append(h);
            // A team row is only a caption: it has no checkbox and no key to pick.
            continue;
        }
        auto* row = new QWidget(list_);
        auto* h = new QHBoxLayout(row);
        // Members are indented by 20; other people start at the left edge.
        h->setContentsMargins(r.kind == MeetingSetupModel::Row::Kind::member ? 20 : 0, 0, 0, 0);
        h->setSpacing(Look::Space::small);
        auto* box = new QCheckBox(r.name, row);
        box->setObjectName(QStringLiteral("person"));
        box->setProperty("key", r.key);
        box->setFont(Look::font(box->font(), Look::Text::body, QFont::Medium));
        box->setEnabled(r.invitable);
        if (!r.invitable)
            box->setToolTip(
                QStringLiteral("A comma or a slash in this name can't be sent with a meeting invite. Rename "
                               "the agent to invite it."));
        // The handler outlives this loop, so it keeps its own copy of the key and not a reference
        // to the row.
        const QString key = r.key;
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            if (on)
                model_.picked.insert(key);
            else
                model_.picked.remove(key);
            // The number of people picked may decide whether the meeting can start, so the button
            // is checked after each tick.
            refresh();
        });
        h->addWidget(box);
        h->addWidget(secondaryLabel(r.detail, row), 1);
        listLayout_->addWidget(row);
        boxes_.append(box);
    }
    // The stretch takes up leftover height, so a short list stays at the top.
    listLayout_->addStretch(1);
    refresh();
}

void MeetingSetup::refresh()
{
    for (QCheckBox* b : std::as_const(boxes_)) {
        const bool on = model_.picked.contains(b->property("key").toString());
        if (b->isChecked() != on) {
            // With signals blocked, setting the tick does not run the toggled handler, which would
            // write to the model and call refresh() again from inside this loop.
            const QSignalBlocker block(b);
            b->setChecked(on);
        }
    }
    start_->setEnabled(model_.canStart());
}

void MeetingSetup::start()
{
    if (!model_.canStart())
        return;
    const MeetingSetupModel::Call c = model_.call(invite_.team);
    // The store notes every meeting it starts; one it turns down leaves the note as it was.
    const QDateTime before = engine_.lastMeeting();
    // The result can come after the sheet is closed and gone, so the callback holds a copy of
    // tell_ and never touches the dialog.
    auto tell = tell_;
    engine_.board(c.circle, c.invite, c.agenda, [tell](std::optional<QString> id) {
        if (!id)
            tell(MeetingSetupModel::failedText());
    });
    // An unchanged time means that the meeting was turned down. The sheet then stays open with the
    // reason, and agenda and picks are kept for another try.
    if (engine_.lastMeeting() == before) {
        failure_->setText(MeetingSetupModel::refusedText());
        failure_->show();
        return;
    }
    // The window that holds the sheet lets it go later, never inside the accept.
    accept();
    emit meetingStarted();
}

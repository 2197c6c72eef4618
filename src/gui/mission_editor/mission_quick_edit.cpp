/*
 * Fills a panel of fields from a QuickEditModel and writes each user change straight back into it.
 * The model is the one place where the edit lives: refresh() redraws the notes, the row visibility
 * and the schedule from it, and the schedule controls reach it through two callbacks instead of
 * holding a copy. Nothing goes to the store until commit(), which the destructor and moreOptions()
 * both call; the first call does the work and later ones return. The model must therefore outlive
 * the child widgets.
 */
#include "gui/mission_editor/mission_quick_edit.h"

#include "base/agent_window/hub_state.h"
#include "base/agents/agent_store.h"
#include "base/shell/app_name.h"
#include "gui/mission_editor/schedule_controls.h"
#include "gui/shell/look.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// A rounded panel in a faint fill of the text colour.
class QuickCard : public QWidget {
public:
    explicit QuickCard(QWidget* parent) : QWidget(parent)
    {
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(Look::Margin::card);
        v->setSpacing(Look::Space::medium);
    }
    // The cast holds because the constructor installs a QVBoxLayout, and a QWidget does not accept
    // a second layout while it has one.
    QVBoxLayout* box() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colour is read from the palette at each paint, so the panel follows a change of
        // theme without being told.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.08);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, fill);
    }
};

// The alpha goes on both the light and the dark variant, so a caption is equally faint in either
// theme; 1.0 makes it opaque.
QLabel* caption(const QString& text, QWidget* parent, double alpha)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setFont(Look::font(l->font(), Look::Text::caption));
    Palette::Tone faded = Palette::primary();
    faded.light.setAlphaF(float(alpha));
    faded.dark.setAlphaF(float(alpha));
    Look::tint(l, faded);
    return l;
}

// Grows the goal field from one to four lines with its text.
void fitLines(QPlainTextEdit* edit)
{
    // An empty document still gets one line and a document of six gets four. With a line spacing
    // of 16 and a document margin of 4, two lines come to 16 * 2 + 2 * 4 + 4 = 44 pixels.
    const int lines = std::clamp(edit->document()->lineCount(), 1, 4);
    const int h = edit->fontMetrics().lineSpacing() * lines + 2 * int(edit->document()->documentMargin()) + 4;
    if (edit->height() != h)
        edit->setFixedHeight(h);
}

} // namespace

// A mission counts as active while its folder holds no "done" file. The fields are filled before
// their signals are connected, so filling them does not write back into the model; the calls to
// fitLines() and refresh() at the end do what those handlers would have done.
MissionQuickEdit::MissionQuickEdit(const Agent& agent, AgentStore& store, HubState& state, QWidget* parent)
    : QWidget(parent),
      agent_(agent),
      store_(store),
      state_(state),
      model_(agent, !QFile::exists(store.deps().home + u'/' + agent.name + QStringLiteral("/done")))
{
    setObjectName(QStringLiteral("quickEdit"));
    setFixedWidth(360);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::sheet);
    v->setSpacing(Look::Space::roomy);

    auto* texts = new QuickCard(this);
    title_ = new QLineEdit(model_.d.title, texts);
    title_->setObjectName(QStringLiteral("title"));
    title_->setPlaceholderText(QStringLiteral("Title"));
    title_->setFrame(false);
    title_->setFont(Look::font(title_->font(), Look::Text::title3, QFont::Bold));
    title_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    texts->box()->addWidget(title_);
    titleNote_ = caption(QStringLiteral("A mission needs a title: without one, nothing here is saved."), texts, 1.0);
    titleNote_->setObjectName(QStringLiteral("titleNote"));
    {
        QPalette pal = titleNote_->palette();
        pal.setColor(QPalette::WindowText, QColor(0xd7, 0x3a, 0x2c));
        titleNote_->setPalette(pal);
    }
    texts->box()->addWidget(titleNote_);
    brief_ = new QPlainTextEdit(model_.d.brief, texts);
    brief_->setObjectName(QStringLiteral("brief"));
    brief_->setPlaceholderText(QStringLiteral("What it's for"));
    brief_->setFrameShape(QFrame::NoFrame);
    brief_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    brief_->viewport()->setAutoFillBackground(false);
    {
        Palette::Tone faded = Palette::primary();
        faded.light.setAlphaF(0.65f);
        faded.dark.setAlphaF(0.65f);
        Look::tint(brief_, faded);
    }
    texts->box()->addWidget(brief_);
    // The row is built for each kind of mission and refresh() decides whether it shows, so until_
    // is never null.
    untilRow_ = new QWidget(texts);
    auto* uh = new QHBoxLayout(untilRow_);
    uh->setContentsMargins(Look::Margin::none);
    uh->setSpacing(Look::Space::tight);
    uh->addWidget(caption(QStringLiteral("Until"), untilRow_, 0.65));
    until_ = new QLineEdit(model_.d.until, untilRow_);
    until_->setObjectName(QStringLiteral("until"));
    until_->setPlaceholderText(QStringLiteral("it shows delivered"));
    until_->setFrame(false);
    until_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    uh->addWidget(until_, 1);
    texts->box()->addWidget(untilRow_);
    v->addWidget(texts);

    auto* on = new QuickCard(this);
    active_ = new QCheckBox(QStringLiteral("Active"), on);
    active_->setObjectName(QStringLiteral("active"));
    active_->setChecked(model_.active);
    on->box()->setSpacing(1);
    on->box()->addWidget(active_);
    activeNote_ = caption(QString(), on, 0.65);
    activeNote_->setObjectName(QStringLiteral("activeNote"));
    on->box()->addWidget(activeNote_);
    v->addWidget(on);

    auto* when = new QuickCard(this);
    // The first callback hands out the model's own draft and the second replaces that draft whole.
    // Both go through this object, so the controls must not call them once model_ is gone.
    schedule_ = new ScheduleControls(
        ScheduleControls::Style::quick, [this]() -> const MissionDraft& { return model_.d; },
        [this](const MissionDraft& d) { model_.d = d; }, when);
    when->box()->addWidget(schedule_);
    v->addWidget(when);

    auto* foot = new QHBoxLayout;
    foot->addWidget(
        caption(QStringLiteral("Runs while ") + AppName::shown() + QStringLiteral(" is open, on your Claude plan."),
                this, 0.45),
        1);
    more_ = new QPushButton(QStringLiteral("More options\u2026"), this);
    more_->setObjectName(QStringLiteral("moreOptions"));
    more_->setFlat(true);
    more_->setCursor(Qt::PointingHandCursor);
    more_->setToolTip(QStringLiteral("Everything else: the kind of mission, officer role, skills"));
    {
        more_->setFont(Look::font(more_->font(), Look::Text::caption));
        Look::tint(more_, QPalette::Link);
    }
    foot->addWidget(more_);
    v->addLayout(foot);

    // textEdited fires for the user's typing and not for setText(), so code that sets the field
    // does not come through here.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.d.title = t;
        refresh();
    });
    // QPlainTextEdit has no textEdited signal, so this also runs when code changes the text; the
    // comparison skips the assignment when the draft already holds the same text.
    connect(brief_, &QPlainTextEdit::textChanged, this, [this] {
        if (brief_->toPlainText() != model_.d.brief)
            model_.d.brief = brief_->toPlainText();
        fitLines(brief_);
        refresh();
    });
    connect(until_, &QLineEdit::textEdited, this, [this](const QString& t) { model_.d.until = t; });
    // The switch changes the model alone; the store hears of it in commit(), so flipping it twice
    // before closing ends where it began.
    connect(active_, &QCheckBox::toggled, this, [this](bool checked) {
        model_.active = checked;
        refresh();
    });
    connect(more_, &QPushButton::clicked, this, &MissionQuickEdit::moreOptions);
    fitLines(brief_);
    refresh();
}

// Members are destroyed before the QWidget base class, which would otherwise delete the children,
// so left to it they would outlive model_. After moreOptions() the commit() here returns at once.
MissionQuickEdit::~MissionQuickEdit()
{
    commit();
    // The fields write into the model; they go first, while it is still there.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

QString MissionQuickEdit::doneMarker() const
{
    return store_.deps().home + u'/' + agent_.name + QStringLiteral("/done");
}

// The title, goal and end condition fields are not rewritten here, so a redraw on each keystroke
// leaves the cursor where it is.
void MissionQuickEdit::refresh()
{
    untilRow_->setVisible(model_.d.kind == u"watch");
    titleNote_->setVisible(model_.titleMissing());
    const QString note = QuickEditModel::activeNote(model_.active);
    if (activeNote_->text() != note)
        activeNote_->setText(note);
    schedule_->refresh();
}

void MissionQuickEdit::commit()
{
    if (committed_)
        return;
    // Set before the store is touched, so a second call that arrives while the store is being
    // written returns at the check above.
    committed_ = true;
    // The marker is looked up on disk again, since it may have come or gone while the popover was
    // open.
    const QuickEditModel::Commit c = model_.commit(QFile::exists(doneMarker()));
    // The two writes are independent: either, both or neither may happen. Both identify the
    // mission by the copy of the agent taken at construction, even if the title was edited since.
    if (c.save)
        store_.save(*c.save, agent_.name, false, true);
    if (c.setActive)
        store_.setActive(agent_, *c.setActive);
}

void MissionQuickEdit::moreOptions()
{
    // Saved first, so the form opens on what is now on disk; the window may take this popover
    // down as soon as the state changes, so nothing of it is used after that.
    commit();
    // What the last three calls need is held in locals: a reference to the window state, which is
    // not part of this widget, and copies of the draft and the name. Reading a member after
    // setQuickEdit() could touch a deleted object.
    HubState& state = state_;
    const MissionDraft draft = model_.formDraft();
    const QString name = agent_.name;
    state.setQuickEdit(std::nullopt);
    // The draft goes in before the selection, so whatever reacts to the selection already finds
    // the draft there.
    state.setDraft(draft);
    state.setSelection(HubState::Selection::editMission(name));
}

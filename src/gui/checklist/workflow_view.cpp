/*
 * Shows a WorkflowMock as a row of step chips, ticket rows grouped by repository and a footer with
 * the main button. Clicks and typing go to the flow, and its changed signal brings follow(), which
 * updates the footer at once and queues a rebuild of chips and rows if tickets, step or asked
 * ticket differ from those last seen. A rebuild deletes the old widgets and makes new ones from
 * the flow's present state, so pointers to the question field and its button last only until the
 * next one. Return is handled twice: in the question field by the event filter, elsewhere by
 * keyPressEvent().
 */
#include "gui/checklist/workflow_view.h"

#include "base/checklist/workflow_mock.h"
#include "base/look/palette.h"
#include "gui/checklist/checklist_look.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/spinner.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One step's chip: its number and name on a capsule, lit for the current step.
class WorkflowChip final : public QWidget {
public:
    // `reached` covers the current step and those before it and decides the text colour; `current`
    // adds the bold font and the capsule. Neither changes later, since a new step brings new
    // chips. The accessible name is set because painted text is not visible to assistive tools.
    WorkflowChip(const QString& text, bool current, bool reached, QWidget* parent)
        : QWidget(parent), text_(text), current_(current), reached_(reached)
    {
        setFont(Look::font(font(), Look::Text::callout, current ? QFont::DemiBold : QFont::Normal));
        setAccessibleName(text);
    }
    const QString& text() const { return text_; }
    bool current() const { return current_; }
    QSize sizeHint() const override
    {
        // Leaves 10 pixels on the left and right and 4 above and below: text 60 wide and 16 high
        // gives a chip of 80 by 24. The font must be set before this is asked, as the constructor
        // does.
        const QFontMetrics m(font());
        return {m.horizontalAdvance(text_) + 20, m.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (current_) {
            QColor fill = ChecklistLook::accent(palette());
            fill.setAlphaF(0.18);
            QPainterPath capsule;
            const QRectF r(rect());
            // A radius of half the height makes the ends full half circles, 12 for a chip 24 high.
            capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
            p.fillPath(capsule, fill);
        }
        p.setPen(reached_ ? palette().color(QPalette::WindowText) : Look::secondary(palette()));
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool current_;
    bool reached_;
};

QLabel* workflowLabel(const QString& text, Look::Text style, QWidget* parent)
{
    auto* l = new QLabel(parent);
    // Plain text is set before the text itself, so a title or answer holding markup is shown as
    // written and not rendered.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(Look::font(parent->font(), style));
    return l;
}

QPushButton* workflowLink(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    gui::Shown::setText(b, text);
    b->setFlat(true);
    // Keeps a link from becoming the default button on focus, which would take Return from the
    // main button in a dialog.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    Look::tint(b, QPalette::Link);
    return b;
}

// The side of the box around a running ticket's spinner, which is 14 wide and so sits at (20 - 14)
// / 2 = 3 from each edge.
const int workflowMark = 20;

} // namespace

WorkflowView::WorkflowView(WorkflowMock& flow, QWidget* parent)
    : QWidget(parent),
      flow_(flow),
      steps_(new QWidget(this)),
      sections_(nullptr),
      sectionsBox_(nullptr),
      hint_(nullptr),
      thinking_(nullptr),
      main_(nullptr)
{
    setObjectName(QStringLiteral("workflowView"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(Look::Margin::none);
    col->setSpacing(0);

    steps_->setObjectName(QStringLiteral("workflowSteps"));
    auto* stepRow = new QHBoxLayout(steps_);
    stepRow->setContentsMargins(16, 10, 16, 10);
    stepRow->setSpacing(Look::Space::small);
    col->addWidget(steps_);

    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("workflowBanner"));
    auto* bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(16, 0, 16, 6);
    bannerRow->setSpacing(Look::Space::tight);
    const QFont caption = Look::font(font(), Look::Text::caption);
    bannerRow->addWidget(Look::symbol(QStringLiteral("info.circle"), Look::secondary(palette()),
                                      QFontMetrics(caption).height(), banner));
    QLabel* bannerText = workflowLabel(
        gui::Shown::words(QStringLiteral("Practice run: sample tasks, 2 seconds each. Nothing is saved or sent.")),
        Look::Text::caption, banner);
    bannerText->setObjectName(QStringLiteral("bannerText"));
    Look::tint(bannerText, Palette::secondary());
    bannerRow->addWidget(bannerText, 1);
    col->addWidget(banner);
    col->addWidget(Look::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("workflowScroll"));
    // The box grows to the width and height of the scroll area, so rows use the full width; the
    // stretch at the end of buildRows() takes up the spare height.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sectionsBox_ = new QWidget(scroll);
    sectionsBox_->setObjectName(QStringLiteral("workflowSections"));
    sections_ = new QVBoxLayout(sectionsBox_);
    sections_->setContentsMargins(16, 16, 16, 16);
    sections_->setSpacing(16);
    scroll->setWidget(sectionsBox_);
    col->addWidget(scroll, 1);
    col->addWidget(Look::divider(this));

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("workflowFooter"));
    auto* foot = new QHBoxLayout(footer);
    foot->setContentsMargins(Look::Margin::panel);
    foot->setSpacing(Look::Space::roomy);
    thinking_ = new QWidget(footer);
    thinking_->setObjectName(QStringLiteral("thinking"));
    auto* think = new QHBoxLayout(thinking_);
    think->setContentsMargins(Look::Margin::none);
    think->setSpacing(Look::Space::small);
    think->addWidget(new Spinner(14, thinking_));
    QLabel* thinkText = workflowLabel(gui::Shown::words(QStringLiteral("The main session is thinking\u2026")),
                                      Look::Text::callout, thinking_);
    thinkText->setObjectName(QStringLiteral("thinkingText"));
    Look::tint(thinkText, Palette::secondary());
    think->addWidget(thinkText);
    foot->addWidget(thinking_);
    hint_ = workflowLabel(QString(), Look::Text::callout, footer);
    hint_->setObjectName(QStringLiteral("hint"));
    Look::tint(hint_, Palette::secondary());
    foot->addWidget(hint_);
    foot->addStretch(1);
    QPushButton* over = workflowLink(QStringLiteral("Start over"), footer);
    over->setObjectName(QStringLiteral("startOver"));
    connect(over, &QPushButton::clicked, this, [this] { flow_.reset(); });
    foot->addWidget(over);
    main_ = new QPushButton(footer);
    main_->setObjectName(QStringLiteral("mainButton"));
    main_->setDefault(true);
    connect(main_, &QPushButton::clicked, this, [this] { flow_.pressMain(); });
    foot->addWidget(main_);
    col->addWidget(footer);

    // follow() finds nothing built yet and queues a build for the next turn; the two direct calls
    // fill the view already now, so it has its contents and a proper size before the event loop
    // runs. All of this needs the layouts and footer widgets made above.
    connect(&flow_, &WorkflowMock::changed, this, [this] { follow(); });
    follow();
    buildSteps();
    buildRows();
}

// Tells costly changes from cheap ones. The question's text is deliberately not compared: typing
// reaches this method too, and a rebuild on each letter would replace the field being typed in.
// Only the Ask button's state follows the text.
void WorkflowView::follow()
{
    const bool rows
        = !built_ || builtTickets_ != flow_.tickets() || builtStep_ != flow_.step() || builtAsking_ != flow_.asking();
    if (rows) {
        built_ = true;
        builtTickets_ = flow_.tickets();
        builtStep_ = flow_.step();
        builtAsking_ = flow_.asking();
        // On the next turn: the change may come from a control of the rows (a tick, "Ask…",
        // Return in the question field), which must not be deleted while it reports.
        if (!rebuildQueued_) {
            // Several changes in one turn share a single rebuild, which reads the flow when it
            // runs and so shows the last state. With `this` as context the queued call is dropped
            // if the view is destroyed first.
            rebuildQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    rebuildQueued_ = false;
                    buildSteps();
                    buildRows();
                },
                Qt::QueuedConnection);
        }
    }
    // The spinner and the hint share one place in the footer, and exactly one of them is shown.
    thinking_->setVisible(flow_.thinking());
    hint_->setVisible(!flow_.thinking());
    hint_->setText(gui::Shown::words(flow_.hint()));
    gui::Shown::setText(main_, flow_.mainLabel());
    main_->setEnabled(flow_.mainEnabled());
    // There is no button while no ticket is being asked about. Until a queued rebuild runs this
    // may still be the old button, which is alive because only buildRows() deletes it.
    if (ask_)
        ask_->setEnabled(!flow_.question().isEmpty());
}

// Empties the row and fills it again for the current step. It needs the layout the constructor put
// on steps_, a QHBoxLayout, because of the unchecked cast.
void WorkflowView::buildSteps()
{
    auto* row = static_cast<QHBoxLayout*>(steps_->layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        // takeAt() hands over the item but not its widget, so both are deleted. The stretch has no
        // widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    const QStringList names = WorkflowMock::steps();
    const QFont caption2 = Look::font(font(), Look::Text::caption2);
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            row->addWidget(Look::symbol(QStringLiteral("chevron.right"), Look::tertiary(palette()),
                                        QFontMetrics(caption2).height(), steps_));
        // Steps count from 0 in the flow and from 1 on screen: with step() at 2, chip 2 reads "3"
        // and its name and is current, chips 0 and 1 are reached, and later ones are neither.
        auto* chip = new WorkflowChip(QStringLiteral("%1 %2").arg(i + 1).arg(names.at(i)), i == flow_.step(),
                                      i <= flow_.step(), steps_);
        chip->setObjectName(QStringLiteral("chip:%1").arg(i));
        row->addWidget(chip);
    }
    // Takes the spare width, so the chips stay left and the milestone goes to the right edge.
    row->addStretch(1);
    QLabel* milestone
        = workflowLabel(QStringLiteral("Milestone %1").arg(flow_.milestone()), Look::Text::callout, steps_);
    milestone->setObjectName(QStringLiteral("milestone"));
    Look::tint(milestone, Palette::secondary());
    row->addWidget(milestone);
}

// Rebuilds each repository's section, with ticketRow() setting question_ and ask_ again if one of
// the tickets is being asked about. The typed words survive because they live in the flow and the
// new field starts with them.
void WorkflowView::buildRows()
{
    // Read before anything is deleted, since the field takes its focus with it; the end of the
    // method gives the focus to its successor, if there is one.
    const bool hadFocus = question_ && question_->hasFocus();
    // Cleared before the old widgets go, so neither follow() nor eventFilter() can use a deleted
    // field or button, and both stay null when no ticket is being asked about.
    question_ = nullptr;
    ask_ = nullptr;
    while (QLayoutItem* item = sections_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& repo : flow_.repos()) {
        auto* section = new QWidget(sectionsBox_);
        section->setObjectName(QStringLiteral("section:") + repo);
        auto* row = new QHBoxLayout(section);
        row->setContentsMargins(Look::Margin::none);
        row->setSpacing(Look::Space::roomy);
        row->setAlignment(Qt::AlignTop);
        // The colour is resolved against the palette at build time, so the stripe and name hold it
        // until the next rebuild.
        const QColor colour = WorkflowMock::repoColor(repo).in(palette());
        auto* stripe = new QWidget(section);
        stripe->setObjectName(QStringLiteral("stripe"));
        stripe->setFixedWidth(4);
        // A plain widget does not paint its palette's Window colour unless this is on; without it
        // the stripe would not show.
        stripe->setAutoFillBackground(true);
        QPalette sp = stripe->palette();
        sp.setColor(QPalette::Window, colour);
        stripe->setPalette(sp);
        row->addWidget(stripe);
        auto* col = new QVBoxLayout;
        col->setSpacing(Look::Space::medium);
        QLabel* name = workflowLabel(repo, Look::Text::headline, section);
        name->setFont(Look::font(font(), Look::Text::headline));
        name->setObjectName(QStringLiteral("repoName"));
        Look::tint(name, colour);
        col->addWidget(name);
        for (const MockTicket& t : flow_.tickets(repo))
            col->addWidget(ticketRow(t, section));
        row->addLayout(col, 1);
        sections_->addWidget(section);
    }
    // Spare height goes below the last section, so a short list stays at the top at its natural
    // height.
    sections_->addStretch(1);
    if (hadFocus && question_)
        question_->setFocus();
}

// Builds one ticket: a mark for its state, its words, its estimate and, in the picking step, an
// "Ask…" link. The ticket being asked about also gets the question line. `t` belongs to the
// caller's list and is not kept: handlers copy the id, because they run long after that list is
// gone.
QWidget* WorkflowView::ticketRow(const MockTicket& t, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("ticket:%1").arg(t.id));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(Look::Margin::none);
    col->setSpacing(Look::Space::tight);
    auto* row = new QHBoxLayout;
    row->setSpacing(Look::Space::roomy);
    row->setAlignment(Qt::AlignTop);
    const QFont title3 = Look::font(font(), Look::Text::title3);
    // Marks drawn as symbols are as tall as a title3 line, so they grow with the font.
    const int side = QFontMetrics(title3).height();
    QWidget* mark = nullptr;
    if (t.state == QLatin1String("doing")) {
        mark = new QWidget(box);
        mark->setFixedSize(workflowMark, workflowMark);
        auto* spin = new Spinner(14, mark);
        spin->move((workflowMark - 14) / 2, (workflowMark - 14) / 2);
    } else if (t.state == QLatin1String("done")) {
        mark = Look::symbol(QStringLiteral("checkmark.circle.fill"), Palette::green().in(palette()), side, box);
    } else if (t.state == QLatin1String("queued")) {
        mark = Look::symbol(QStringLiteral("clock"), Look::secondary(palette()), side, box);
    } else {
        // States other than "doing", "done" and "queued" get the round tick, which shows whether
        // the ticket is picked.
        auto* tick = new QToolButton(box);
        tick->setAutoRaise(true);
        tick->setIconSize(QSize(side, side));
        tick->setIcon(QIcon(
            Look::symbolPixmap(t.picked ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle"),
                               t.picked ? ChecklistLook::accent(palette()) : Look::secondary(palette()), side, this)));
        // Step 2 counted from 0 is the third one, the "step 3" of the tooltip. In other steps the
        // tick stays visible but cannot be pressed.
        const bool picking = flow_.step() == 2;
        tick->setEnabled(picking);
        gui::Shown::setToolTip(tick, picking ? QStringLiteral("Tick to bring it into this milestone")
                                             : QStringLiteral("You pick in step 3"));
        tick->setProperty("picked", t.picked);
        const qint64 id = t.id;
        // The button is not checkable and its icon is fixed here. The click only tells the flow,
        // and the changed ticket list then brings a rebuild with the other icon.
        connect(tick, &QToolButton::clicked, this, [this, id] { flow_.togglePicked(id); });
        mark = tick;
    }
    mark->setObjectName(QStringLiteral("mark:") + t.state);
    row->addWidget(mark, 0, Qt::AlignTop);

    auto* words = new QVBoxLayout;
    words->setSpacing(Look::Space::hair);
    auto* head = new QHBoxLayout;
    head->setSpacing(Look::Space::small);
    // A ticket without a rank shows none, and neither does one above the limit: 49 is shown, 50 is
    // not.
    if (t.rank && *t.rank <= 49) {
        QLabel* rank = workflowLabel(QString::number(*t.rank), Look::Text::caption, box);
        rank->setObjectName(QStringLiteral("rank"));
        Look::tint(rank, Palette::secondary());
        head->addWidget(rank);
    }
    QLabel* title = workflowLabel(t.title, Look::Text::body, box);
    title->setObjectName(QStringLiteral("title"));
    if (t.state == QLatin1String("done")) {
        QFont f = title->font();
        f.setStrikeOut(true);
        title->setFont(f);
        Look::tint(title, Palette::secondary());
    }
    head->addWidget(title);
    head->addStretch(1);
    words->addLayout(head);
    QLabel* about = workflowLabel(t.about, Look::Text::caption, box);
    about->setObjectName(QStringLiteral("about"));
    Look::tint(about, Palette::secondary());
    words->addWidget(about);
    if (t.reason) {
        QLabel* reason
            = workflowLabel(QStringLiteral("\u201C") + *t.reason + QStringLiteral("\u201D"), Look::Text::caption, box);
        reason->setObjectName(QStringLiteral("reason"));
        Look::tint(reason, QPalette::Highlight);
        words->addWidget(reason);
    }
    if (t.answer) {
        QLabel* answer = workflowLabel(*t.answer, Look::Text::caption, box);
        answer->setObjectName(QStringLiteral("answer"));
        answer->setWordWrap(true);
        answer->setContentsMargins(0, 2, 0, 0);
        Look::tint(answer, Palette::secondary());
        words->addWidget(answer);
    }
    row->addLayout(words, 1);
    QLabel* estimate = workflowLabel(t.estimate, Look::Text::caption, box);
    estimate->setObjectName(QStringLiteral("estimate"));
    Look::tint(estimate, Palette::secondary());
    row->addWidget(estimate, 0, Qt::AlignTop);
    if (flow_.step() == 2) {
        QPushButton* askAbout = workflowLink(QStringLiteral("Ask\u2026"), box);
        askAbout->setObjectName(QStringLiteral("askAbout"));
        askAbout->setFont(Look::font(font(), Look::Text::caption));
        const qint64 id = t.id;
        connect(askAbout, &QPushButton::clicked, this, [this, id] {
            // Emptied before the ticket changes, so words typed for one ticket do not turn up in
            // the field of the next, which is filled from the flow's question.
            flow_.setQuestion(QString());
            flow_.setAsking(id);
            if (question_)
                question_->setFocus();
        });
        row->addWidget(askAbout, 0, Qt::AlignTop);
    }
    col->addLayout(row);

    // asking() is optional and empty when no ticket is asked about, which equals no id, so the
    // line then appears nowhere. With distinct ids at most one row has it, which is what the
    // single question_ and ask_ rely on.
    if (flow_.asking() == t.id) {
        auto* ask = new QHBoxLayout;
        ask->setContentsMargins(30, 0, 0, 0);
        question_ = new QLineEdit(flow_.question(), box);
        question_->setObjectName(QStringLiteral("question"));
        gui::Shown::setPlaceholder(question_, QStringLiteral("Ask the main session about this"));
        connect(question_, &QLineEdit::textEdited, this, [this](const QString& text) { flow_.setQuestion(text); });
        const qint64 id = t.id;
        // Return asks even with the field empty (the button waits for words); the field keeps
        // the key, so it never reaches the footer's main button.
        question_->setProperty("ticket", id);
        question_->installEventFilter(this);
        ask_ = new QPushButton(box);
        ask_->setObjectName(QStringLiteral("askButton"));
        ask_->setAutoDefault(false);
        gui::Shown::setText(ask_, QStringLiteral("Ask"));
        // follow() keeps this up to date while the user types; the value here matters for a field
        // rebuilt with words already in it.
        ask_->setEnabled(!flow_.question().isEmpty());
        connect(ask_, &QPushButton::clicked, this, [this, id] { askNow(id); });
        ask->addWidget(question_, 1);
        ask->addWidget(ask_);
        col->addLayout(ask);
    }
    return box;
}

// Both the button and Return end here. The question is sent while the flow still holds it, and
// clearing the asked ticket then removes the line through the queued rebuild. That delay matters,
// as the caller is still inside an event of the button or field about to be deleted.
void WorkflowView::askNow(qint64 id)
{
    flow_.ask(id, flow_.question());
    flow_.setAsking(std::nullopt);
}

// Sees the field's keys before the field does. Return and the keypad's Enter are used up by
// returning true, so they go no further; other keys reach the field as usual. With no field open
// question_ is null and nothing matches.
bool WorkflowView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == question_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const qint64 id = question_->property("ticket").toLongLong();
            askNow(id);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gets the keys that the focused child did not accept, or those sent to the view itself.
void WorkflowView::keyPressEvent(QKeyEvent* event)
{
    // Return presses the step's main button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (main_->isEnabled())
            main_->click();
        // Accepted even while the main button is disabled, so a Return that does nothing here does
        // not travel on to a parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

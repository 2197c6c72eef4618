/*
 * Shows what a run is doing in two foldable widgets, a list of steps and a fuller log, both fed by
 * the RunEvents of the run's directory. In each, tick() updates the events, compares their version
 * with the one last drawn and redraws if needed; a one-second timer and a zero-delay catch-up
 * timer call it. setRun() swaps the run, calls follow() if the directory changed, and ticks.
 * StepList passes its strings to StepLines, which paints them itself, while RunLog creates its
 * labels only once it has been opened.
 */
#include "gui/conversation/step_list.h"
#include "gui/shell/shown.h"
#include "platform/words.h"

#include "base/agents/run_events.h"
#include "base/conversation/run_log_summary.h"
#include "base/look/palette.h"
#include "gui/shell/disclosure.h"
#include "gui/shell/look.h"
#include "platform/desktop.h"
#include "platform/opener.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The polling interval in milliseconds for both widgets.
constexpr int kTick = 1000;
constexpr int kLineGap = 4;
constexpr int kTopSpace = 4;

QFont caption(const QWidget* w, QFont::Weight weight = QFont::Normal)
{
    QFont f = Look::font(w->font(), Look::Text::caption);
    f.setWeight(weight);
    return f;
}

QFont monoCaption(const QWidget* w)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(caption(w).pointSizeF());
    return f;
}

void colour(QWidget* w, const Palette::Tone& t) { Look::tint(w, t); }

// A disclosure header: the arrow and the title in caption type, collapsed at first.
Disclosure* disclosure(QWidget* parent, const QString& name)
{
    auto* t = new Disclosure(name, parent);
    t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    t->setFont(caption(parent));
    t->setCursor(Qt::PointingHandCursor);
    t->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 1px 0; }"));
    return t;
}

// Any status other than "working" counts as finished, an empty one included.
bool finished(const Run& run) { return run.status != QLatin1String("working"); }

// One function shared by all logs, returned by reference so that setRevealer() can replace it. The
// default looks up the desktop only when a folder is revealed, not when the function is set up.
std::function<void(const QString&)>& revealer()
{
    static std::function<void(const QString&)> reveal
        = [](const QString& dir) { platform::Desktop::current().opener().reveal({dir}); };
    return reveal;
}

void setTextIfChanged(QLabel* l, const QString& text)
{
    if (l->text() != text)
        l->setText(text);
}

} // namespace

// ---------------------------------------------------------------------------------------------

StepLines::StepLines(QWidget* parent) : QWidget(parent)
{
    // Ignored lets the widget become narrower than its text, which is then elided to fit, so a
    // long step can't widen the window. Fixed holds the height to the size hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFont(caption(parent ? parent : this));
    colour(this, Palette::secondary());
}

void StepLines::setLines(const QStringList& lines)
{
    if (lines == lines_)
        return;
    // True for any change in the number of lines, fewer as well as more. The height depends only
    // on that number, so changed wording alone needs just a repaint.
    const bool taller = lines.size() != lines_.size();
    lines_ = lines;
    // A step may gather several tool uses, one per line; here each step is one line.
    for (QString& l : lines_)
        l.replace(u'\n', u' ');
    if (taller)
        updateGeometry();
    update();
}

int StepLines::pitch() const { return fontMetrics().height() + kLineGap; }

// The middle is elided, so both the start of a step and its end, such as a file name, stay
// readable. An index out of range gives an empty string.
QString StepLines::shown(qsizetype i) const
{
    if (i < 0 || i >= lines_.size())
        return {};
    return fontMetrics().elidedText(lines_[i], Qt::ElideMiddle, width());
}

QSize StepLines::sizeHint() const
{
    const int n = int(lines_.size());
    // The last line has no gap below it. With a font height of 14 the pitch is 18, so three lines
    // need 4 + 54 - 4 = 54 pixels. Without lines the height is 0, top space included.
    return {200, n == 0 ? 0 : kTopSpace + n * pitch() - kLineGap};
}

QSize StepLines::minimumSizeHint() const { return {0, sizeHint().height()}; }

void StepLines::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const int h = fontMetrics().height();
    // Only the lines in the exposed band are drawn.
    const qsizetype first = std::max<qsizetype>(0, (e->rect().top() - kTopSpace) / pitch());
    // With a pitch of 18, an exposed band from 40 to 57 gives (40 - 4) / 18 = 2 and (57 - 4) / 18
    // = 2, so just the third line is drawn. Without lines this is -1 and the loop doesn't run.
    const qsizetype last = std::min<qsizetype>(lines_.size() - 1, (e->rect().bottom() - kTopSpace) / pitch());
    for (qsizetype i = first; i <= last; ++i)
        p.drawText(QRect(0, kTopSpace + int(i) * pitch(), width(), h), Qt::AlignLeft | Qt::AlignVCenter, shown(i));
}

// ---------------------------------------------------------------------------------------------

StepList::StepList(const Run& run, QWidget* parent) : QWidget(parent), run_(run)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);
    Disclosure* toggle = disclosure(this, QStringLiteral("steps.toggle"));
    toggle_ = toggle;
    v->addWidget(toggle_, 0, Qt::AlignLeft);
    lines_ = new StepLines(this);
    lines_->setObjectName(QStringLiteral("steps.lines"));
    toggle->reveals(lines_);
    v->addWidget(lines_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Hidden until draw() finds at least one step, so a run without steps takes no space.
    setVisible(false);

    timer_.setInterval(kTick);
    connect(&timer_, &QTimer::timeout, this, &StepList::tick);
    catchUp_.setSingleShot(true);
    // Fires as soon as the event loop is free again. When an update leaves the events behind,
    // reading goes on at once instead of a second later, and the window can still handle input in
    // between.
    catchUp_.setInterval(0);
    connect(&catchUp_, &QTimer::timeout, this, &StepList::tick);
    follow();
    tick();
}

// A run without a directory has no events, and tick() then stops the timer. Resetting both
// counters makes the next tick() draw even if the new run's version equals the one last drawn.
void StepList::follow()
{
    events_ = run_.dir.isEmpty() ? nullptr : RunEvents::of(run_.dir);
    drawn_ = 0;
    draws_ = 0;
    if (events_ && !events_->complete())
        timer_.start();
}

void StepList::setRun(const Run& run)
{
    // Compared before run_ is replaced. When only the status changes, the events and the drawn
    // version are kept, and tick() passes the new status on.
    const bool moved = run.dir != run_.dir;
    run_ = run;
    if (moved)
        follow();
    tick();
}

void StepList::tick()
{
    if (!events_) {
        timer_.stop();
        return;
    }
    events_->update(finished(run_));
    if (events_->behind())
        catchUp_.start();
    // The first draw is forced by the draw count, since a version of 0 would look the same as
    // nothing drawn yet.
    if (draws_ == 0 || events_->stepsVersion() != drawn_)
        draw();
    // Polling ends once the events are complete, and starts again here if a later call finds them
    // incomplete with the timer stopped.
    if (events_->complete())
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

void StepList::draw()
{
    drawn_ = events_->stepsVersion();
    ++draws_;
    const QStringList& steps = events_->steps();
    toggle_->setText(RunLogText::stepsTitle(steps.size()));
    lines_->setLines(steps);
    // Hides the whole widget, header included, when there are no steps.
    setVisible(!steps.isEmpty());
}

// ---------------------------------------------------------------------------------------------

void RunLog::setRevealer(std::function<void(const QString&)> reveal) { revealer() = std::move(reveal); }

RunLog::RunLog(const Run& run, QWidget* parent) : QWidget(parent), run_(run)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::none);
    toggle_ = disclosure(this, QStringLiteral("log.toggle"));
    toggle_->setText(RunLogText::logTitle);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    v->addWidget(toggle_, 0, Qt::AlignLeft);
    connect(toggle_, &QToolButton::toggled, this, [this](bool open) {
        // The content is built at the first opening and then kept, so a log that stays closed
        // costs only its header and the polling.
        if (open && !content_)
            build();
        // Must come before the tick below, which draws only when the content is visible.
        if (content_)
            content_->setVisible(open);
        // Draws even if tick() saw no reason to: the run may have been replaced while the log was
        // closed, and its summary and error text are read only in draw().
        if (open) {
            tick(); // the file may have appeared or grown since the last look
            draw();
        }
    });
    timer_.setInterval(kTick);
    connect(&timer_, &QTimer::timeout, this, &RunLog::tick);
    catchUp_.setSingleShot(true);
    catchUp_.setInterval(0);
    connect(&catchUp_, &QTimer::timeout, this, &RunLog::tick);
    follow();
    tick();
}

void RunLog::follow()
{
    events_ = run_.dir.isEmpty() ? nullptr : RunEvents::of(run_.dir);
    drawn_ = 0;
    if (events_ && !events_->complete())
        timer_.start();
}

void RunLog::setRun(const Run& run)
{
    // Both comparisons need the old run, so they come before the assignment.
    const bool moved = run.dir != run_.dir;
    const bool restated = run.status != run_.status;
    run_ = run;
    if (moved)
        follow();
    if (restated)
        drawn_ = 0; // the summary names the status
    tick();
}

// The labels are made in draw(), which needs the content, so this is null until the log has first
// been opened, and also for an index out of range.
QLabel* RunLog::call(qsizetype i) const { return i >= 0 && i < labels_.size() ? labels_[i].first : nullptr; }

QLabel* RunLog::result(qsizetype i) const { return i >= 0 && i < labels_.size() ? labels_[i].second : nullptr; }

// Creates every widget that draw() relies on, and is called only while content_ is null. The texts
// stay blank until draw() fills them.
void RunLog::build()
{
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("log.content"));
    auto* v = new QVBoxLayout(content_);
    v->setContentsMargins(0, kTopSpace, 0, 0);
    v->setSpacing(Look::Space::medium);
    // The entries have a container of their own, so boxes added later still appear above the empty
    // note, the summary and the error.
    auto* entries = new QWidget(content_);
    list_ = new QVBoxLayout(entries);
    list_->setContentsMargins(Look::Margin::none);
    list_->setSpacing(Look::Space::medium);
    v->addWidget(entries);

    empty_ = new QLabel(RunLogText::noCalls, content_);
    empty_->setFont(caption(this));
    colour(empty_, Palette::secondary());
    v->addWidget(empty_);

    summary_ = new QLabel(content_);
    summary_->setObjectName(QStringLiteral("log.summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(caption(this));
    summary_->setWordWrap(true);
    colour(summary_, Palette::tertiary());
    v->addWidget(summary_);

    error_ = new QLabel(content_);
    error_->setObjectName(QStringLiteral("log.error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setFont(monoCaption(this));
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    colour(error_, Palette::red());
    error_->setVisible(false);
    v->addWidget(error_);

    auto* folder = new QPushButton(gui::Shown::words(RunLogText::showFolder), content_);
    folder->setObjectName(QStringLiteral("log.folder"));
    folder->setFlat(true);
    folder->setFont(caption(this));
    folder->setCursor(Qt::PointingHandCursor);
    Look::tint(folder, QPalette::Link);
    folder->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    // run_.dir is read at the click, so the button follows a run set later by setRun().
    connect(folder, &QPushButton::clicked, this, [this] {
        if (revealer())
            revealer()(run_.dir);
    });
    v->addWidget(folder, 0, Qt::AlignLeft);
    layout()->addWidget(content_);
}

// Events are updated even while the log is closed; only the drawing waits for it to open.
// isVisibleTo(this) asks whether the content is unfolded within this widget, not whether the
// window is on screen.
void RunLog::tick()
{
    if (!events_) {
        timer_.stop();
        return;
    }
    events_->update(finished(run_));
    if (events_->behind())
        catchUp_.start();
    // The summary and the error output may change while the run works; they are read only
    // while the log is open.
    if (content_ && content_->isVisibleTo(this) && (events_->logVersion() != drawn_ || !events_->complete()))
        draw();
    // Both conditions are needed: the summary is made from the run itself, so polling goes on
    // until the run has finished too, even if its events are already complete.
    if (events_->complete() && finished(run_))
        timer_.stop();
    else if (!timer_.isActive())
        timer_.start();
}

void RunLog::draw()
{
    if (!content_ || !events_)
        return;
    // Tracks whether anything visible changed, so that draws_ counts real changes and not every
    // pass.
    bool changed = false;
    const QList<Run::LogEntry>& now = events_->log();
    if (events_->logVersion() != drawn_ || drawn_ == 0) {
        // Entries only grow, and a call's result arrives later: touch only what differs.
        for (qsizetype i = 0; i < now.size(); ++i) {
            // Say three entries are drawn, then the third gets its result and a fourth arrives:
            // the first two are skipped, the third gets new text in its existing labels, and the
            // fourth gets a new box.
            const Run::LogEntry& e = now[i];
            if (i < shown_.size() && shown_[i] == e)
                continue;
            changed = true;
            if (i >= labels_.size()) {
                auto* box = new QWidget(content_);
                auto* bv = new QVBoxLayout(box);
                bv->setContentsMargins(Look::Margin::none);
                bv->setSpacing(Look::Space::hair);
                // Tool calls and answers quote outside text: never read as markup.
                auto* c = new QLabel(box);
                c->setTextFormat(Qt::PlainText);
                c->setFont(caption(this, QFont::Medium));
                c->setWordWrap(true);
                auto* r = new QLabel(box);
                r->setTextFormat(Qt::PlainText);
                r->setFont(monoCaption(this));
                r->setWordWrap(true);
                r->setTextInteractionFlags(Qt::TextSelectableByMouse);
                bv->addWidget(c);
                bv->addWidget(r);
                list_->addWidget(box);
                labels_.append(std::pair<QLabel*, QLabel*>(c, r));
            }
            // New and reused labels meet here, so both kinds get their text and colour in the same
            // way. The colour is set again each time because a late result may turn out to be an
            // error.
            auto [c, r] = labels_[i];
            // A long path or token breaks inside the card instead of widening it.
            c->setText(RunLogText::breakable(RunLogText::firstLines(e.call, RunLogText::callLines)));
            r->setText(RunLogText::breakable(RunLogText::firstLines(e.result, RunLogText::resultLines)));
            colour(r, e.error ? Palette::red() : Palette::secondary());
        }
        // Needed when the log now has fewer entries than before, as after a switch to another run:
        // with five boxes and two entries, the last three go. Deleting the box deletes both of its
        // labels, and the pair has already left the list by then.
        while (labels_.size() > now.size()) {
            delete labels_.takeLast().first->parentWidget();
            changed = true;
        }
        // Stored only after the loop, which compares against the previous entries.
        shown_ = now;
        drawn_ = events_->logVersion();
    }
    empty_->setVisible(now.isEmpty());
    const QString summary = RunLogText::summary(run_);
    if (summary_->text() != summary) {
        setTextIfChanged(summary_, summary);
        changed = true;
    }
    std::optional<QString> error = run_.errorText();
    if (error)
        error = platform::Words::shown(*error);
    // Visibility is compared as well as text, because an error with empty text and no error at all
    // would otherwise look the same.
    if (error.value_or(QString()) != error_->text() || error_->isVisibleTo(content_) != error.has_value()) {
        error_->setText(error.value_or(QString()));
        error_->setVisible(error.has_value());
        changed = true;
    }
    if (changed)
        ++draws_;
}

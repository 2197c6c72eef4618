/*
 * Shows the guide's state as a bubble and turns clicks, typing and drags into signals or published
 * state changes. A change notice from the state runs rebuild, which throws the body away and makes
 * a new one: the folded pill or the full panel for the current phase. The question box is kept
 * across rebuilds, so its field does not lose focus or cursor while the user types. In the looking
 * phase a timer refreshes the waiting line alone, without a rebuild. The bubble does not move
 * itself: a drag goes out as signals for the owner to follow.
 */
#include "gui/guide/guide_bubble.h"

#include "base/foundation/clock.h"
#include "base/guide/bubble_text.h"
#include "gui/guide/step_row.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "gui/shell/thinking_dots.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

using Phase = GuideState::Phase;

constexpr int inset = 14;
constexpr double panelRadius = 12;
// How far the mouse must travel from the press before it counts as a drag.
constexpr double dragStart = 3;
constexpr int symbolSide = 16;

// The window colour at 245 of 255, about 96 percent opaque. Pill and panel share it, so folding
// does not change the ground.
QColor ground(const QPalette& p)
{
    QColor c = p.color(QPalette::Window);
    c.setAlpha(245);
    return c;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wrap = true)
{
    auto* l = new QLabel(text, parent);
    // Steps, answers and errors come from the state; as plain text, anything in them that looks
    // like markup is shown as typed.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    l->setFont(font);
    Look::tint(l, color);
    return l;
}

QToolButton* symbolButton(const QString& symbol, const QString& help, QWidget* parent, int side = symbolSide)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(symbol));
    b->setIconSize(QSize(side, side));
    b->setToolTip(help);
    // Keeps the keyboard in the question field when a button is clicked.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A row of waiting dots and a caption.
QWidget* waitingRow(const QString& text, int spacing, const foundation::Clock* clock, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(spacing);
    h->addWidget(new ThinkingDots(row, clock), 0, Qt::AlignVCenter);
    h->addWidget(label(text, Look::font(parent->font(), Look::Text::caption), Look::secondary(parent->palette()), row),
                 1);
    return row;
}

// A symbol beside wrapping text, the symbol at the text's first line.
QWidget* labelledLine(const QString& symbol, const QColor& symbolColor, const QString& text, const QFont& font,
                      const QColor& textColor, QWidget* parent, const QString& name)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::small);
    h->addWidget(Look::symbol(symbol, symbolColor, symbolSide, row), 0, Qt::AlignTop);
    QLabel* l = label(text, font, textColor, row);
    // Lets the user copy an answer or an error. The label takes the mouse for this, so a drag that
    // starts on the text selects it and does not move the bubble.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    h->addWidget(l, 1);
    return row;
}

// The folded bubble: one capsule that unfolds on a click.
class Pill : public QWidget {
public:
    // unfold is called without a check and must not be empty. The dots are added only while the
    // guide is looking.
    Pill(const QString& text, bool looking, const foundation::Clock* clock, std::function<void()> unfold,
         QWidget* parent)
        : QWidget(parent), unfold_(std::move(unfold))
    {
        setObjectName(QStringLiteral("guidePill"));
        setToolTip(QStringLiteral("Show the steps"));
        setCursor(Qt::PointingHandCursor);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(12, 7, 12, 7);
        h->setSpacing(Look::Space::small);
        h->addWidget(
            Look::symbol(QStringLiteral("hand.point.up.left"), Palette::red().in(palette()), symbolSide, this));
        if (looking)
            h->addWidget(new ThinkingDots(this, clock));
        // No wrapping: the capsule stays one line high and grows with its text.
        auto* l = label(text, Look::font(font(), Look::Text::callout, QFont::Medium),
                        palette().color(QPalette::WindowText), this, false);
        l->setObjectName(QStringLiteral("guidePillText"));
        // A click on the words has to land on the pill itself, which handles the release.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(l);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a unit in on each side keeps the one-unit edge wholly inside the widget. The radius
        // is half the height, so the ends are round: a pill 31 high gives a rectangle of 30 and a
        // radius of 15.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        p.fillPath(capsule, ground(palette()));
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlpha(40);
        p.strokePath(capsule, QPen(edge, 1));
    }
    // Acts on the release, and only over the pill, so the user can still slide off it and leave
    // the bubble folded.
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            unfold_();
    }

private:
    std::function<void()> unfold_;
};

} // namespace

// The state is held by reference and must outlive the bubble. A null clock means the system clock,
// so clock_ is not null from here on.
GuideBubble::GuideBubble(GuideState& state, QString appName, const foundation::Clock* clock, QWidget* parent)
    : QWidget(parent), state_(state), appName_(std::move(appName)), clock_(clock ? clock : &foundation::Clock::system())
{
    setObjectName(QStringLiteral("guideBubble"));
    setAttribute(Qt::WA_TranslucentBackground);
    root_ = new QVBoxLayout(this);
    root_->setSpacing(Look::Space::roomy);
    // The layout pins the bubble to its size hint, so it grows and shrinks by itself when the body
    // is replaced or the question box opens.
    root_->setSizeConstraint(QLayout::SetFixedSize);

    question_ = new QWidget(this);
    question_->setObjectName(QStringLiteral("guideQuestion"));
    auto* q = new QHBoxLayout(question_);
    q->setContentsMargins(Look::Margin::none);
    q->setSpacing(Look::Space::medium);
    field_ = new QLineEdit(question_);
    field_->installEventFilter(this);
    send_ = symbolButton(QStringLiteral("arrow.up.circle.fill"), QStringLiteral("Send (Return)"), question_, 20);
    q->addWidget(field_, 1);
    q->addWidget(send_);
    // textEdited comes from the user's typing and not from setText, so syncQuestion can write to
    // the field without publishing the text again.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.publish(&GuideState::more, text); });
    // The signal carries no text; what was typed is already in the state's more.
    connect(field_, &QLineEdit::returnPressed, this, &GuideBubble::questionSent);
    connect(send_, &QToolButton::clicked, this, &GuideBubble::questionSent);
    question_->hide();

    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &GuideBubble::refreshWaiting);
    connect(&state_, &GuideState::changed, this, &GuideBubble::rebuild);
    // The state may already hold something to show, so the first body is built without waiting for
    // a change.
    rebuild();
}

// Replaces the whole body instead of patching it, so what is shown depends on the state alone and
// not on the phase before. The question box is brought into line last, because it depends on the
// copied minimized_ flag.
void GuideBubble::rebuild()
{
    // Hidden at once because the old body lives on until the event loop deletes it, and a visible
    // one would take up room beside the new one.
    if (body_) {
        // Deleted later: the change may come from a click on one of its own buttons.
        body_->hide();
        body_->deleteLater();
    }
    // A copy, so that painting, the outline and the mouse handling match the body that was built.
    minimized_ = state_.minimized;
    // Stopped on every rebuild and started again by panelContent in the looking phase, so it does
    // not run while folded or in another phase.
    tick_.stop();
    if (minimized_) {
        root_->setContentsMargins(Look::Margin::none);
        body_ = pill();
    } else {
        root_->setContentsMargins(inset, inset, inset, inset);
        body_ = panelContent();
        // The margins above add the two insets back, so the bubble comes out panelWidth wide.
        body_->setFixedWidth(panelWidth - 2 * inset);
    }
    // Index 0 keeps the body above the question box, which is added at the end.
    root_->insertWidget(0, body_);
    body_->show();
    syncQuestion();
    update();
}

QWidget* GuideBubble::pill()
{
    // Publishes before it emits folded, so a listener finds the state already changed. The same
    // signal goes out for folding and unfolding; minimized tells which it was.
    return new Pill(
        BubbleText::pillText(state_.phase, state_.say, state_.steps), state_.phase == Phase::looking, clock_,
        [this] {
            state_.publish(&GuideState::minimized, false);
            emit folded();
        },
        this);
}

// Builds the header and then what the phase calls for, out of the state as it is now. The parts
// hang under one widget, so dropping that widget in the next rebuild takes them all along.
QWidget* GuideBubble::panelContent()
{
    auto* w = new QWidget(this);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::roomy);
    const QPalette& pal = palette();
    const QColor secondary = Look::secondary(pal);
    const QFont caption = Look::font(font(), Look::Text::caption);

    auto* header = new QHBoxLayout;
    header->setSpacing(Look::Space::medium);
    header->addWidget(Look::symbol(QStringLiteral("hand.point.up.left"), Palette::red().in(pal), symbolSide, w));
    auto* goal = new ElidedLabel(Qt::ElideRight, 40, w);
    goal->setObjectName(QStringLiteral("guideGoal"));
    goal->setFont(Look::font(font(), Look::Text::caption, QFont::DemiBold));
    Look::tint(goal, secondary);
    goal->showText(state_.goal);
    header->addWidget(goal, 1);
    QToolButton* fold = symbolButton(QStringLiteral("minus"), QStringLiteral("Make it small"), w);
    fold->setObjectName(QStringLiteral("guideFold"));
    connect(fold, &QToolButton::clicked, this, [this] {
        state_.publish(&GuideState::minimized, true);
        emit folded();
    });
    QToolButton* close = symbolButton(QStringLiteral("xmark"), QString(), w);
    close->setObjectName(QStringLiteral("guideClose"));
    connect(close, &QToolButton::clicked, this, &GuideBubble::closeClicked);
    header->addWidget(fold);
    header->addWidget(close);
    v->addLayout(header);

    switch (state_.phase) {
    // Nothing but the header: the goal is still being asked for.
    case Phase::asking:
        break;
    case Phase::looking: {
        auto* row = new QWidget(w);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        h->setSpacing(Look::Space::medium);
        h->addWidget(new ThinkingDots(row, clock_), 0, Qt::AlignVCenter);
        QLabel* line = label(QString(), font(), secondary, row);
        line->setObjectName(QStringLiteral("guideWaiting"));
        h->addWidget(line, 1);
        v->addWidget(row);
        waiting_ = line;
        // Filled right away, as the first tick is a second off.
        refreshWaiting();
        tick_.start();
        break;
    }
    case Phase::showing: {
        auto* list = new QVBoxLayout;
        list->setSpacing(7);
        if (!state_.noRings.isEmpty()) {
            QLabel* why = label(state_.noRings, caption, secondary, w);
            why->setObjectName(QStringLiteral("guideNoRings"));
            v->addWidget(why);
        }
        for (const GuideStep& s : state_.steps) {
            // Rows are marked by the step's id and not by its position, so the mark stays with its
            // step when the list changes.
            StepRowLook look{appName_, state_.copied == s.id, state_.copyHover == s.id};
            // Copied for the lambdas below, because the reference to the step ends with this turn
            // of the loop.
            const int id = s.id;
            auto* row = new StepRow(s, look, w);
            connect(row, &StepRow::crossClicked, this, [this, id] { emit crossClicked(id); });
            connect(row, &StepRow::copyClicked, this, [this, id] { emit copyClicked(id); });
            list->addWidget(row);
        }
        v->addLayout(list);
        // Tested apart from the answer below, so an earlier answer can stay in view while the next
        // question is being looked at.
        if (state_.answering)
            v->addWidget(waitingRow(QStringLiteral("Looking at your question"), Look::Space::small, clock_, w));
        if (state_.answer) {
            const QColor orange = Palette::orange().in(pal);
            v->addWidget(labelledLine(QStringLiteral("person.crop.circle.badge.questionmark"), orange, *state_.answer,
                                      Look::font(font(), Look::Text::callout), orange, w,
                                      QStringLiteral("guideAnswer")));
        }
        if (state_.streaming)
            v->addWidget(waitingRow(QStringLiteral("More steps coming"), Look::Space::small, clock_, w));
        if (!state_.after.isEmpty()) {
            QLabel* next = label(BubbleText::nextSteps(state_.after), caption, secondary, w);
            next->setObjectName(QStringLiteral("guideNext"));
            v->addWidget(next);
        }
        if (BubbleText::showsLegend(state_.steps)) {
            QLabel* legend = label(BubbleText::legend, caption, secondary, w);
            legend->setObjectName(QStringLiteral("guideLegend"));
            v->addWidget(legend);
        }
        QLabel* footer = label(BubbleText::footer(state_.steps, state_.last), Look::font(font(), Look::Text::caption2),
                               Look::tertiary(pal), w);
        footer->setObjectName(QStringLiteral("guideFooter"));
        v->addWidget(footer);
        v->addWidget(buttonRow());
        break;
    }
    case Phase::done:
        v->addWidget(labelledLine(QStringLiteral("checkmark.circle.fill"), Palette::green().in(pal), state_.say, font(),
                                  pal.color(QPalette::WindowText), w, QStringLiteral("guideDone")));
        v->addWidget(buttonRow());
        break;
    case Phase::failed:
        v->addWidget(labelledLine(QStringLiteral("exclamationmark.triangle.fill"), Palette::orange().in(pal),
                                  state_.say, font(), pal.color(QPalette::WindowText), w,
                                  QStringLiteral("guideFailed")));
        v->addWidget(buttonRow());
        break;
    }
    return w;
}

// The row is made without a parent and gets one when panelContent adds it to its layout. Its left
// side depends on the phase; the question button is at the right in all of them.
QWidget* GuideBubble::buttonRow()
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("guideButtons"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(14);
    const QFont callout = Look::font(font(), Look::Text::callout);
    // Returns the button so that the caller can go on to change it, as with the default button
    // below.
    const auto button = [&](const QString& title, std::function<void()> act) {
        auto* b = new QPushButton(title, row);
        b->setFont(callout);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [act] { act(); });
        h->addWidget(b);
        return b;
    };
    // Checks the phase at the click and not when the row was built. The signal says true when the
    // state has no run ID yet, and false once it has one.
    const auto lookAgain = [this] {
        if (state_.phase == Phase::showing)
            emit lookAgainClicked(!state_.runID.has_value());
    };
    const auto close = [this] { emit closeClicked(); };
    switch (state_.phase) {
    case Phase::showing:
        button(QStringLiteral("Look again"), lookAgain)->setDefault(true);
        button(QStringLiteral("Done"), close);
        break;
    case Phase::done:
        button(QStringLiteral("Close"), close);
        break;
    case Phase::failed:
        // The phase must be showing before lookAgain is called, or it would emit nothing.
        // Publishing it can set off a rebuild that drops this very button while its click is still
        // running, which is why rebuild deletes the body later.
        button(QStringLiteral("Try again"), [this, lookAgain] {
            state_.publish(&GuideState::phase, Phase::showing);
            lookAgain();
        });
        button(QStringLiteral("Close"), close);
        break;
    case Phase::asking:
    case Phase::looking:
        break;
    }
    // Takes up the free width and so pushes the question button to the right edge.
    h->addStretch(1);
    QToolButton* ask
        = symbolButton(state_.moreOpen ? QStringLiteral("bubble.left.fill") : QStringLiteral("bubble.left"),
                       state_.moreOpen ? QStringLiteral("Close the question box")
                                       : QStringLiteral("Ask about a step, or say what you meant"),
                       row);
    ask->setObjectName(QStringLiteral("guideAsk"));
    connect(ask, &QToolButton::clicked, this, &GuideBubble::questionBoxClicked);
    h->addWidget(ask);
    return row;
}

// Brings the lasting question box into line with the state: its hint, its text, whether it can be
// sent and whether it is open. It stays shut while the bubble is folded, asking or looking, even
// when moreOpen is set.
void GuideBubble::syncQuestion()
{
    const bool open
        = !minimized_ && state_.moreOpen
          && (state_.phase == Phase::showing || state_.phase == Phase::done || state_.phase == Phase::failed);
    field_->setPlaceholderText(BubbleText::questionPlaceholder(state_.phase));
    // setText puts the cursor at the end, so the field is left alone while it already holds the
    // state's text; otherwise typing in the middle would jump at each rebuild.
    if (field_->text() != state_.more)
        field_->setText(state_.more);
    send_->setEnabled(BubbleText::canSend(state_.more, state_.answering));
    // isVisibleTo asks whether the box would be seen if the bubble were, so this also works before
    // the first show. Leaving early keeps an open box from grabbing the focus again on each
    // rebuild.
    if (open == question_->isVisibleTo(this))
        return;
    if (open) {
        root_->addWidget(question_);
        question_->setFixedWidth(panelWidth - 2 * inset);
        question_->show();
        field_->setFocus();
    } else {
        root_->removeWidget(question_);
        question_->hide();
    }
}

// Worked out from the clock and the starting time, not by counting ticks, so a late or missed tick
// does not make the time wrong. Without a waiting line it does nothing.
void GuideBubble::refreshWaiting()
{
    if (waiting_)
        static_cast<QLabel*>(waiting_.data())
            ->setText(BubbleText::elapsedLine(clock_->nowMs(), state_.sinceMs, state_.say));
}

QString GuideBubble::waitingLine() const
{
    return waiting_ ? static_cast<QLabel*>(waiting_.data())->text() : QString();
}

bool GuideBubble::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Closes the box without sending; the key goes no further.
        state_.publish(&GuideState::moreOpen, false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The shape of the bubble as it stands: a folded one 30 high gets a radius of 15 and so round
// ends, the open panel keeps its fixed corners.
QPainterPath GuideBubble::outline() const
{
    QPainterPath path;
    const QRectF r = rect();
    const double radius = minimized_ ? r.height() / 2 : panelRadius;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void GuideBubble::paintEvent(QPaintEvent*)
{
    // The pill paints its own capsule; a second ground here would show through behind it.
    if (minimized_)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panelRadius, panelRadius);
    p.fillPath(panel, ground(palette()));
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlpha(40);
    p.strokePath(panel, QPen(edge, 1));
}

void GuideBubble::mousePressEvent(QMouseEvent* e)
{
    // A folded bubble records no press, so it cannot be dragged; there, a click unfolds it.
    if (e->button() == Qt::LeftButton && !minimized_)
        press_ = e->globalPosition();
}

void GuideBubble::mouseMoveEvent(QMouseEvent* e)
{
    if (!press_)
        return;
    const QPointF d = e->globalPosition() - *press_;
    // A move of 2 across and 2 down is about 2.8 and still a click; 3 across and 1 down is about
    // 3.2 and starts the drag. Once started, the drag goes on even when the mouse comes back near
    // the press.
    if (!dragging_ && std::hypot(d.x(), d.y()) < dragStart)
        return;
    dragging_ = true;
    // Qt's global position is turned into the platform's NsPoint, which the conversion works out
    // with the primary screen's geometry.
    emit dragged(platform::nsFromQt(e->globalPosition(), platform::primaryGeometry()));
}

void GuideBubble::mouseReleaseEvent(QMouseEvent*)
{
    // Remembered first, so that the drag is over and cleared before dropped goes out. A press that
    // did not become a drag emits nothing.
    const bool wasDrag = dragging_;
    press_.reset();
    dragging_ = false;
    if (wasDrag)
        emit dropped();
}

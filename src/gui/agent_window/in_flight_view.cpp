/*
 * Shows the work of a mission's team as a card: a line for the lead and under it a row for each
 * member, which unfolds to the member's steps. render() computes a LiveBatch card from the stored
 * input and the current time and pushes it into widgets that are kept between draws, so an opened
 * row stays open. A timer calls it every second, and update() calls it at once when the runs, the
 * report or the team differ. Rows are made anew only for a different team.
 */
#include "gui/agent_window/in_flight_view.h"

#include "gui/shell/look.h"

#include "base/look/fuel.h"
#include "base/look/palette.h"
#include "gui/shell/card_painting.h"
#include "gui/shell/disclosure.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/spinner.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace inflight {

// The round badge of the lead or a member: a symbol or a letter in white on the colour's
// gradient, 20 points across.
class Badge : public QWidget {
public:
    Badge(QString symbol, QString letter, QColor color, QWidget* parent)
        : QWidget(parent), symbol_(std::move(symbol)), letter_(std::move(letter)), color_(color)
    {
        setFixedSize(20, 20);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // Runs on every tick through the row's display(), so an unchanged badge returns before asking
    // for a repaint.
    void set(const QString& letter, const QColor& color)
    {
        if (letter == letter_ && color == color_)
            return;
        letter_ = letter;
        color_ = color;
        QWidget::update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(0, 0, 20, 20);
        const Palette::Gradient g = Palette::gradient(color_);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, g.top);
        fill.setColorAt(1, g.bottom);
        QPainterPath circle;
        circle.addEllipse(r);
        p.fillPath(circle, fill);
        if (!symbol_.isEmpty()) {
            // The symbol is centred in the circle, 5 + 10 + 5 = 20 points, and takes precedence
            // over the letter.
            Symbols::paint(p, QRectF(5, 5, 10, 10), symbol_, Qt::white);
            return;
        }
        QFont f = font();
        f.setBold(true);
        f.setPixelSize(11);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, letter_);
    }

private:
    QString symbol_;
    QString letter_;
    QColor color_;
};

// A step shown on at most two lines, cut in the middle when longer.
class StepLine : public QLabel {
public:
    StepLine(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setWordWrap(true);
        // The width of the text is ignored, so a long step wraps inside the card instead of
        // pushing it wider.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // Caps the height at two lines: with a line spacing of 15, a step that wraps to five lines
    // asks for 30 and not 75.
    int heightForWidth(int width) const override
    {
        return std::min(QLabel::heightForWidth(width), 2 * fontMetrics().lineSpacing());
    }
    // The height is worked out for the current width, so the two-line cap also holds where a
    // layout goes by the size hint alone.
    QSize sizeHint() const override { return {QLabel::sizeHint().width(), heightForWidth(width())}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().lineSpacing()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        const QRect r = contentsRect();
        const QFontMetrics fm = fontMetrics();
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        QString shown = text();
        // The box is made far taller than needed to measure the whole wrapped text. A longer text
        // is first put on one line by simplified(), then cut to the width of two lines less three
        // average characters, because wrapping at words leaves gaps at line ends. At a width of
        // 200 and characters of 6 that is 400 - 18 = 382. The floor of 10 keeps the width positive
        // in a very narrow row.
        if (fm.boundingRect(QRect(r.topLeft(), QSize(r.width(), 100000)), flags, shown).height() > 2 * fm.lineSpacing())
            shown = fm.elidedText(text().simplified(), Qt::ElideMiddle,
                                  std::max(10, 2 * r.width() - 3 * fm.averageCharWidth()));
        p.drawText(r, flags, shown);
    }
};

} // namespace inflight

using namespace inflight;

namespace {

using Look::tertiary;
using Look::tint;

// A status line that takes what room its row leaves, cut where it does not fit.
ElidedLabel* statusLine(Qt::TextElideMode mode, QWidget* parent)
{
    auto* l = new ElidedLabel(mode, 24, parent);
    // As with the steps, a long status must not widen the row; the minimum below keeps the label
    // from vanishing altogether.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setMinimumWidth(24);
    return l;
}

} // namespace

InFlightView::MemberRow::MemberRow(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("member:") + name);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::hair);

    auto* head = new QWidget(this);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::medium);
    disclosure_ = new Disclosure(QStringLiteral("disclosure"), head);
    disclosure_->setFixedSize(14, 14);
    disclosure_->setToolTip(QStringLiteral("Show this agent's steps"));
    // Mirrors the button's state in the row, whether the user or setOpen() changed it.
    connect(disclosure_, &QToolButton::toggled, this, [this](bool open) { open_ = open; });
    h->addWidget(disclosure_);
    // The name's first letter and the general member colour stand only until display() brings the
    // ones that belong to the live card.
    badge_ = new Badge(QString(), name.left(1).toUpper(), Palette::member().in(palette()), head);
    h->addWidget(badge_);
    name_ = new QLabel(name, head);
    name_->setObjectName(QStringLiteral("name"));
    name_->setFont(Look::font(font(), Look::Text::body, QFont::Medium));
    h->addWidget(name_);
    status_ = statusLine(Qt::ElideMiddle, head);
    status_->setObjectName(QStringLiteral("status"));
    status_->setFont(Look::font(font(), Look::Text::callout));
    tint(status_, Palette::secondary());
    h->addWidget(status_, 1);
    elapsed_ = new QLabel(head);
    elapsed_->setObjectName(QStringLiteral("elapsed"));
    QFont mono = Look::font(font(), Look::Text::caption);
    mono.setStyleHint(QFont::Monospace);
    elapsed_->setFont(mono);
    tint(elapsed_, Palette::tertiary());
    h->addWidget(elapsed_);
    spinner_ = new Spinner(12, head);
    spinner_->setObjectName(QStringLiteral("spinner"));
    h->addWidget(spinner_);
    mark_ = new QLabel(head);
    mark_->setObjectName(QStringLiteral("mark"));
    mark_->setFixedSize(16, 16);
    h->addWidget(mark_);
    v->addWidget(head);

    details_ = new QWidget(this);
    details_->setObjectName(QStringLiteral("details"));
    detailLines_ = new QVBoxLayout(details_);
    detailLines_->setContentsMargins(26, 0, 0, 0);
    detailLines_->setSpacing(3);
    disclosure_->reveals(details_);
    v->addWidget(details_);
}

QLabel* InFlightView::MemberRow::nameLabel() const { return name_; }
QLabel* InFlightView::MemberRow::status() const { return status_; }
QWidget* InFlightView::MemberRow::spinner() const { return spinner_; }

// Goes through the button, so that its toggled signal keeps open_ in step; setting the state it
// already has emits nothing.
void InFlightView::MemberRow::setOpen(bool open) { disclosure_->setChecked(open); }

// Brings the row up to date with one member of the card. It runs every second, so text, mark and
// step lines are compared with what is shown before they are replaced.
void InFlightView::MemberRow::display(const LiveBatch::Member& m, const QColor& color)
{
    badge_->set(m.letter, color);
    tint(name_, color);
    status_->showText(m.status);
    const bool working = m.mark == LiveBatch::Member::Mark::working;
    // A time is shown only while the member works. One that is done or failed gets an empty text
    // and a hidden label, even if the card still carries a time.
    const QString elapsed = working ? m.elapsed.value_or(QString()) : QString();
    if (elapsed_->text() != elapsed)
        elapsed_->setText(elapsed);
    elapsed_->setVisible(working && m.elapsed.has_value());
    spinner_->setVisible(working);
    const bool marked = m.mark == LiveBatch::Member::Mark::done || m.mark == LiveBatch::Member::Mark::failed;
    // The pixmap is drawn again only when the mark changes. markShown_ covers the first call, when
    // shownMark_ does not yet stand for anything drawn.
    if (!markShown_ || m.mark != shownMark_) {
        markShown_ = true;
        shownMark_ = m.mark;
        if (m.mark == LiveBatch::Member::Mark::done)
            mark_->setPixmap(Look::symbolPixmap(LiveBatch::doneSymbol, Palette::watch().in(palette()), 16, mark_));
        else if (m.mark == LiveBatch::Member::Mark::failed)
            mark_->setPixmap(
                Look::symbolPixmap(LiveBatch::failedSymbol, Palette::secondary().in(palette()), 16, mark_));
        else
            mark_->clear();
    }
    mark_->setVisible(marked);
    showDetails(m);
}

void InFlightView::MemberRow::showDetails(const LiveBatch::Member& m)
{
    // Only the step lines are rebuilt, and only when the steps or the model changed.
    if (shownSteps_ == m.steps && shownModel_ == m.model)
        return;
    shownSteps_ = m.steps;
    shownModel_ = m.model;
    // Taking an item out of a layout hands it to the caller, and deleting it does not delete its
    // widget, so both are deleted here. Otherwise old step lines would stay on as children of the
    // details widget.
    while (QLayoutItem* item = detailLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont caption = Look::font(font(), Look::Text::caption);
    const QColor secondary = Palette::secondary().in(palette());
    auto add = [&](QLabel* l, const QColor& color) {
        l->setFont(caption);
        tint(l, color);
        detailLines_->addWidget(l);
    };
    if (m.steps.isEmpty()) {
        auto* none = new QLabel(LiveBatch::noSteps, details_);
        none->setObjectName(QStringLiteral("noSteps"));
        add(none, secondary);
    }
    for (const QString& step : m.steps) {
        auto* l = new StepLine(step, details_);
        l->setObjectName(QStringLiteral("step"));
        add(l, secondary);
    }
    // Added after the steps, so the model is the last line of the details.
    if (m.model) {
        auto* model = new QLabel(*m.model, details_);
        model->setObjectName(QStringLiteral("model"));
        add(model, tertiary(palette()));
    }
}

// Reads the lines back from the layout in the order shown. A step comes back whole even where it
// is painted shortened, because StepLine cuts only what it draws and leaves text() alone.
QStringList InFlightView::MemberRow::detailTexts() const
{
    QStringList out;
    for (int i = 0; i < detailLines_->count(); ++i)
        if (auto* l = qobject_cast<QLabel*>(detailLines_->itemAt(i)->widget()))
            out.append(l->text());
    return out;
}

// ---------------------------------------------------------------------------------------------

InFlightView::InFlightView(Input input, const PageContext& context, QWidget* parent)
    : QFrame(parent), input_(std::move(input)), context_(context), timer_(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::card);
    v->setSpacing(Look::Space::small);

    auto* lead = new QWidget(this);
    lead->setObjectName(QStringLiteral("lead"));
    auto* h = new QHBoxLayout(lead);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::medium);
    // No pointer is kept to this badge: the lead's symbol and colour are set once, and render()
    // changes only the status and the spinner.
    h->addWidget(new Badge(LiveBatch::leadSymbol, QString(), Palette::lead().in(palette()), lead));
    auto* title = new QLabel(QStringLiteral("Lead"), lead);
    title->setFont(Look::font(font(), Look::Text::body, QFont::DemiBold));
    h->addWidget(title);
    leadStatus_ = statusLine(Qt::ElideRight, lead);
    leadStatus_->setObjectName(QStringLiteral("leadStatus"));
    tint(leadStatus_, Palette::secondary());
    h->addWidget(leadStatus_, 1);
    leadSpinner_ = new Spinner(14, lead);
    leadSpinner_->setObjectName(QStringLiteral("leadSpinner"));
    h->addWidget(leadSpinner_);
    v->addWidget(lead);

    auto* members = new QWidget(this);
    memberList_ = new QVBoxLayout(members);
    memberList_->setContentsMargins(16, 0, 0, 0);
    memberList_->setSpacing(Look::Space::small);
    v->addWidget(members);

    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &InFlightView::tick);
    timer_->start();
    // Fills the card at once; the first tick comes only after a second.
    render();
}

QLabel* InFlightView::leadStatus() const { return leadStatus_; }
QWidget* InFlightView::leadSpinner() const { return leadSpinner_; }

void InFlightView::update(Input input)
{
    // The window redraws on every change of its state, keystrokes included; when the store
    // handed the same runs again the timeline's next tick is soon enough to re-read them.
    const bool same = input.pulls == input_.pulls && input.report == input_.report && input.team == input_.team;
    // Stored even when the three compared fields are equal, because the colour function cannot be
    // compared; a new one takes effect on the next tick.
    input_ = std::move(input);
    if (!same)
        render();
}

void InFlightView::tick() { render(); }

void InFlightView::buildRows()
{
    // The team changes only when the mission is edited; the rows then start again closed.
    if (builtFor_ == input_.team && rows_.size() == input_.team.size())
        return;
    builtFor_ = input_.team;
    // Deleting a row's widget also removes it from the layout, so only the list of pointers is
    // left to clear.
    for (MemberRow* r : rows_)
        delete r;
    rows_.clear();
    for (const QString& name : input_.team) {
        auto* row = new MemberRow(name, memberList_->parentWidget());
        memberList_->addWidget(row);
        rows_.append(row);
    }
}

// The one place that fills the widgets. The context's clock is used when it is set, otherwise the
// system's.
void InFlightView::render()
{
    LiveBatch::Context c;
    c.now = context_.now ? context_.now() : QDateTime::currentDateTime();
    c.inTokens = Fuel::inTokens();
    card_ = LiveBatch::card(input_.pulls, input_.report, input_.team, c);
    leadStatus_->showText(card_.lead);
    leadSpinner_->setVisible(card_.spinning);
    // Must come before the loop below, which pairs rows and card members by position; rows of an
    // earlier team would show other members' work.
    buildRows();
    // Both lengths bound the loop: with three rows and a card of two members, the third row is
    // left untouched.
    for (qsizetype i = 0; i < rows_.size() && i < card_.members.size(); ++i) {
        const QString& name = card_.members[i].name;
        // Without a colour function every member gets the general member colour.
        const QColor color = input_.color ? input_.color(name) : Palette::member().in(palette());
        rows_[i]->display(card_.members[i], color);
    }
}

void InFlightView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    CardPainting::Card card;
    // Pulled in by a quarter point on each side, so 300 by 80 becomes 299.5 by 79.5. An edge line
    // up to half a point wide, centred on this outline, then stays inside the widget.
    card.shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    card.fill = Palette::card().in(palette());
    card.edge = Palette::edge().in(palette());
    CardPainting::paint(p, card, e->rect());
}

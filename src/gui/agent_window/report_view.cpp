/*
 * Builds the card of one run's report and keeps it in step with that run. The constructor makes
 * the header's empty parts once; after that a new set of fields, an opened or closed card and a
 * changed fuel unit each go through sync(), which fills the header and then the open section.
 * Widgets are kept and changed in place where possible, and the status part is built again only
 * when the key made from its contents differs. What the user does leaves the card as the signals
 * openToggled, replied and rated, or goes to the shared ReportOutlets.
 */
#include "gui/agent_window/report_view.h"
#include "platform/words.h"

#include "base/agent_window/report_card.h"
#include "base/agent_window/report_forwarding.h"
#include "base/agents/agent_store.h"
#include "base/agents/run_events.h"
#include "base/guard/prerequisites.h"
#include "base/look/fuel.h"
#include "base/look/palette.h"
#include "gui/agent_window/sidebar_view.h"
#include "gui/conversation/step_list.h"
#include "gui/look/fuel_bar.h"
#include "gui/look/markdown_view.h"
#include "gui/shell/card_painting.h"
#include "gui/shell/disclosure.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/flow_layout.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/look.h"
#include "gui/shell/popover.h"
#include "gui/shell/status_dot.h"
#include "gui/shell/symbols.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Look::Text;
using Look::tint;

QColor secondaryOf(const QWidget* w) { return Look::secondary(w->palette()); }

// Plain text is set explicitly because a QLabel otherwise guesses the format, and a caption or
// member name that holds something like <b> would be drawn as markup.
QLabel* label(const QString& text, QWidget* parent, Text style, std::optional<QFont::Weight> weight = std::nullopt)
{
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(Look::font(l->font(), style, weight));
    return l;
}

// Headers are synced on every refresh, and once a second for a working run, mostly with the text
// already shown. Skipping those calls saves a new layout and keeps a selection in the label.
void setTextIfChanged(QLabel* l, const QString& text)
{
    if (l->text() != text)
        l->setText(text);
}

void setToolTipIfChanged(QWidget* w, const QString& text)
{
    if (w->toolTip() != text)
        w->setToolTip(text);
}

using Look::symbolPixmap;

// Takes a part out of the card at once but deletes it only when control is back in the event
// loop: a menu of it may be open (its nested loop would return into a deleted widget).
void retire(QWidget* w)
{
    // Null is accepted because syncOpenSection() also calls this before the first status part
    // exists.
    if (!w)
        return;
    w->hide();
    // Losing its parent also drops the widget from that parent's layout, so a replacement can be
    // added at once. From here on only deleteLater() frees it.
    w->setParent(nullptr);
    w->deleteLater();
}

// The kind's chip: a rounded fill behind the caption, painted by the label. As a style sheet it
// gave every card a style of its own to make and polish as the card was made.
class KindChip : public QLabel {
public:
    explicit KindChip(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // The margins belong to the label's size hint, so the fill painted over the whole
        // rectangle reaches 6 pixels past the words on either side.
        setContentsMargins(6, 1, 6, 1);
    }
    void setFill(const QColor& fill)
    {
        if (fill == fill_)
            return;
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        {
            // This painter lives in a block of its own because it must be finished before
            // QLabel::paintEvent() opens another on the same widget. The fill goes first so that
            // the caption lands on top of it.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill_);
            // Whole-number division: a font height of 15 gives 7 + 1 = 8, about half of the 17
            // pixels the chip takes with its margins, so its ends come out round.
            const qreal radius = fontMetrics().height() / 2 + 1;
            p.drawRoundedRect(QRectF(rect()), radius, radius);
        }
        QLabel::paintEvent(e);
    }

private:
    QColor fill_;
};

} // namespace

// Makes the header's widgets without their contents; the sync() at the end fills them. The open
// section, the popover and the timer are left until they are first needed.
ReportView::ReportView(Fields fields, const PageContext& context, QWidget* parent)
    : QWidget(parent), fields_(std::move(fields)), context_(context)
{
    setObjectName(QStringLiteral("reportCard"));
    reveal_ = SidebarView::standardServices().reveal;

    column_ = new QVBoxLayout(this);
    // 10 on every side, and 4 more beside the author's stripe.
    column_->setContentsMargins(14, 10, 10, 10);
    column_->setSpacing(Look::Space::none);

    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("reportHeader"));
    header_->setCursor(Qt::PointingHandCursor);
    // The labels inside ignore mouse events, which then travel up to the header, so one filter
    // here catches a click anywhere on it. The "to you" button keeps its own clicks and does not
    // open the card.
    header_->installEventFilter(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(Look::Margin::none);
    row->setSpacing(Look::Space::small);
    chevron_ = new QLabel(header_);
    chevron_->setFixedSize(14, 20);
    chevron_->setAlignment(Qt::AlignCenter);
    row->addWidget(chevron_, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(Look::Space::small);
    row->addLayout(lines, 1);

    auto* top = new QHBoxLayout;
    top->setSpacing(Look::Space::medium);
    title_ = new FittedLabel(header_);
    title_->setObjectName(QStringLiteral("reportTitle"));
    top->addWidget(title_, 1, Qt::AlignTop);
    chip_ = new KindChip(header_);
    chip_->setFont(Look::font(chip_->font(), Text::caption, QFont::DemiBold));
    chip_->setObjectName(QStringLiteral("reportKind"));
    top->addWidget(chip_, 0, Qt::AlignTop);
    lines->addLayout(top);

    auto* sender = new QHBoxLayout;
    sender->setSpacing(Look::Space::medium);
    // A slot of fixed size holds the place of the author's tile, so syncHeader() can throw one
    // tile away and add another without the row moving.
    tileSlot_ = new QWidget(header_);
    tileSlot_->setFixedSize(28, 28);
    auto* slot = new QVBoxLayout(tileSlot_);
    slot->setContentsMargins(Look::Margin::none);
    sender->addWidget(tileSlot_, 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(1);
    auto* authorRow = new QHBoxLayout;
    authorRow->setSpacing(Look::Space::small);
    author_ = label(QString(), header_, Text::callout, QFont::DemiBold);
    author_->setObjectName(QStringLiteral("reportAuthor"));
    authorRow->addWidget(author_);
    mission_ = new FittedLabel(header_);
    mission_->setFont(Look::font(mission_->font(), Text::caption));
    mission_->setObjectName(QStringLiteral("reportMission"));
    authorRow->addWidget(mission_, 1);
    who->addLayout(authorRow);
    toYou_ = new QToolButton(header_);
    toYou_->setObjectName(QStringLiteral("toYou"));
    toYou_->setAutoRaise(true);
    toYou_->setText(QStringLiteral("to you"));
    toYou_->setFont(Look::font(toYou_->font(), Text::caption));
    toYou_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The chevron follows the words.
    toYou_->setLayoutDirection(Qt::RightToLeft);
    toYou_->setIconSize(QSize(8, 8));
    // Otherwise the button would inherit the header's pointing hand, which stands for opening the
    // card.
    toYou_->setCursor(Qt::ArrowCursor);
    connect(toYou_, &QToolButton::clicked, this, &ReportView::toggleDetails);
    who->addWidget(toYou_, 0, Qt::AlignLeft);
    sender->addLayout(who);
    sender->addStretch(1);
    // The stretch may shrink to nothing in a narrow card; this keeps the time at least 8 pixels
    // away from the author.
    sender->addSpacing(8);
    time_ = label(QString(), header_, Text::caption);
    time_->setObjectName(QStringLiteral("reportTime"));
    sender->addWidget(time_, 0, Qt::AlignTop);
    lines->addLayout(sender);

    snippet_ = new FittedLabel(header_);
    snippet_->setObjectName(QStringLiteral("reportSnippet"));
    snippet_->setFont(Look::font(snippet_->font(), Text::callout));
    lines->addWidget(snippet_);
    column_->addWidget(header_);

    // A change of the fuel unit changes the texts, not only the bar.
    auto& defaults = platform::Desktop::current().standardDefaults();
    // sync() is enough here because statusSignature() includes the unit: an open card gets a new
    // key and its status part is built again with the other texts. With the card as context, the
    // connection ends when the card is destroyed.
    connect(&defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == Fuel::unitKey)
            sync();
    });

    sync();
}

// Takes a whole new set of fields, for the same run or another one. The name hides
// QWidget::update(), so a repaint of the card has to be asked for as QWidget::update(), the way
// syncHeader() does.
void ReportView::update(Fields fields)
{
    // Compared before the move below overwrites the old run. The directory tells runs apart here.
    const bool otherRun = fields.run.dir != fields_.run.dir;
    fields_ = std::move(fields);
    if (otherRun && openSection_) {
        // Another report in this place: its open section is built afresh.
        retire(openSection_);
        // These all pointed into the retired section. syncOpenSection() takes a null openSection_
        // as the sign to build everything again.
        openSection_ = nullptr;
        status_ = nullptr;
        steps_ = nullptr;
        log_ = nullptr;
        statusKey_.clear();
    }
    sync();
}

// The card flips its own copy first and then tells its owner. Since update() replaces all the
// fields, the owner has to carry the new state into the next call, or the card falls back to the
// old one.
void ReportView::toggleOpen()
{
    const bool open = !fields_.open;
    fields_.open = open;
    sync();
    // Opening writes nothing: the window marks what it shows seen while it is the key window.
    emit openToggled(open);
}

void ReportView::toggleDetails()
{
    // details_ holds whether the popover is meant to be open, and each click on "to you" turns it
    // over.
    details_ = !details_;
    if (details_) {
        if (!popover_) {
            // Made the first time it opens: most cards never show their details.
            popover_ = new Popover(this);
            popover_->setObjectName(QStringLiteral("reportDetails"));
            // The popover can also close without this button. If the flag stayed set then, the
            // next click would only clear it and open nothing.
            connect(popover_, &Popover::closed, this, [this] { details_ = false; });
        }
        // The rows are built on every opening, so they show the run as it is now and not as it was
        // when the popover was made.
        popover_->setContent(buildDetails());
        popover_->showUnder(toYou_);
    } else if (popover_) {
        popover_->dismiss();
    }
}

// Safe to call as often as needed: each step compares with what is already shown. Every change of
// fields_ has to end here, since this is also where the timer is started or stopped to match the
// run's status.
void ReportView::sync()
{
    syncHeader();
    syncOpenSection();
    // A working run's elapsed time moves once a second; nothing else here needs a clock.
    if (ReportCard::status(fields_.run.status) == ReportCard::Status::working) {
        if (!tick_) {
            tick_ = new QTimer(this);
            tick_->setInterval(1000);
            connect(tick_, &QTimer::timeout, this, [this] {
                // A hidden card skips the work and catches up at the first tick after it is shown
                // again. Only the header is synced, because it also moves the progress line of an
                // open card.
                if (isVisible())
                    syncHeader();
            });
        }
        // Starting a running timer begins its second anew. Nothing is lost by that, as the header
        // was synced a moment ago.
        tick_->start();
    } else if (tick_) {
        tick_->stop();
    }
    // An open popover gets new contents only when its rows differ from those it was built from, so
    // an ordinary refresh does not replace widgets the user is pointing at.
    if (details_ && popover_ && popover_->isVisible() && detailRows() != detailRows_)
        popover_->setContent(buildDetails());
}

std::optional<ReportCard::StatusLine> ReportView::currentStatus(const QDateTime& now)
{
    const Run& run = fields_.run;
    const bool working = ReportCard::status(run.status) == ReportCard::Status::working;
    // Only a working run's line names a step; its follower reads just what the stream gained.
    return ReportCard::statusLine(run, now, working ? RunEvents::stepsOf(run) : QStringList());
}

QString ReportView::reportText() const { return fields_.run.result().value_or(QString()); }

QColor ReportView::authorColor() const
{
    return fields_.authorColor ? *fields_.authorColor : Palette::color(fields_.author).in(palette());
}

// Callers pass a member's colorKey, not the name shown. Without a function from the owner, all
// members share the palette's member colour, resolved for the current scheme.
QColor ReportView::memberColor(const QString& name) const
{
    return fields_.memberColor ? fields_.memberColor(name) : Palette::member().in(palette());
}

// Also runs on each tick of a working run and when the palette changes, so each costly step is
// guarded by a comparison with what was last drawn.
void ReportView::syncHeader()
{
    const Run& run = fields_.run;
    const QStringList lines = ReportCard::lines(run.result());
    const QString kind = ReportCard::label(run);
    const bool open = fields_.open;

    const QColor secondary = secondaryOf(this);
    // Pixmaps and tints change only with the open state and the scheme.
    const QString look = QString::number(open) + secondary.name(QColor::HexArgb);
    // With a secondary colour of #99000000 the key is "1#99000000" while open and "0#99000000"
    // once closed, so a toggle renews the pixmaps and tints. A tick changes neither half and skips
    // them.
    const bool restyle = look != look_;
    look_ = look;
    if (restyle)
        chevron_->setPixmap(
            symbolPixmap(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), secondary, 11, this));

    FittedLabel* title = title_;
    const QFont titleFont = Look::font(font(), open ? Text::title3 : Text::headline, QFont::DemiBold);
    if (title->font() != titleFont)
        title->setFont(titleFont);
    title->showText(ReportCard::title(ReportCard::subject(lines), kind), open ? 3 : 1);

    setTextIfChanged(chip_, kind);
    // A tenth of the text colour darkens a light card and lightens a dark one, so no separate
    // colour per scheme is needed.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.1);
    static_cast<KindChip*>(chip_)->setFill(fill);

    const QString symbol = ReportCard::authorSymbol(fields_.author);
    const QColor color = authorColor();
    // The tile is made anew when its symbol or colour differs, and on the first pass, when there
    // is none. Deleting the old one also takes it out of the slot's layout.
    if (!tile_ || tile_->symbol() != symbol || tileColor_ != color) {
        delete tile_;
        tile_ = new IconTile(symbol, color, 28, tileSlot_);
        tileSlot_->layout()->addWidget(tile_);
        // The card draws the author's stripe in this colour; its parts redraw themselves as
        // they change, so a refresh that changed nothing drawn repaints nothing.
        if (tileColor_ != color)
            QWidget::update();
        // Stored last, because both comparisons above still need the previous colour.
        tileColor_ = color;
    }

    setTextIfChanged(author_, ReportCard::authorShown(fields_.author));
    mission_->showText(fields_.mission, 1);
    mission_->setVisible(!fields_.mission.isEmpty());
    if (restyle) {
        tint(mission_, Palette::secondary());
        tint(toYou_, Palette::secondary());
        tint(time_, Palette::secondary());
        tint(snippet_, Palette::secondary());
        toYou_->setIcon(QIcon(symbolPixmap(QStringLiteral("chevron.down"), secondary, 8, this)));
    }

    // The page may supply its own clock; without one the system's is used. One moment serves both
    // the time text and the status line, so the two cannot disagree.
    const QDateTime now = context_.now ? context_.now() : QDateTime::currentDateTime();
    if (const auto date = run.date()) {
        setTextIfChanged(time_, ReportCard::timeText(*date, now));
        setToolTipIfChanged(time_, ReportCard::fullDateText(*date));
        time_->show();
    } else {
        time_->hide();
    }

    // A run without a report says what it is doing or why it failed where the snippet goes.
    const std::optional<ReportCard::StatusLine> status = currentStatus(now);
    // A status line takes precedence over the report's snippet. With neither, the value is empty
    // and the label is hidden below.
    const std::optional<QString> snippet = status ? std::optional<QString>(status->text) : ReportCard::snippet(lines);
    const bool failed = status && status->failed;
    // The restyle above gave the snippet the secondary colour, so a failed run's red has to be put
    // back even when the failure itself is not new.
    if (restyle || failed != snippetFailed_)
        tint(snippet_, failed ? Palette::red() : Palette::secondary());
    snippetFailed_ = failed;
    snippet_->showText(snippet.value_or(QString()), 1);
    // An open card shows its status or its whole text in the section below, so this line would
    // only say it twice.
    snippet_->setVisible(!open && snippet.has_value());
    if (progress_ && status && !status->failed)
        setTextIfChanged(progress_, status->text);
}

// Closing only hides the section. What the user unfolded in it is still there on reopening, as
// long as the run and the status key have stayed the same.
void ReportView::syncOpenSection()
{
    if (!fields_.open) {
        if (openSection_)
            openSection_->hide();
        return;
    }
    if (!openSection_) {
        openSection_ = new QWidget(this);
        openSection_->setObjectName(QStringLiteral("reportOpen"));
        openColumn_ = new QVBoxLayout(openSection_);
        openColumn_->setContentsMargins(20, 6, 0, 0);
        openColumn_->setSpacing(Look::Space::medium);
        steps_ = new StepList(fields_.run, openSection_);
        openColumn_->addWidget(steps_);
        log_ = new RunLog(fields_.run, openSection_);
        openColumn_->addWidget(log_);
        column_->addWidget(openSection_);
    } else {
        // Reached on each refresh of an open card and on reopening, so steps and log catch up here
        // with whatever happened while the card was closed.
        steps_->setRun(fields_.run);
        log_->setRun(fields_.run);
    }
    openSection_->show();

    const QString key = statusSignature();
    if (!status_ || key != statusKey_) {
        // The old part leaves through retire() because the refresh may have been started from one
        // of its own buttons or its menu. The new one is appended, which puts it back in its place
        // after the steps and the log.
        retire(status_);
        status_ = buildStatusPart();
        statusKey_ = key;
        if (status_)
            openColumn_->addWidget(status_);
    }
    // Has to follow the rebuild: new footer buttons come without icons, and the read-aloud button
    // without words, and they get them here.
    syncFooterState();
}

// Whatever buildStatusPart() newly comes to show has to join this key, or an open card will keep
// the old state. The running status text is left out on purpose: it moves every second and would
// rebuild the part each time, so syncHeader() writes it into the existing label.
QString ReportView::statusSignature() const
{
    // Everything the status part shows except the verdict and the Telegram switch, which are
    // updated in place so a rating never collapses what the user opened.
    const Run& run = fields_.run;
    // The character \x01 stands for a missing value. A run whose result is present but empty thus
    // gets another key than a run with no result, and the two are indeed drawn differently.
    QStringList key{run.status,
                    run.kind.value_or(QStringLiteral("\x01")),
                    run.result().value_or(QStringLiteral("\x01")),
                    Setup::runError(run).value_or(QString()),
                    run.satellite().value_or(QStringLiteral("\x01")),
                    QString::number(ReportCard::isHeartbeat(run)),
                    QString::number(fields_.canReply),
                    QString::number(Fuel::inTokens()),
                    ReportCard::runFuelText(run, true),
                    ReportCard::runFuelText(run, false),
                    QString::number(run.cost().has_value())};
    const ReportOutlets& out = ReportOutlets::shared();
    key << QString::number(out.paste.ready()) << QString::number(out.telegram.ready())
        << QString::number(out.speech.ready());
    // Members are added in their order and with their resolved colours, so a reordering or a new
    // colour rebuilds the batch as well.
    for (const Run& m : fields_.members) {
        const ReportCard::Member e = ReportCard::member(m, Fuel::inTokens());
        key << m.dir << e.name << e.colorKey << e.fuel.value_or(QString()) << e.report.value_or(QStringLiteral("\x01"))
            << e.status << ReportCard::runFuelText(m, true) << memberColor(e.colorKey).name(QColor::HexArgb);
    }
    // The separator keeps neighbouring values apart: "ab" next to "c" would otherwise give the
    // same key as "a" next to "bc".
    return key.join(QChar(0x1f));
}

// Gives a progress row for a working run, a failure line with its error for a failed one, and the
// report with its batch, replies and footer for one that is done. The caller puts the result into
// the open column.
QWidget* ReportView::buildStatusPart()
{
    const Run& run = fields_.run;
    auto* part = new QWidget(openSection_);
    part->setObjectName(QStringLiteral("reportStatus"));
    auto* v = new QVBoxLayout(part);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::medium);
    // The buttons and menu of the previous part go away with it. Those not made again this time
    // must be null, as syncFooterState() and fillForwardMenu() go by that.
    useful_ = nullptr;
    notUseful_ = nullptr;
    speak_ = nullptr;
    forwardMenu_ = nullptr;

    switch (ReportCard::status(run.status)) {
    case ReportCard::Status::working: {
        auto* row = new QHBoxLayout;
        row->setSpacing(Look::Space::small);
        auto* spin = new QProgressBar(part);
        // With minimum and maximum both 0, the bar shows that something is going on and no share
        // of it done.
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        spin->setFixedSize(40, 8);
        row->addWidget(spin);
        const auto line = currentStatus(context_.now ? context_.now() : QDateTime::currentDateTime());
        auto* l = label(line ? line->text : ReportCard::workingLabel(run.kind), part, Text::callout);
        l->setObjectName(QStringLiteral("reportProgress"));
        progress_ = l;
        tint(l, Palette::secondary());
        row->addWidget(l);
        row->addStretch(1);
        v->addLayout(row);
        return part;
    }
    case ReportCard::Status::failed: {
        const QColor red = Palette::red().in(palette());
        auto* row = new QHBoxLayout;
        row->setSpacing(Look::Space::small);
        auto* icon = new QLabel(part);
        icon->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle"), red, 14, this));
        row->addWidget(icon);
        auto* l = label(ReportCard::failedLabel, part, Text::callout);
        l->setObjectName(QStringLiteral("reportFailed"));
        tint(l, Palette::red());
        row->addWidget(l);
        row->addStretch(1);
        v->addLayout(row);
        // Without a known error the failure line stands alone. The text is selectable so that it
        // can be copied.
        if (const auto error = Setup::runError(run)) {
            auto* e = new QLabel(platform::Words::shown(*error), part);
            e->setObjectName(QStringLiteral("reportError"));
            e->setTextFormat(Qt::PlainText);
            e->setWordWrap(true);
            e->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setPointSizeF(Look::font(font(), Text::caption).pointSizeF());
            e->setFont(mono);
            v->addWidget(e);
        }
        return part;
    }
    case ReportCard::Status::done:
        break;
    }

    const std::optional<QString> text = run.result();
    // A finished run without a result leaves the part empty, footer included. An empty result is
    // still a result and goes on to get a body and a footer.
    if (!text)
        return part;
    const ReportCard::Parts parts = ReportCard::parts(run, !fields_.members.isEmpty(), fields_.canReply);
    if (parts.batch)
        v->addWidget(buildBatch());
    // The title in the header already shows the subject, so the body is asked for without it.
    auto* body = new MarkdownView(ReportCard::bodyWithoutSubject(*text, ReportCard::lines(text)), part);
    body->setObjectName(QStringLiteral("reportBody"));
    v->addWidget(body);
    if (parts.replies)
        v->addWidget(buildReplies());
    v->addWidget(buildFooter());
    return part;
}

// Puts the fuel bar above a foldable list with one foldable entry per member. The widget is made
// without a parent; the status part's layout adopts it when it is added there.
QWidget* ReportView::buildBatch()
{
    auto* batch = new QWidget;
    batch->setObjectName(QStringLiteral("reportBatch"));
    auto* v = new QVBoxLayout(batch);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::small);

    QList<FuelBar::Part> bar;
    for (const ReportCard::Share& s : ReportCard::shares(fields_.run, fields_.members)) {
        const QColor c = s.lead ? Palette::lead().in(palette()) : memberColor(s.colorKey);
        // The lead keeps its palette tone. A member's colour is already resolved for the current
        // scheme, so both sides of its tone are the same.
        bar.append({s.id, s.fuel, s.lead ? Palette::lead() : Palette::Tone{c, c}});
    }
    auto* fuel = new FuelBar(bar, true, nullptr, batch);
    fuel->setObjectName(QStringLiteral("batchFuel"));
    fuel->setMaximumWidth(380);
    v->addWidget(fuel);

    auto* entries = new QWidget;
    auto* ev = new QVBoxLayout(entries);
    ev->setContentsMargins(20, 0, 0, 0);
    ev->setSpacing(Look::Space::tight);
    const bool inTokens = Fuel::inTokens();
    for (const Run& m : fields_.members) {
        const ReportCard::Member e = ReportCard::member(m, inTokens);
        const QColor color = memberColor(e.colorKey);
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        h->setSpacing(Look::Space::small);
        h->addWidget(new StatusDot(8, Palette::Tone{color, color}, row));
        auto* name = label(e.name, row, Text::callout, QFont::Medium);
        name->setObjectName(QStringLiteral("memberName"));
        tint(name, color);
        h->addWidget(name);
        if (e.fuel) {
            auto* f = label(*e.fuel, row, Text::caption);
            f->setObjectName(QStringLiteral("memberFuel"));
            tint(f, Palette::tertiary());
            h->addWidget(f);
        }
        h->addStretch(1);
        QWidget* content = nullptr;
        // A member with a report unfolds to that report; any other unfolds to its status text, so
        // no entry opens onto nothing.
        if (e.report) {
            auto* md = new MarkdownView(*e.report);
            md->setObjectName(QStringLiteral("memberReport"));
            content = new QWidget;
            auto* cv = new QVBoxLayout(content);
            cv->setContentsMargins(8, 0, 0, 0);
            cv->addWidget(md);
            md->setParent(content);
        } else {
            auto* s = label(e.status, nullptr, Text::callout);
            s->setObjectName(QStringLiteral("memberStatus"));
            tint(s, Palette::secondary());
            content = s;
        }
        ev->addWidget(Disclosure::section(QStringLiteral("memberToggle"), row, content, entries));
    }

    auto* title = label(ReportCard::batchTitle(fields_.members), nullptr, Text::callout);
    title->setObjectName(QStringLiteral("batchTitle"));
    title->setWordWrap(true);
    tint(title, Palette::secondary());
    v->addWidget(Disclosure::section(QStringLiteral("batchToggle"), title, entries, batch));
    return batch;
}

QWidget* ReportView::buildReplies()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("reportReplies"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(Look::Space::medium);
    auto* quick = new FlowLayout(6, 6);
    for (const QString& text : ReportCard::quickReplies) {
        auto* b = new QPushButton(text, box);
        b->setObjectName(QStringLiteral("quickReply"));
        b->setFont(Look::font(b->font(), Text::caption));
        connect(b, &QPushButton::clicked, this, [this, text] { emit replied(text); });
        quick->addWidget(b);
    }
    v->addLayout(quick);

    auto* row = new QHBoxLayout;
    row->setSpacing(Look::Space::medium);
    auto* reply = new QToolButton(box);
    reply->setObjectName(QStringLiteral("reply"));
    reply->setText(QStringLiteral("Reply"));
    reply->setIcon(Symbols::icon(QStringLiteral("arrowshape.turn.up.left")));
    reply->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Sent without text, where the quick replies above send their caption; this is how the
    // receiver tells the two apart.
    connect(reply, &QToolButton::clicked, this, [this] { emit replied(QString()); });
    row->addWidget(reply);
    auto* forward = new QToolButton(box);
    forward->setObjectName(QStringLiteral("forward"));
    forward->setText(QStringLiteral("Forward"));
    forward->setIcon(Symbols::icon(QStringLiteral("arrowshape.turn.up.right")));
    forward->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    forward->setPopupMode(QToolButton::InstantPopup);
    forwardMenu_ = new QMenu(forward);
    forwardMenu_->setObjectName(QStringLiteral("forwardMenu"));
    // The Telegram switch is read when the menu opens, not when the card was built.
    connect(forwardMenu_, &QMenu::aboutToShow, this, &ReportView::fillForwardMenu);
    forward->setMenu(forwardMenu_);
    // Filled once now as well, so the menu is not empty before it is first opened.
    fillForwardMenu();
    row->addWidget(forward);
    row->addStretch(1);
    v->addLayout(row);
    return box;
}

// Lists only the outlets that are ready at this moment. Because it runs again at each opening, the
// Telegram switch need not be part of the status key.
void ReportView::fillForwardMenu()
{
    if (!forwardMenu_)
        return;
    // Clearing also deletes the menu's own actions together with their connections, so repeated
    // openings do not pile up entries.
    forwardMenu_->clear();
    const ReportOutlets& out = ReportOutlets::shared();
    if (out.paste.ready()) {
        QAction* a = forwardMenu_->addAction(out.paste.label ? out.paste.label() : QStringLiteral("Paste into Claude"));
        connect(a, &QAction::triggered, this, [this] {
            // The outlet is looked up and checked again on the click, since it may have stopped
            // being ready while the menu was open. The text is read then too, so the report sent
            // is the one the card holds at that time.
            const ReportOutlets& o = ReportOutlets::shared();
            if (o.paste.ready())
                o.paste.pasteIntoClaude(reportText());
        });
    }
    if (out.telegram.ready()) {
        QAction* a = forwardMenu_->addAction(QStringLiteral("Send to my phone (Telegram)"));
        // A Telegram outlet that is ready but switched off keeps its entry, greyed out; one that
        // is not ready has no entry at all.
        a->setEnabled(out.telegram.enabled());
        connect(a, &QAction::triggered, this, [this] {
            const ReportOutlets& o = ReportOutlets::shared();
            if (!o.telegram.ready() || !o.telegram.enabled())
                return;
            const QString text = reportText();
            o.telegram.share(
                ReportCard::telegramMessage(ReportCard::subject(ReportCard::lines(fields_.run.result())), text));
        });
    }
    // Copying needs no outlet, so the menu always has at least this entry.
    QAction* copy = forwardMenu_->addAction(QStringLiteral("Copy"));
    connect(copy, &QAction::triggered, this, [this] {
        QClipboard* clip = QGuiApplication::clipboard();
        clip->clear();
        clip->setText(reportText());
    });
}

QWidget* ReportView::buildFooter()
{
    const Run& run = fields_.run;
    const ReportCard::Parts parts = ReportCard::parts(run, !fields_.members.isEmpty(), fields_.canReply);
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("reportFooter"));
    auto* h = new FlowLayout(12, 4);
    footer->setLayout(h);
    auto flat = [footer](const QString& name, const QString& text) {
        auto* b = new QToolButton(footer);
        b->setObjectName(name);
        b->setAutoRaise(true);
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        return b;
    };
    if (ReportOutlets::shared().speech.ready()) {
        // Made without words: syncFooterState() sets "Read aloud" or "Stop" along with the icon.
        speak_ = flat(QStringLiteral("speak"), QString());
        connect(speak_, &QToolButton::clicked, this, [this] {
            const ReportOutlets::Speech& s = ReportOutlets::shared().speech;
            if (!s.ready())
                return;
            // The button stops only this card's own run. While another run is being read, a click
            // asks for this one instead.
            if (s.speaking() == fields_.run.id)
                s.stop();
            else
                s.speak(fields_.run.id, reportText());
            syncFooterState();
        });
        // The footer is built again with each new status key, but the card needs to watch only
        // once. Without the flag every rebuild would register a further callback.
        if (const ReportOutlets::Speech& s = ReportOutlets::shared().speech; s.watch && !watchingSpeech_) {
            watchingSpeech_ = true;
            s.watch(this, [this] { syncFooterState(); });
        }
        h->addWidget(speak_);
    }
    if (parts.rating) {
        useful_ = flat(QStringLiteral("useful"), QStringLiteral("Useful"));
        // A click only reports the verdict. The icon follows at the next sync, when
        // syncFooterState() reads the rating from the run.
        connect(useful_, &QToolButton::clicked, this, [this] { emit rated(ReportCard::useful); });
        h->addWidget(useful_);
        notUseful_ = flat(QStringLiteral("not"), QStringLiteral("Not"));
        connect(notUseful_, &QToolButton::clicked, this, [this] { emit rated(ReportCard::notUseful); });
        h->addWidget(notUseful_);
    }
    if (parts.fuel) {
        auto* f = label(ReportCard::runFuelText(run, Fuel::inTokens()), footer, Text::caption);
        f->setObjectName(QStringLiteral("runFuel"));
        f->setToolTip(ReportCard::fuelHelp);
        tint(f, Palette::tertiary());
        h->addWidget(f);
    }
    return footer;
}

// Updates the footer in place, so neither a rating nor the start of reading folds up what the user
// opened. Buttons this footer does not have are null and are skipped.
void ReportView::syncFooterState()
{
    const std::optional<QString> rating = fields_.run.rating();
    if (useful_) {
        const QString s = ReportCard::ratingSymbol(ReportCard::useful, rating);
        // An icon cannot be asked which symbol it was made from, so the name is kept as a property
        // of the button. A new button has none, which differs from the symbol and so sets its
        // first icon.
        if (useful_->property("symbol").toString() != s) {
            useful_->setIcon(Symbols::icon(s));
            useful_->setProperty("symbol", s);
        }
    }
    if (notUseful_) {
        const QString s = ReportCard::ratingSymbol(ReportCard::notUseful, rating);
        if (notUseful_->property("symbol").toString() != s) {
            notUseful_->setIcon(Symbols::icon(s));
            notUseful_->setProperty("symbol", s);
        }
    }
    if (speak_) {
        const ReportOutlets::Speech& s = ReportOutlets::shared().speech;
        // ready() comes first, so speaking() is not called on an outlet that is not there.
        const bool reading = s.ready() && s.speaking() == fields_.run.id;
        const QString symbol = reading ? QStringLiteral("stop.fill") : QStringLiteral("speaker.wave.2");
        if (speak_->property("symbol").toString() != symbol) {
            speak_->setIcon(Symbols::icon(symbol));
            speak_->setText(reading ? QStringLiteral("Stop") : QStringLiteral("Read aloud"));
            speak_->setProperty("symbol", symbol);
        }
    }
}

// Kept apart from the building so that sync() can compare rows without making a widget.
QList<ReportCard::DetailRow> ReportView::detailRows() const
{
    return ReportCard::details(fields_.run, fields_.members, fields_.author, fields_.mission, Fuel::inTokens());
}

QWidget* ReportView::buildDetails()
{
    // Remembers the rows the popover now shows; sync() holds later ones against them.
    detailRows_ = detailRows();
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("detailsGrid"));
    box->setMinimumWidth(320);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(Look::Margin::sheet);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    FittedLabel* subject = nullptr;
    // No row has the number -1, so without a subject the alignment test further down never
    // matches.
    int subjectRow = -1;
    int row = 0;
    for (const ReportCard::DetailRow& d : std::as_const(detailRows_)) {
        auto* name = label(d.name, box, Text::callout);
        tint(name, Palette::secondary());
        grid->addWidget(name, row, 0, Qt::AlignLeft | Qt::AlignTop);
        QWidget* value = nullptr;
        if (d.name == QLatin1String("run")) {
            auto* link = new QPushButton(d.value, box);
            link->setObjectName(QStringLiteral("detailsRun"));
            link->setFlat(true);
            link->setCursor(Qt::PointingHandCursor);
            link->setFont(Look::font(link->font(), Text::callout));
            link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
                                    .arg(palette().color(QPalette::Link).name()));
            link->setToolTip(d.tooltip);
            // The row's tooltip carries the directory to reveal. It is copied into the handler
            // because detailRows_ is replaced the next time the details are built.
            connect(link, &QPushButton::clicked, this, [this, dir = d.tooltip] {
                if (reveal_)
                    reveal_(dir);
            });
            value = link;
        } else {
            auto* cell = new QWidget(box);
            auto* h = new QHBoxLayout(cell);
            h->setContentsMargins(Look::Margin::none);
            h->setSpacing(Look::Space::none);
            QLabel* v = nullptr;
            if (d.name == QLatin1String("subject")) {
                // At most two lines, wrapped at the column's width with the last cut with an
                // ellipsis; its height is set for the lines it takes once the grid's width is
                // known, and it never widens the grid.
                auto* f = new FittedLabel(cell);
                f->setFont(Look::font(f->font(), Text::callout));
                f->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                f->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                f->showText(d.value, 2);
                subject = f;
                subjectRow = row;
                v = f;
            } else {
                v = label(d.value, cell, Text::callout);
            }
            v->setObjectName(QStringLiteral("details_") + d.name);
            v->setToolTip(d.tooltip);
            h->addWidget(v, 1);
            if (!d.note.isEmpty()) {
                auto* n = label(d.note, cell, Text::callout);
                tint(n, Palette::secondary());
                // The note goes right behind the value. The stretch moves from the value to the
                // end of the row, or the note would be pushed to the right edge.
                h->insertWidget(1, n);
                h->setStretch(0, 0);
                h->addStretch(1);
            }
            value = cell;
        }
        // Without a horizontal alignment the subject's cell fills the whole column, the width its
        // lines are wrapped to. The other cells keep their own size at the left.
        if (row == subjectRow)
            grid->addWidget(value, row, 1, Qt::AlignTop);
        else
            grid->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignTop);
        ++row;
    }
    if (subject) {
        // The column's width is known only after a layout pass, so the box is given its size, at
        // least 320 wide, and the grid is activated before being measured.
        box->resize(box->sizeHint().expandedTo(box->minimumSize()));
        grid->activate();
        const int width = std::max(1, grid->cellRect(subjectRow, 1).width());
        const qsizetype lines
            = std::max<qsizetype>(1, FittedLabel::wrapped(subject->full(), subject->font(), width, 2).size());
        // With a line spacing of 17, a subject that wraps to two lines gets a height of 34 and a
        // shorter one 17. An empty subject still counts as one line.
        subject->setFixedHeight(int(lines) * subject->fontMetrics().lineSpacing());
    }
    return box;
}

bool ReportView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header_ && event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        // The card toggles on release, and only inside the header, so dragging off it before
        // letting go leaves the card as it was.
        if (e->button() == Qt::LeftButton && header_->rect().contains(e->position().toPoint())) {
            toggleOpen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReportView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The tile is first made by syncHeader(), after all the header's parts exist. Testing for it
    // keeps a palette change during construction from reaching parts not made yet.
    if (event->type() == QEvent::PaletteChange && tile_)
        syncHeader();
}

// Colours are resolved from the palette on each paint, so nothing drawn here has to be renewed
// when the scheme changes. The stripe uses the same authorColor() as the tile.
void ReportView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    CardPainting::Card card;
    card.shape = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    card.fill = Palette::card().in(palette());
    card.edge = Palette::edge().in(palette());
    // The author's stripe along the leading edge, inside the card's rounded corners.
    card.stripeWidth = 4;
    card.stripe = authorColor();
    CardPainting::paint(p, card, e->rect());
}

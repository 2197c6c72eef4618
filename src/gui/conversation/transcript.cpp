/*
 * Turns a conversation into widgets and keeps them in step as it is published again.
 * Transcript::setChat matches runs to existing TurnViews by id, creates or deletes the difference,
 * puts the layout in order and scrolls when the list of statuses differs from the last one. A
 * TurnView reads its run into shown_, compares that with the previous reading and refreshes the
 * question half, the status half or neither. Scrolling goes through follow(), which holds stick_
 * for two turns of the event loop so that growth of the scroll range during layout still ends at
 * the bottom.
 */
#include "gui/conversation/transcript.h"
#include "platform/words.h"

#include "base/look/palette.h"
#include "base/speech/voice.h"
#include "gui/conversation/speak_button.h"
#include "gui/conversation/step_list.h"
#include "gui/look/markdown_view.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "platform/desktop.h"
#include "platform/opener.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The agent's symbol beside each answer, inside its 20 × 18 point frame.
constexpr int kAgentIconPoints = 16;

using namespace Look;

// The screenshot fitted into 260 × 180 with rounded corners; null when it does not load.
QPixmap thumbnail(const QString& path)
{
    const QImage image(path);
    if (image.isNull())
        return {};
    return Look::roundedPicture(image, QSize(260, 180), 10);
}

} // namespace

// The opener is looked up inside the lambda, at the click, so nothing of the platform is touched
// when the actions are made. Either function may also be left empty: TurnView tests both before
// calling them.
TurnActions TurnActions::desktop()
{
    TurnActions a;
    a.reveal = [](const QString& folder) { platform::Desktop::current().opener().reveal({folder}); };
    a.open = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    return a;
}

// ---------------------------------------------------------------------------------------------

TurnView::TurnView(const Run& turn, const Agent& agent, TurnActions actions, QWidget* parent)
    : QWidget(parent), run_(turn), agent_(agent), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("turn:") + turn.id);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::roomy);

    // The question, on the right.
    auto* q = new QHBoxLayout;
    q->setContentsMargins(Look::Margin::none);
    // This spacer takes the spare width and so pushes the question to the right. Its 60 is a
    // preferred width, not a minimum, so it can give way in a narrow window.
    q->addSpacerItem(new QSpacerItem(60, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* qcol = new QVBoxLayout;
    qcol->setSpacing(Look::Space::small);
    screenshot_ = new QLabel(this);
    screenshot_->setObjectName(QStringLiteral("screenshot"));
    screenshot_->setToolTip(TurnText::openScreenshot);
    screenshot_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the click on the screenshot is caught in eventFilter().
    screenshot_->installEventFilter(this);
    screenshot_->hide();
    qcol->addWidget(screenshot_, 0, Qt::AlignRight);
    bubble_ = new QLabel(this);
    bubble_->setObjectName(QStringLiteral("question"));
    bubble_->setWordWrap(true);
    // Plain text keeps a question that contains markup, such as <b>, readable as typed instead of
    // being rendered.
    bubble_->setTextFormat(Qt::PlainText);
    bubble_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bubble_->setMaximumWidth(520);
    {
        // The accent is written into the style sheet as numbers, so the bubble keeps the colour
        // the palette had when the turn was built.
        const QColor accent = palette().color(QPalette::Highlight);
        bubble_->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(%1, %2, %3, 0.18); border-radius: 14px;"
                                              " padding: 8px 12px; }")
                                   .arg(accent.red())
                                   .arg(accent.green())
                                   .arg(accent.blue()));
    }
    qcol->addWidget(bubble_, 0, Qt::AlignRight);
    meta_ = new QLabel(this);
    meta_->setObjectName(QStringLiteral("meta"));
    meta_->setFont(Look::font(meta_->font(), Look::Text::caption2));
    tint(meta_, Palette::tertiary());
    meta_->hide();
    qcol->addWidget(meta_, 0, Qt::AlignRight);
    q->addLayout(qcol);
    v->addLayout(q);

    // The answer, under the agent's symbol.
    auto* a = new QHBoxLayout;
    a->setContentsMargins(Look::Margin::none);
    a->setSpacing(Look::Space::roomy);
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("agentIcon"));
    icon_->setFixedSize(20, 18);
    icon_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    a->addWidget(icon_, 0, Qt::AlignTop);
    auto* acol = new QVBoxLayout;
    acol->setSpacing(Look::Space::medium);
    steps_ = new StepList(turn, this);
    acol->addWidget(steps_);
    status_ = new QWidget(this);
    statusLayout_ = new QVBoxLayout(status_);
    statusLayout_->setContentsMargins(Look::Margin::none);
    statusLayout_->setSpacing(Look::Space::small);
    acol->addWidget(status_);
    a->addLayout(acol, 1);
    v->addLayout(a);

    // agent_ already equals agent here, so it is the still empty pixmap that lets this call past
    // the early return in setAgent() and draws the first icon.
    setAgent(agent);
    shown_ = TurnText::read(turn);
    ++reads_;
    showQuestion();
    buildStatus();
}

// The icon is what a turn draws from its agent, so an agent with the same icon needs no new pixmap
// once one is there.
void TurnView::setAgent(const Agent& agent)
{
    if (!icon_->pixmap().isNull() && agent.icon == agent_.icon)
        return;
    agent_ = agent;
    icon_->setPixmap(Look::symbolPixmap(agent.icon, Palette::secondary().in(palette()), kAgentIconPoints, icon_));
}

// Works in two stages: needsReading() decides from the old and new run whether to read at all,
// then the fresh reading is compared with shown_ to decide which half to redraw. Calling it
// repeatedly with an unchanged turn therefore leaves the widgets as they are.
void TurnView::setRun(const Run& turn)
{
    // A finished run the store kept unchanged shows what it showed: nothing is read again.
    if (!TurnText::needsReading(run_, turn))
        return;
    // This comparison needs the old run_, so it has to come before the assignment below.
    if (!(turn == run_))
        steps_->setRun(turn);
    // Kept up to date even when the reading turns out the same, because run() and the "Show files"
    // click use run_ and not shown_.
    run_ = turn;
    TurnText::Shown next = TurnText::read(turn);
    ++reads_;
    if (next == shown_)
        return;
    // The two halves are compared separately so that one can change without the other. When a run
    // goes from working to answered with its question, image and meta unchanged, buildStatus()
    // runs alone and the screenshot is not loaded again.
    const bool question = next.question != shown_.question || next.image != shown_.image || next.meta != shown_.meta;
    const bool status = next.column != shown_.column || next.answer != shown_.answer || next.status != shown_.status
                        || next.failure != shown_.failure || next.error != shown_.error;
    // Both flags must be computed before this move, which overwrites the old reading and empties
    // the new one.
    shown_ = std::move(next);
    if (question)
        showQuestion();
    if (status)
        buildStatus();
}

void TurnView::showQuestion()
{
    // A change of image or meta alone also leads here, with the question text unchanged.
    if (bubble_->text() != shown_.question)
        bubble_->setText(shown_.question);
    // A missing image and one that fails to load both give a null pixmap, and either way the label
    // is hidden and gets no clicks.
    const QPixmap picture = shown_.image ? thumbnail(*shown_.image) : QPixmap();
    screenshot_->setPixmap(picture);
    screenshot_->setVisible(!picture.isNull());
    meta_->setText(shown_.meta.value_or(QString()));
    meta_->setVisible(shown_.meta.has_value());
}

// Rebuilds the status area from shown_ instead of updating it, since the columns share hardly any
// widgets. Pointers obtained earlier from answer(), speak(), error() and the like are invalid
// after this call.
void TurnView::buildStatus()
{
    // takeAt() hands over the layout item but leaves its widget alive under status_, so both are
    // deleted. Widgets inside a row, such as the speak button, go with the row as its children.
    while (QLayoutItem* item = statusLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // These pointed into the widgets just deleted. The branches below set what their column shows,
    // and the rest must stay null for the accessors.
    answer_ = nullptr;
    speak_ = nullptr;
    statusLine_ = nullptr;
    statusLabel_ = nullptr;
    error_ = nullptr;
    showFiles_ = nullptr;

    const QColor secondary = Palette::secondary().in(palette());
    switch (shown_.column) {
    case TurnText::Column::answer: {
        // Leaves the switch with an empty status area when there is no answer text.
        if (!shown_.answer)
            break;
        answer_ = new MarkdownView(*shown_.answer, status_);
        answer_->setObjectName(QStringLiteral("answer"));
        statusLayout_->addWidget(answer_);
        auto* row = new QWidget(status_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        h->setSpacing(Look::Space::roomy);
        // Without a shared voice the answer has no speak button, and speak_ stays null.
        if (Voice* voice = Voice::shared()) {
            speak_ = new SpeakButton(run_.id, *shown_.answer, voice, row);
            speak_->setObjectName(QStringLiteral("speak"));
            h->addWidget(speak_);
        }
        if (shown_.status) {
            statusLine_ = new QLabel(*shown_.status, row);
            statusLine_->setObjectName(QStringLiteral("statusLine"));
            statusLine_->setFont(Look::font(statusLine_->font(), Look::Text::caption));
            tint(statusLine_, Palette::tertiary());
            h->addWidget(statusLine_);
        }
        h->addStretch(1);
        // An empty row would still take the layout's spacing below the answer, so it is added only
        // if it holds the button or the status line.
        if (speak_ || statusLine_)
            statusLayout_->addWidget(row);
        else
            delete row;
        break;
    }
    case TurnText::Column::working: {
        auto* row = new QWidget(status_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        h->setSpacing(Look::Space::small);
        auto* spin = new QProgressBar(row);
        // A range of 0 to 0 makes the bar a busy indicator with no percentage.
        spin->setRange(0, 0);
        spin->setTextVisible(false);
        spin->setFixedSize(40, 6);
        h->addWidget(spin);
        statusLabel_ = new QLabel(TurnText::workingText, row);
        statusLabel_->setObjectName(QStringLiteral("working"));
        tint(statusLabel_, Palette::secondary());
        h->addWidget(statusLabel_);
        h->addStretch(1);
        statusLayout_->addWidget(row);
        break;
    }
    case TurnText::Column::interrupted: {
        auto* row = new QWidget(status_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        h->setSpacing(Look::Space::tight);
        h->addWidget(symbol(QStringLiteral("hand.raised"), secondary, 12, row));
        statusLabel_ = new QLabel(TurnText::interruptedText, row);
        statusLabel_->setObjectName(QStringLiteral("interrupted"));
        statusLabel_->setFont(Look::font(statusLabel_->font(), Look::Text::caption));
        tint(statusLabel_, Palette::secondary());
        h->addWidget(statusLabel_);
        h->addStretch(1);
        statusLayout_->addWidget(row);
        break;
    }
    case TurnText::Column::failure: {
        const QColor red = Palette::red().in(palette());
        auto* row = new QWidget(status_);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        h->setSpacing(Look::Space::tight);
        h->addWidget(symbol(QStringLiteral("exclamationmark.triangle"), red, 14, row));
        statusLabel_ = new QLabel(shown_.failure, row);
        statusLabel_->setObjectName(QStringLiteral("failure"));
        tint(statusLabel_, Palette::red());
        h->addWidget(statusLabel_);
        h->addStretch(1);
        statusLayout_->addWidget(row);
        if (shown_.error) {
            error_ = new QLabel(platform::Words::shown(*shown_.error), status_);
            error_->setObjectName(QStringLiteral("errorText"));
            // Error output may contain angle brackets, which automatic format detection could take
            // for rich text.
            error_->setTextFormat(Qt::PlainText);
            error_->setWordWrap(true);
            error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            // The system's fixed font brings its own size, so the caption size is copied onto it
            // to match the text around it.
            mono.setPointSizeF(Look::font(font(), Look::Text::caption).pointSizeF());
            error_->setFont(mono);
            statusLayout_->addWidget(error_);
        }
        showFiles_ = new QPushButton(TurnText::showFiles, status_);
        showFiles_->setObjectName(QStringLiteral("showFiles"));
        showFiles_->setFlat(true);
        showFiles_->setCursor(Qt::PointingHandCursor);
        Look::tint(showFiles_, QPalette::Link);
        showFiles_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
        // run_ is read at the click, so the folder is that of the latest run passed to setRun(),
        // even if the button was built earlier.
        connect(showFiles_, &QPushButton::clicked, this, [this] {
            if (actions_.reveal)
                actions_.reveal(run_.dir);
        });
        statusLayout_->addWidget(showFiles_, 0, Qt::AlignLeft);
        break;
    }
    }
}

// Opens the screenshot when the left button is released over its label. Other events go on to the
// base class.
bool TurnView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == screenshot_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && shown_.image && actions_.open)
            actions_.open(*shown_.image);
        // Releases of the other buttons are consumed too, without opening anything.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------

Transcript::Transcript(const Agent& agent, TurnActions actions, QWidget* parent)
    : QScrollArea(parent), agent_(agent), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("transcript"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With the bar permanently shown, the width for wrapped text does not change at the moment the
    // turns outgrow the window.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    column_ = new QWidget(this);
    rows_ = new QVBoxLayout(column_);
    rows_->setContentsMargins(16, 16, 16, 16);
    rows_->setSpacing(18);
    // The marker and the stretch after it stay behind the turns, because setChat() inserts turn i
    // at index i. With few turns the stretch takes the spare height and keeps them at the top.
    end_ = new QWidget(column_);
    end_->setObjectName(QStringLiteral("end"));
    end_->setFixedHeight(1);
    rows_->addWidget(end_);
    rows_->addStretch(1);
    setWidget(column_);
    // Layout can enlarge the range after follow() has set the value. While stick_ is true the new
    // maximum is applied at once; otherwise the reader's position is left alone.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (stick_)
            verticalScrollBar()->setValue(max);
    });
}

void Transcript::setAgent(const Agent& agent)
{
    if (agent == agent_)
        return;
    agent_ = agent;
    // Turns created later get the new agent from agent_.
    for (TurnView* v : std::as_const(order_))
        v->setAgent(agent);
}

void Transcript::setChat(const Conversation& chat)
{
    if (chat.id != chatId_) {
        // Another conversation: its turns replace these.
        qDeleteAll(order_);
        // Both containers held the deleted views and must be emptied before the lookups below.
        order_.clear();
        views_.clear();
        // Forgetting the statuses makes the new conversation scroll to its end even if its list
        // equals the old one's, for example one finished turn in each.
        statuses_.reset();
        chatId_ = chat.id;
    }
    QList<TurnView*> next;
    QStringList statuses;
    for (const Run& turn : chat.turns) {
        statuses.append(turn.status);
        // Gives null for an id not seen before, which selects the creation branch.
        TurnView* view = views_.value(turn.id);
        if (view)
            view->setRun(turn);
        else {
            view = new TurnView(turn, agent_, actions_, column_);
            views_.insert(turn.id, view);
        }
        next.append(view);
    }
    for (TurnView* old : std::as_const(order_))
        if (!next.contains(old)) {
            // The id is read from the view, so this has to precede the delete. Deleting also takes
            // the widget out of the layout, which closes the gap before the order is checked.
            views_.remove(old->run().id);
            delete old;
        }
    // Keep the layout in turn order, moving only what is out of place.
    for (qsizetype i = 0; i < next.size(); ++i) {
        // With A and B in place, a new C has index -1, not 2, and is inserted at 2, ahead of the
        // end marker. If A was deleted instead, B already sits at 0 and nothing moves.
        if (rows_->indexOf(next[i]) == i)
            continue;
        rows_->removeWidget(next[i]);
        rows_->insertWidget(int(i), next[i]);
    }
    order_ = next;
    // The first list only shows the transcript at its end; each change after it scrolls again.
    if (!statuses_ || *statuses_ != statuses)
        scrollToEnd();
    statuses_ = statuses;
}

QStringList Transcript::turnIds() const
{
    QStringList ids;
    for (const TurnView* v : order_)
        ids.append(v->run().id);
    return ids;
}

// Also true when the content fits the window, as value and maximum are then both 0.
bool Transcript::atEnd() const { return verticalScrollBar()->value() == verticalScrollBar()->maximum(); }

void Transcript::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    // Built before its window was on screen, it lays out only now: show it at its end.
    if (!appeared_) {
        // Later showings skip this, so hiding and showing the window keeps the reader's position.
        // It calls follow() directly, so scrolls_ does not count it.
        appeared_ = true;
        follow();
    }
}

void Transcript::scrollToEnd()
{
    ++scrolls_;
    follow();
}

void Transcript::follow()
{
    // Set before the first jump so that range changes from here on are followed too.
    stick_ = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // The new rows are laid out on the next turns of the event loop; follow the range until then.
    QTimer::singleShot(0, this, [this] {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        QTimer::singleShot(0, this, [this] {
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
            // Following ends after the second turn of the event loop; from then on a growing turn
            // no longer pulls the view down until the next follow().
            stick_ = false;
        });
    });
}

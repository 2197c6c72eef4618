/*
 * Builds the whole card once and afterwards only shows, hides and refills its parts. Each
 * keystroke in the field goes into the ask state, and the state's change signal redraws the card
 * by the current phase. The buttons, Return and Escape change nothing here themselves: they call
 * the ask flow, and what comes of it returns through the state or the voice. Voice signals take a
 * shorter path that touches just the placeholder, the mic mark and the read button.
 */
#include "gui/enhance/ask_view.h"

#include "base/enhance/ask_flow.h"
#include "base/enhance/ask_rules.h"
#include "base/enhance/ask_state.h"
#include "base/look/palette.h"
#include "base/shell/marlo.h"
#include "base/speech/voice.h"
#include "gui/look/markdown_view.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"
#include "gui/shell/thinking_dots.h"
#include "gui/shell/window_shape.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QSize askThumbBox{56, 40};

// An action under the answer: caption text in the link colour, no bezel.
QPushButton* askAction(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFont(Look::font(parent->font(), Look::Text::caption));
    b->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; }"));
    Look::tint(b, QPalette::Link);
    return b;
}

// The answer's scroll area: as tall as its content up to the cap, so a short answer needs no
// scrolling and a long one scrolls inside the card.
class AskAnswerArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Follows the content's height for the width it really gets; while the viewport has no width
    // yet, 420 - 24 = 396 stands in for it.
    QSize sizeHint() const override
    {
        const QWidget* w = widget();
        const int h
            = w ? w->heightForWidth(viewport()->width() > 0 ? viewport()->width() : AskView::cardWidth - 24) : 0;
        // heightForWidth answers -1 for content whose height does not depend on its width, so the
        // larger of it and the plain size hint is taken. Content 120 high gives 120, content 900
        // high gives 300, and no content gives 0.
        return {AskView::cardWidth - 24, std::min(std::max(h, w ? w->sizeHint().height() : 0), AskView::answerHeight)};
    }
    // The least height equals the wanted one, so the card's layout cannot squeeze the answer; the
    // width is left to the card.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

} // namespace

// The flow and the state are held by reference, so both must outlive the view.
AskView::AskView(AskFlow& flow, AskState& state, QWidget* parent) : QWidget(parent), flow_(flow), state_(state)
{
    setObjectName(QStringLiteral("askView"));
    // Leaves the corners outside the rounded shape drawn in paintEvent see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth);
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(Look::Margin::panel);
    card->setSpacing(Look::Space::roomy);

    auto* top = new QHBoxLayout;
    top->setSpacing(Look::Space::roomy);
    top->setAlignment(Qt::AlignTop);
    thumb_ = new QLabel(this);
    thumb_->setFixedSize(askThumbBox);
    thumb_->setAlignment(Qt::AlignCenter);
    // The picture is decoded just once, here. Empty or unreadable data gives a null image; the
    // thumbnail is then hidden and the question gets its room.
    const QImage picture = QImage::fromData(state_.png());
    if (!picture.isNull())
        thumb_->setPixmap(Look::roundedPicture(picture, askThumbBox, 6));
    thumb_->setVisible(!picture.isNull());
    top->addWidget(thumb_, 0, Qt::AlignTop);

    field_ = new QLineEdit(this);
    field_->setFrame(false);
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    field_->setObjectName(QStringLiteral("question"));
    // Lets eventFilter see Escape before the field handles it.
    field_->installEventFilter(this);
    top->addWidget(field_, 1, Qt::AlignTop);
    question_ = new QLabel(this);
    // Markup typed into a question is shown as typed, not rendered.
    question_->setTextFormat(Qt::PlainText);
    question_->setWordWrap(true);
    question_->setFont(Look::font(font(), Look::Text::callout, QFont::Medium));
    question_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Has the same stretch as the field; refresh shows one of the two at a time, so the sent text
    // takes the field's place.
    top->addWidget(question_, 1, Qt::AlignTop);
    mic_ = Look::symbol(QStringLiteral("mic.fill"), Palette::red().in(palette()), 14, this);
    top->addWidget(mic_, 0, Qt::AlignVCenter);
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill")));
    close_->setIconSize(QSize(14, 14));
    close_->setToolTip(QStringLiteral("Close"));
    close_->setAccessibleName(QStringLiteral("Close"));
    close_->setFocusPolicy(Qt::NoFocus);
    top->addWidget(close_, 0, Qt::AlignTop);
    card->addLayout(top);

    hint_ = new QLabel(this);
    hint_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(hint_, Palette::secondary());
    card->addWidget(hint_);

    thinking_ = new QWidget(this);
    auto* wait = new QHBoxLayout(thinking_);
    wait->setContentsMargins(Look::Margin::none);
    wait->setSpacing(Look::Space::small);
    dots_ = new ThinkingDots(thinking_);
    wait->addWidget(dots_, 0, Qt::AlignVCenter);
    auto* thinkingText = new QLabel(QStringLiteral("Thinking\u2026"), thinking_);
    Look::tint(thinkingText, Palette::secondary());
    wait->addWidget(thinkingText, 0, Qt::AlignVCenter);
    wait->addStretch(1);
    card->addWidget(thinking_);

    answered_ = new QWidget(this);
    auto* column = new QVBoxLayout(answered_);
    column->setContentsMargins(Look::Margin::none);
    column->setSpacing(Look::Space::roomy);
    scroll_ = new AskAnswerArea(answered_);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The holder follows the viewport's width, so the answer wraps to it, which the missing
    // horizontal bar relies on.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // The answer sits on the card's own material.
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent because setWidget below takes ownership. The object name limits the
    // transparent style to the holder, so it does not reach the answer inside.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("answerHolder"));
    holder->setStyleSheet(QStringLiteral("#answerHolder { background: transparent; }"));
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(0, 0, Look::Space::small, 0);
    answer_ = new MarkdownView(QString(), holder);
    inner->addWidget(answer_);
    inner->addStretch(1);
    scroll_->setWidget(holder);
    column->addWidget(scroll_);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(14);
    openChat_ = askAction(QStringLiteral("Open in Chat"), answered_);
    copy_ = askAction(QStringLiteral("Copy answer"), answered_);
    paste_ = askAction(QStringLiteral("Paste capture"), answered_);
    paste_->setToolTip(QStringLiteral("Send the picture the usual way (Settings \u2192 Send to)"));
    read_ = askAction(QStringLiteral("Read aloud"), answered_);
    for (QPushButton* b : {openChat_, copy_, paste_, read_})
        actions->addWidget(b, 0, Qt::AlignVCenter);
    actions->addStretch(1);
    column->addLayout(actions);
    card->addWidget(answered_);

    connect(close_, &QToolButton::clicked, this, [this] { flow_.close(); });
    connect(openChat_, &QPushButton::clicked, this, [this] { flow_.openChat(); });
    connect(copy_, &QPushButton::clicked, this, [this] { flow_.copyAnswer(); });
    connect(paste_, &QPushButton::clicked, this, [this] { flow_.sendCapture(); });
    connect(read_, &QPushButton::clicked, this, [this] { flow_.readAloud(); });
    // textEdited fires for the user's edits but not for setText, so refresh can fill the field
    // without writing back into the state.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { state_.setQuestion(text); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { flow_.send(); });
    connect(&state_, &AskState::changed, this, [this] { refresh(); });
    // Without a voice there is nothing to follow, and updateVoice copes with the null.
    if (Voice* voice = flow_.voice()) {
        connect(voice, &Voice::listeningChanged, this, [this] { updateVoice(); });
        connect(voice, &Voice::speakingChanged, this, [this] { updateVoice(); });
    }
    // Sets every part's visibility and text before the card is first shown.
    refresh();
}

void AskView::refresh()
{
    const AskState::Phase phase = state_.phase();
    const bool asking = phase == AskState::Phase::asking;
    // A failed ask uses the same block as an answered one, so its text also comes from the state's
    // answer.
    const bool ended = phase == AskState::Phase::answered || phase == AskState::Phase::failed;
    field_->setVisible(asking);
    // setText would move the cursor to the end, so someone typing in the middle of the question
    // would lose their place; equal text is left alone.
    if (field_->text() != state_.question())
        field_->setText(state_.question());
    question_->setVisible(!asking);
    // At most two lines of the sent question.
    const QFontMetrics fm(question_->font());
    // With a line spacing of 17 the label stops at 34 pixels; the state still holds the full
    // question.
    question_->setMaximumHeight(2 * fm.lineSpacing());
    question_->setText(state_.question());
    hint_->setVisible(asking);
    hint_->setText(AskRules::hint(Marlo::name()));
    thinking_->setVisible(phase == AskState::Phase::thinking);
    answered_->setVisible(ended);
    if (answer_->text() != state_.answer())
        answer_->setText(state_.answer());
    // The holder must take its new size before the scroll area's hint is announced as changed,
    // since that hint is worked out from the holder.
    if (scroll_->widget())
        scroll_->widget()->adjustSize();
    scroll_->updateGeometry();
    updateVoice();
    QWidget::update();
}

// Also runs straight from the voice's signals, without a full refresh.
void AskView::updateVoice()
{
    const Voice* voice = flow_.voice();
    const bool listening = voice && voice->listening();
    field_->setPlaceholderText(AskRules::placeholder(listening));
    mic_->setVisible(listening && state_.phase() == AskState::Phase::asking);
    // A failed ask, an answer without a run ID or a missing voice each hide the button.
    read_->setVisible(state_.phase() == AskState::Phase::answered && state_.runID() && voice);
    // Only the caption changes; the click calls the flow's readAloud either way.
    read_->setText(flow_.readingAnswer() ? QStringLiteral("Stop") : QStringLiteral("Read aloud"));
}

void AskView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // In later phases the field is hidden and gets no focus. This focus reason does not select
    // text already typed.
    if (state_.phase() == AskState::Phase::asking)
        field_->setFocus(Qt::OtherFocusReason);
}

bool AskView::eventFilter(QObject* watched, QEvent* event)
{
    // The cast is valid only because the event type is tested first. Escape sends the capture on,
    // and returning true keeps the key from the field.
    if (watched == field_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Handled whether or not an ask is still open.
        flow_.sendCapture();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AskView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = WindowShape::roundedRect(QRectF(rect()), radius);
    // The panel's material: the window colour, nearly opaque, edged by a hairline.
    QColor fill = palette().color(QPalette::Window);
    // 248 of 255 is about 97 percent opaque.
    fill.setAlpha(248);
    p.fillPath(card, fill);
    // No brush is set, so drawPath strokes just the outline over the fill.
    p.setPen(QPen(Palette::separator().in(palette()), 1));
    p.drawPath(card);
}

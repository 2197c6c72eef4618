/*
 * Shows the card where the user types a goal, and keeps the guide's state in step with the text. A
 * change in the field is published to the state and the field's height is fitted again; Return and
 * Escape are caught by an event filter before the field sees them and go out as signals, leaving
 * it to the owner to act on them. When the app in front is unknown, offerApps puts a row of app
 * buttons above the field, which goes away once one is pressed.
 */
#include "gui/guide/guide_ask_view.h"

#include "base/guide/bubble_text.h"
#include "base/guide/guide_state.h"
#include "gui/shell/look.h"
#include "gui/shell/window_shape.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

// The state is held by reference and must outlive the card.
GuideAskView::GuideAskView(GuideState& state, QString appName, QString shownName, QWidget* parent)
    : QWidget(parent), state_(state), shownName_(shownName)
{
    setObjectName(QStringLiteral("guideAsk"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(cardWidth);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::sheet);
    v->setSpacing(Look::Space::medium);
    auto* row = new QHBoxLayout;
    row->setSpacing(Look::Space::roomy);
    const QFont title2 = Look::font(font(), Look::Text::title2);
    row->addWidget(Look::symbol(QStringLiteral("hand.point.up.left"), Palette::pink().in(palette()),
                                QFontMetrics(title2).height(), this),
                   0, Qt::AlignTop);
    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("guideGoalField"));
    field_->setFrameShape(QFrame::NoFrame);
    field_->setFont(Look::font(font(), Look::Text::title3));
    field_->setPlaceholderText(BubbleText::goalPlaceholder(appName));
    // Set before textChanged is connected below, so the goal that was already there is not
    // published back.
    field_->setPlainText(state_.goal);
    // Tab moves the focus on instead of putting a tab character into the goal.
    field_->setTabChangesFocus(true);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Field and viewport are both left clear so that the ground drawn in paintEvent shows through.
    field_->viewport()->setAutoFillBackground(false);
    field_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    field_->installEventFilter(this);
    row->addWidget(field_, 1);
    v->addLayout(row);
    auto* caption = new QLabel(BubbleText::goalCaption(shownName), this);
    caption->setObjectName(QStringLiteral("guideAskCaption"));
    caption->setWordWrap(true);
    caption->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(caption, Look::secondary(palette()));
    v->addWidget(caption);
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        state_.publish(&GuideState::goal, field_->toPlainText());
        fit();
    });
    fit();
}

void GuideAskView::offerApps(const QStringList& names, std::function<void(int)> picked)
{
    // A second call replaces the earlier choices, buttons and all; on the first call the pointer
    // is null and deleting it does nothing.
    delete choices_;
    choices_ = new QWidget(this);
    choices_->setObjectName(QStringLiteral("guideAskChoices"));
    auto* v = new QVBoxLayout(choices_);
    v->setContentsMargins({});
    v->setSpacing(Look::Space::small);
    auto* question = new QLabel(BubbleText::whichApp(), choices_);
    question->setWordWrap(true);
    question->setFont(Look::font(font(), Look::Text::body));
    v->addWidget(question);
    auto* row = new QHBoxLayout;
    row->setSpacing(Look::Space::small);
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QPushButton(names[i], choices_);
        b->setObjectName(QStringLiteral("guidePickApp"));
        // Pressing a button must not take the keyboard away from the goal field.
        b->setFocusPolicy(Qt::NoFocus);
        // The index and name are copied into the lambda, since the click comes long after the
        // loop. The card is put right before picked runs, so the callback finds the choices
        // already hidden.
        connect(b, &QPushButton::clicked, this, [this, i, name = names[i], picked] {
            choices_->hide();
            field_->setPlaceholderText(BubbleText::goalPlaceholder(name));
            field_->setFocus();
            adjustSize();
            if (picked)
                picked(i);
        });
        row->addWidget(b);
    }
    row->addStretch(1);
    v->addLayout(row);
    // Index 0 puts the choices above the goal row; the cast holds because the constructor
    // installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, choices_);
    adjustSize();
}

// Counts lines as wrapped, not paragraphs: two paragraphs, one of them wrapped onto three lines,
// give 4, and the field becomes four line spacings high plus its margins. A block that is not laid
// out yet counts as one line.
void GuideAskView::fit()
{
    // From one line up to eight, then it scrolls.
    const QFontMetrics fm(field_->font());
    int lines = 0;
    for (QTextBlock b = field_->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    lines = std::clamp(lines, 1, maxLines);
    // The document margin lies both above and below the text, hence the doubling.
    const int margins = int(2 * field_->document()->documentMargin()) + field_->contentsMargins().top()
                        + field_->contentsMargins().bottom();
    field_->setFixedHeight(lines * fm.lineSpacing() + margins);
    adjustSize();
}

void GuideAskView::showEvent(QShowEvent*)
{
    // The fit is repeated here because the wrapping depends on the field's width, which may differ
    // from what it was in the constructor.
    field_->setFocus();
    fit();
}

bool GuideAskView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape) {
            emit cancelled();
            return true;
        }
        // Return on the main keys and Enter on the keypad both start the guide. With Shift held
        // the key goes on to the field, which breaks the line there.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ShiftModifier)) {
            emit begun();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GuideAskView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath card = WindowShape::roundedRect(QRectF(rect()), corner);
    QColor ground = palette().color(QPalette::Window);
    // 245 of 255 is about 96 percent opaque. The translucent attribute set in the constructor is
    // what lets the rest, and the corners outside the card, show what lies behind.
    ground.setAlpha(245);
    p.fillPath(card, ground);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlpha(40);
    p.strokePath(card, QPen(edge, 1));
}

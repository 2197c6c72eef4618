/*
 * Edits one message held by the owner, and decides when it may be sent. Typing writes the field's
 * text through the binding, while refresh() brings the binding's text back into the field, with a
 * flag that stops the two from echoing each other. Return, the send button and finished dictation
 * all end in submit(), which empties the message only if the owner accepted it. Every change of
 * text, image, busy state or listening passes through sync(), the one place that sets what is
 * enabled and shown. The field's height is fitted separately, from its laid-out lines.
 */
#include "gui/conversation/composer.h"

#include "base/conversation/chat_send.h"
#include "base/look/palette.h"
#include "base/speech/voice.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Draws the symbol at the screen's pixel ratio, so that it stays sharp on a high-density display.
QIcon tinted(const QString& symbol, const QColor& color, int side, qreal dpr)
{
    return QIcon(QPixmap::fromImage(Symbols::image(symbol, color, side, dpr)));
}

// The screenshot scaled to fit 120 × 70, its corners rounded.
QPixmap preview(const QImage& image) { return Look::roundedPicture(image, QSize(120, 70), 6); }

} // namespace

Composer::Composer(Binding message, Send send, Voice* voice, QWidget* parent)
    : QWidget(parent), message_(std::move(message)), sendAction_(std::move(send)), voice_(voice)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::card);
    v->setSpacing(Look::Space::small);

    chip_ = new QWidget(this);
    chip_->setObjectName(QStringLiteral("composerChip"));
    auto* ch = new QHBoxLayout(chip_);
    ch->setContentsMargins(Look::Margin::none);
    ch->setSpacing(Look::Space::small);
    picture_ = new QLabel(chip_);
    ch->addWidget(picture_);
    auto* drop = new QToolButton(chip_);
    drop->setObjectName(QStringLiteral("dropImage"));
    drop->setAutoRaise(true);
    drop->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill")));
    connect(drop, &QToolButton::clicked, this, &Composer::imageDropped);
    ch->addWidget(drop);
    auto* said = new QLabel(ComposerRules::screenshotNote, chip_);
    const QFont cf = Look::font(said->font(), Look::Text::caption);
    said->setFont(cf);
    Look::tint(said, Palette::secondary());
    ch->addWidget(said);
    ch->addStretch(1);
    chip_->hide();
    v->addWidget(chip_);

    auto* row = new QHBoxLayout;
    row->setSpacing(Look::Space::medium);
    talk_ = new QToolButton(this);
    talk_->setObjectName(QStringLiteral("talk"));
    talk_->setAutoRaise(true);
    talk_->setFixedSize(26, 26);
    talk_->setIconSize(QSize(18, 18));
    talk_->setToolTip(ComposerRules::talkHelp);
    connect(talk_, &QToolButton::pressed, this, &Composer::talkPressed);
    connect(talk_, &QToolButton::released, this, &Composer::talkReleased);
    talk_->setVisible(voice_ && voice_->canListen());
    row->addWidget(talk_, 0, Qt::AlignBottom);

    field_ = new QPlainTextEdit(this);
    field_->setObjectName(QStringLiteral("message"));
    field_->setTabChangesFocus(true);
    field_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    field_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The filter sees the field's events before the field does, which lets Return send the message
    // and a change of width refit the height.
    field_->installEventFilter(this);
    // Filled before textChanged is connected, so the first load is not written back to the
    // binding.
    field_->setPlainText(message_.get ? message_.get() : QString());
    connect(field_, &QPlainTextEdit::textChanged, this, [this] {
        // Text that refresh() puts into the field came from the binding and must not be written
        // back to it.
        if (writing_)
            return;
        if (message_.set)
            message_.set(field_->toPlainText());
        sync();
    });
    row->addWidget(field_, 1);

    send_ = new QToolButton(this);
    send_->setObjectName(QStringLiteral("send"));
    send_->setAutoRaise(true);
    send_->setIconSize(QSize(22, 22));
    send_->setToolTip(ComposerRules::sendHelp);
    connect(send_, &QToolButton::clicked, this, &Composer::submit);
    row->addWidget(send_, 0, Qt::AlignBottom);
    v->addLayout(row);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("composerNote"));
    note_->setWordWrap(true);
    note_->setFont(cf);
    Look::tint(note_, Palette::orange());
    note_->hide();
    v->addWidget(note_);

    if (voice_) {
        connect(voice_, &Voice::heardChanged, this, &Composer::heardChanged);
        connect(voice_, &Voice::listeningChanged, this, &Composer::sync);
    }
    // Covers lines added or removed by editing. Wrapping caused by a new width is handled in
    // eventFilter().
    connect(field_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &Composer::fitHeight);
    sync();
    fitHeight();
}

void Composer::setPlaceholder(const QString& text)
{
    if (text == placeholder_)
        return;
    placeholder_ = text;
    sync();
}

void Composer::setBusy(bool busy)
{
    if (busy == busy_)
        return;
    busy_ = busy;
    sync();
}

void Composer::setImage(const std::optional<QByteArray>& png)
{
    // Owners may pass the same picture on every update; equal bytes end here, before the PNG is
    // decoded again.
    if (png == image_)
        return;
    image_ = png;
    const QImage picture = png ? QImage::fromData(*png) : QImage();
    // A picture that does not decode shows no chip, yet still goes with the message.
    if (picture.isNull()) {
        picture_->clear();
        chip_->hide();
    } else {
        picture_->setPixmap(preview(picture));
        chip_->show();
    }
    sync();
}

void Composer::setNote(const QString& text)
{
    // isVisibleTo() asks whether the note would show if the composer did. Plain isVisible() would
    // be false in a hidden window and make an unchanged note look changed.
    if (note_->text() == text && note_->isVisibleTo(this) == !text.isEmpty())
        return;
    note_->setText(text);
    note_->setVisible(!text.isEmpty());
}

void Composer::refresh()
{
    const QString text = message_.get ? message_.get() : QString();
    // Only a real difference replaces the text, since setPlainText() also drops the undo history
    // and moves the cursor to the start.
    if (text != field_->toPlainText()) {
        const int at = field_->textCursor().position();
        writing_ = true;
        field_->setPlainText(text);
        writing_ = false;
        QTextCursor c = field_->textCursor();
        // The old cursor position is capped at the new length: at 12 in a text that is now 5 long,
        // it lands at 5.
        c.setPosition(std::min<int>(at, int(text.size())));
        field_->setTextCursor(c);
    }
    sync();
}

// Writes to the binding first, as refresh() then reads it back into the field. The other order
// would put the old text back.
void Composer::setMessage(const QString& text)
{
    if (message_.set)
        message_.set(text);
    refresh();
}

void Composer::submit()
{
    const QString now = message_.get ? message_.get() : field_->toPlainText();
    // The rules see the text, whether a screenshot waits and whether a turn is working. No result
    // means that nothing may go, and the message stays as it is.
    const auto text = ComposerRules::submitText(now, image_.has_value(), busy_);
    if (!text)
        return;
    // The message is cleared only after the owner took it, so a refused one can be tried again
    // without retyping.
    if (sendAction_ && sendAction_(*text))
        setMessage(QString());
}

// Safe to call at any time: it derives everything from the present state, and the setters above
// call it after changing a single value.
void Composer::sync()
{
    const bool listening = voice_ && voice_->listening();
    const QString shownPlaceholder = listening ? ComposerRules::listeningPlaceholder : placeholder_;
    if (field_->placeholderText() != shownPlaceholder)
        field_->setPlaceholderText(shownPlaceholder);
    field_->setEnabled(!busy_);
    const QString now = message_.get ? message_.get() : field_->toPlainText();
    send_->setEnabled(ComposerRules::sendEnabled(now, image_.has_value(), busy_));
    talk_->setVisible(voice_ && voice_->canListen());
    // The symbols are drawn from SVG, so only when their look changes.
    if (drawnListening_ == listening)
        return;
    drawnListening_ = listening;
    const QColor accent = palette().color(QPalette::Highlight);
    send_->setIcon(tinted(QStringLiteral("arrow.up.circle.fill"), accent, 22, devicePixelRatioF()));
    const QColor mic = listening ? Palette::red().in(palette()) : Palette::secondary().in(palette());
    talk_->setIcon(
        tinted(listening ? QStringLiteral("mic.fill") : QStringLiteral("mic"), mic, 18, devicePixelRatioF()));
}

void Composer::fitHeight()
{
    // For a plain text edit the document's height is counted in lines, not pixels, and wrapped
    // lines count too. An empty field gets 1 line, and 12 lines are held at 8, after which the
    // field scrolls.
    const int lines = std::clamp(int(field_->document()->documentLayout()->documentSize().height()), 1, 8);
    const QFontMetrics fm(field_->font());
    const int frame = field_->frameWidth() * 2 + int(field_->document()->documentMargin() * 2)
                      + field_->contentsMargins().top() + field_->contentsMargins().bottom();
    field_->setFixedHeight(lines * fm.lineSpacing() + frame + 2);
}

bool Composer::eventFilter(QObject* watched, QEvent* event)
{
    // A new width wraps the text anew, which the field's layout does not announce: the height
    // is fitted again once the field has laid its lines out at that width.
    if (watched == field_ && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // fitHeight() itself changes the height and so causes a resize. Reacting to the width
        // alone keeps that from going round in circles.
        if (resize->size().width() != resize->oldSize().width())
            QMetaObject::invokeMethod(this, &Composer::fitHeight, Qt::QueuedConnection);
    }
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const Qt::KeyboardModifiers m = key->modifiers();
            // The field never breaks a line on its own: Shift or Option asks for one.
            if (ComposerRules::onReturn(m & Qt::ShiftModifier, m & Qt::AltModifier)
                == ComposerRules::ReturnKey::lineBreak)
                field_->insertPlainText(QStringLiteral("\n"));
            else
                submit();
            // The key is used up here; passed on, it would reach the field as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Dictation does not begin while a turn is working or when the voice is already listening.
void Composer::talkPressed()
{
    if (voice_ && !voice_->listening() && !busy_)
        voice_->startListening();
}

void Composer::talkReleased()
{
    if (!voice_)
        return;
    // The recognised text may arrive after the composer is gone. The guarded pointer is then null
    // and the callback does nothing.
    QPointer<Composer> self(this);
    voice_->finishListening([self](const QString& heard) {
        if (!self)
            return;
        const ComposerRules::Dictated d
            = ComposerRules::dictated(heard, self->message_.get ? self->message_.get() : QString());
        // The message must be in the binding before submit(), which reads its text from there.
        self->setMessage(d.message);
        if (d.submit)
            self->submit();
    });
}

void Composer::heardChanged()
{
    // Partial text replaces the message only while listening, so a change reported afterwards
    // cannot overwrite what is in the field.
    if (voice_ && voice_->listening())
        setMessage(ComposerRules::liveText(voice_->heard()));
}

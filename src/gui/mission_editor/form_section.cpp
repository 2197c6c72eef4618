/*
 * Builds the header, card and footer that form sections share, plus small helpers for rows, fonts,
 * colours and field updates. A section creates its widgets once; callers put their rows into
 * rows(), as children of card(), and change the two texts through the setters. The FormLook
 * functions work on any widget and keep no state of their own.
 */
#include "gui/mission_editor/form_section.h"

#include "gui/shell/look.h"

#include "base/look/palette.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {

// The rounded card behind a section's rows.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A one-pixel line is centred on its path, so the half-pixel inset keeps the edge sharp
        // and inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, Palette::card().in(palette()));
        p.setPen(QPen(Palette::edge().in(palette()), 1));
        p.drawPath(path);
    }
};

} // namespace

FormSection::FormSection(const QString& header, QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::tight);
    header_ = new QLabel(this);
    header_->setFont(FormLook::caption(this, true));
    FormLook::setSecondary(header_);
    header_->setContentsMargins(8, 0, 8, 0);
    v->addWidget(header_);
    card_ = new Card(this);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(12, 10, 12, 10);
    rows_->setSpacing(Look::Space::medium);
    v->addWidget(card_);
    footer_ = new QLabel(this);
    footer_->setWordWrap(true);
    footer_->setFont(FormLook::caption(this));
    FormLook::setSecondary(footer_);
    footer_->setContentsMargins(8, 0, 8, 0);
    v->addWidget(footer_);
    setHeader(header);
    setFooter(QString());
}

void FormSection::setHeader(const QString& text)
{
    if (header_->text() != text)
        header_->setText(text);
    // Outside the check above, because a new label already has an empty text: the constructor's
    // setFooter(QString()) changes no text but still has to hide the footer.
    header_->setVisible(!text.isEmpty());
}

void FormSection::setFooter(const QString& text)
{
    if (footer_->text() != text)
        footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
}

namespace FormLook {

QWidget* fieldRow(const QString& label, QWidget* field, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::roomy);
    auto* caption = new QLabel(label, row);
    // A shared minimum lines up the fields of neighbouring rows; a caption wider than 110 pushes
    // its own field further in.
    caption->setMinimumWidth(110);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    caption->setBuddy(field);
    h->addWidget(caption);
    // The row takes the field over from whatever parent it was made with. The caption is already a
    // child by then, so a search for the row's first label finds it.
    field->setParent(row);
    h->addWidget(field, 1);
    return row;
}

QFont caption(const QWidget* w, bool medium)
{
    return Look::font(w->font(), Look::Text::caption, medium ? std::optional(QFont::Medium) : std::nullopt);
}

QFont callout(const QWidget* w, bool medium)
{
    return Look::font(w->font(), Look::Text::callout, medium ? std::optional(QFont::Medium) : std::nullopt);
}

void setSecondary(QWidget* w) { Look::tint(w, Palette::secondary()); }

void setRed(QWidget* w) { Look::tint(w, Palette::red()); }

void sync(QLineEdit* field, const QString& text)
{
    if (field->text() != text)
        field->setText(text);
}

void sync(QPlainTextEdit* field, const QString& text)
{
    // setPlainText() would also reset the cursor and the undo history.
    if (field->toPlainText() != text)
        field->setPlainText(text);
}

void fitLines(QPlainTextEdit* field, int minLines, int maxLines)
{
    const auto fit = [field, minLines, maxLines] {
        // For 2 to 4 lines with a line spacing of 16 and a frame sum of 12, one line of text gives
        // 2 * 16 + 12 = 44 and six lines give 76. minLines must not exceed maxLines, as std::clamp
        // requires.
        const int lines = std::clamp(field->document()->lineCount(), minLines, maxLines);
        const int line = field->fontMetrics().lineSpacing();
        const int frame = int(field->document()->documentMargin() * 2) + field->frameWidth() * 2 + 2;
        field->setFixedHeight(lines * line + frame);
    };
    // The field is the context object too, so the connection ends with the pointer it captures.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, fit);
    fit();
}

} // namespace FormLook

/*
 * Builds the window's content once, then redraws it from the model in refresh(), which runs on the
 * model's changed signal and on a one-second timer while a job is working. Edits go the other way:
 * a text box writes its text into the model, and a refresh that follows finds both texts equal and
 * leaves the box alone. Rows and the large picture are tied to the model by picture id, because a
 * picture's place shifts when an earlier one goes. The view holds the model and the clock by
 * pointer, so both must outlive it.
 */
#include "gui/enhance/enhance_view.h"

#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_page.h"
#include "base/enhance/enhance_request.h"
#include "base/foundation/clock.h"
#include "base/foundation/wired.h"
#include "gui/shell/field_box.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"
#include "gui/shell/symbols.h"
#include "gui/shell/thinking_dots.h"
#include "platform/words.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// In pixels, so the point size of the base font has no effect; its family and weight are kept.
constexpr int enhanceEditorPixels = 15;

QFont enhanceEditorFont(const QFont& base)
{
    QFont f = base;
    f.setPixelSize(enhanceEditorPixels);
    return f;
}

QLabel* enhanceHeading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(Look::font(parent->font(), Look::Text::headline));
    return l;
}

// A plain-text editor with its background left to the field box around it.
QPlainTextEdit* enhanceEditor(QWidget* parent)
{
    auto* e = new QPlainTextEdit(parent);
    e->setFrameShape(QFrame::NoFrame);
    // The editor and its viewport can each fill a background of their own, so both are switched
    // off.
    e->viewport()->setAutoFillBackground(false);
    e->setAutoFillBackground(false);
    e->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    e->document()->setDocumentMargin(6);
    // Tab moves on to the next field instead of typing a tab character.
    e->setTabChangesFocus(true);
    return e;
}

// One picture's thumbnail: the picture filling 120 × 80 with its number badge, darkened with
// a magnifier while the pointer is on it.
class EnhanceThumb : public QAbstractButton {
public:
    EnhanceThumb(EnhanceModel& model, QUuid id, QWidget* parent) : QAbstractButton(parent), model_(model), id_(id)
    {
        setFixedSize(120, 80);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        // A toggle: a click on the picture that is already large closes it, and a click on another
        // one switches to that.
        connect(this, &QAbstractButton::clicked, this,
                [this] { model_.setExpanded(model_.expanded() == id_ ? std::nullopt : std::optional<QUuid>(id_)); });
    }
    // Bytes that do not decode give a null image; paintEvent() then leaves the picture out and
    // still draws the badge.
    void setPicture(const QByteArray& png) { picture_ = QImage::fromData(png); }
    void setNumber(int n)
    {
        number_ = n;
        setToolTip(EnhancePage::showTip(n));
        update();
    }

protected:
    // The hover is kept in the model rather than here, and paintEvent() reads it back from there.
    void enterEvent(QEnterEvent*) override { model_.setHovering(id_); }
    void leaveEvent(QEvent*) override
    {
        // Clears the hover only while it is still this picture's, so an id set by another
        // thumbnail is not wiped.
        if (model_.hovering() == id_)
            model_.setHovering(std::nullopt);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        // The clip stays on for all that follows, so the picture, the badge and the hover shade
        // are all cut to the rounded corners.
        p.setClipPath(clip);
        if (!picture_.isNull()) {
            // Fill the box, keeping the proportions, the overflow cut off.
            const QSizeF s = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            // Centred, so the overflow is shared by both sides. A 1600 × 800 picture scales to 160
            // × 80 in the 120 × 80 box and starts at x = -20, losing 20 on the left and 20 on the
            // right.
            const QRectF target((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, picture_);
        }
        // The number badge, 4 in from the bottom-left corner.
        QFont f = Look::font(font(), Look::Text::caption, QFont::DemiBold);
        p.setFont(f);
        const QString label = Enhance::pictureLabel(number_);
        const QFontMetricsF fm(f);
        // The box is 4 taller than the text and 10 wider. With a font 14 high it starts at 80 - 4
        // - 14 - 4 = 58 and is 18 high, ending at 76, which is 4 above the bottom edge.
        const QRectF badge(4, height() - 4 - fm.height() - 4, fm.horizontalAdvance(label) + 10, fm.height() + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 140));
        p.drawRoundedRect(badge, 4, 4);
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, label);
        // Painted last, so the shade covers the badge as well as the picture.
        if (model_.hovering() == id_) {
            p.fillRect(rect(), QColor(0, 0, 0, 64));
            Symbols::paint(p, QRectF(width() / 2.0 - 11, height() / 2.0 - 11, 22, 22),
                           QStringLiteral("plus.magnifyingglass"), Qt::white);
        }
    }

private:
    EnhanceModel& model_;
    QUuid id_;
    QImage picture_;
    int number_ = 1;
};

// A picture's row: the thumbnail, the note box and the remove button.
class EnhanceShotRow : public QWidget {
public:
    EnhanceShotRow(EnhanceModel& model, const EnhanceShot& shot, QWidget* parent)
        : QWidget(parent), model_(model), id_(shot.id)
    {
        setObjectName(QStringLiteral("pictureRow"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Look::Margin::none);
        row->setSpacing(Look::Space::roomy);
        thumb_ = new EnhanceThumb(model, shot.id, this);
        thumb_->setPicture(shot.png);
        row->addWidget(thumb_, 0, Qt::AlignTop);
        note_ = enhanceEditor(this);
        note_->setFont(enhanceEditorFont(font()));
        note_->document()->setDocumentMargin(4);
        // Set before textChanged is connected below, so filling in the stored note does not write
        // it back to the model.
        note_->setPlainText(shot.note);
        auto* box = fieldBox(note_, 6, false);
        // The same height as the thumbnail, so the two line up in the row.
        box->setFixedHeight(80);
        row->addWidget(box, 1, Qt::AlignTop);
        remove_ = new QToolButton(this);
        remove_->setAutoRaise(true);
        remove_->setIcon(QIcon(QPixmap::fromImage(
            Symbols::image(QStringLiteral("xmark.circle.fill"), Look::secondary(palette()), 16, devicePixelRatioF()))));
        // Without focus of its own, the button does not take the caret out of a text box when it
        // is clicked.
        remove_->setFocusPolicy(Qt::NoFocus);
        row->addWidget(remove_, 0, Qt::AlignTop);
        connect(note_, &QPlainTextEdit::textChanged, this, [this] {
            // Looked up at each edit rather than captured once: with pictures A, B and C, removing
            // A moves C from index 2 to 1, and a stored index would put the note on the wrong
            // picture.
            const qsizetype i = index();
            if (i >= 0)
                model_.setShotNote(i, note_->toPlainText());
        });
        connect(remove_, &QToolButton::clicked, this, [this] {
            // The list without this picture is finished before it is handed over, so the model's
            // own list is not changed while the loop walks it.
            QList<EnhanceShot> kept;
            for (const EnhanceShot& s : model_.shots())
                if (s.id != id_)
                    kept << s;
            model_.setShots(kept);
        });
    }
    qsizetype index() const
    {
        for (qsizetype i = 0; i < model_.shots().size(); ++i)
            if (model_.shots()[i].id == id_)
                return i;
        // The picture has left the model. The row can outlive it for a moment, since
        // refreshStrip() deletes rows with deleteLater().
        return -1;
    }
    // refreshStrip() calls this after it has matched the rows to the model, so index() finds the
    // picture. Index 0 is shown as number 1.
    void refresh()
    {
        const int n = int(index()) + 1;
        thumb_->setNumber(n);
        thumb_->update();
        note_->setPlaceholderText(EnhancePage::notePlaceholder(n));
        remove_->setToolTip(EnhancePage::removeTip(n));
        const qsizetype i = index();
        // Only a note that differs is set: setPlainText() drops the caret's place and the undo
        // history, which would disturb someone typing here.
        if (i >= 0 && note_->toPlainText() != model_.shots()[i].note)
            note_->setPlainText(model_.shots()[i].note);
    }

private:
    EnhanceModel& model_;
    QUuid id_;
    EnhanceThumb* thumb_;
    QPlainTextEdit* note_;
    QToolButton* remove_;
};

// The large picture: a click anywhere, or Esc, closes it.
class EnhancePreview : public QWidget {
public:
    EnhancePreview(EnhanceModel& model, QWidget* parent) : QWidget(parent), model_(model)
    {
        // A plain QWidget takes no keyboard focus by default, and without it keyPressEvent() below
        // would not be reached.
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 140));
    }
    // The labels on top let the mouse through, so a click on the picture or its caption lands here
    // too.
    void mousePressEvent(QMouseEvent*) override { model_.setExpanded(std::nullopt); }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Works while this widget has the focus. Other keys go to the base class, which passes
        // them on to the parent.
        if (e->key() == Qt::Key_Escape)
            model_.setExpanded(std::nullopt);
        else
            QWidget::keyPressEvent(e);
    }

private:
    EnhanceModel& model_;
};

} // namespace

EnhanceView::Deps EnhanceView::Deps::process() { return wired::make<Deps>("EnhanceView::Deps"); }

// `deps.model` must be set, as it is used unchecked. The four functions may be empty: each is
// tested before it is called.
EnhanceView::EnhanceView(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps))
{
    // Filled in first, because the thinking dots and the refresh at the end of the constructor
    // both use the clock.
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    EnhanceModel& m = *deps_.model;
    setMinimumSize(minimum);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(Look::Space::large);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    root->addLayout(top, 1);

    // Left: the pictures and the ask.
    auto* left = new QVBoxLayout;
    left->setSpacing(Look::Space::small);
    left->addWidget(enhanceHeading(QStringLiteral("Pictures"), this));
    // Page 0 is the hint and page 1 the picture rows. refreshStrip() chooses by index, so the
    // order of the two addWidget() calls counts.
    strip_ = new QStackedWidget(this);
    stripHint_ = new QLabel(this);
    stripHint_->setWordWrap(true);
    stripHint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stripHint_->setFont(Look::font(font(), Look::Text::callout));
    stripHint_->setMargin(10);
    stripHint_->setMinimumHeight(70);
    Look::tint(stripHint_, Look::secondary(palette()));
    auto* hintBox = new QWidget(this);
    auto* hintLayout = new QVBoxLayout(hintBox);
    hintLayout->setContentsMargins(Look::Margin::none);
    hintLayout->addWidget(fieldBox(stripHint_, 8, true));
    // Takes up the spare height, so the hint's box stays at the top of the page.
    hintLayout->addStretch(1);
    strip_->addWidget(hintBox);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows follow the width of the view; with the horizontal bar off, anything wider would be
    // out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent, as setWidget() below takes ownership of it.
    rows_ = new QWidget;
    rows_->setAutoFillBackground(false);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(Look::Margin::tight);
    rowsLayout_->setSpacing(Look::Space::medium);
    // Stays the last item, because refreshStrip() inserts the rows before it. It keeps a few rows
    // together at the top instead of spread over the height.
    rowsLayout_->addStretch(1);
    scroll->setWidget(rows_);
    strip_->addWidget(fieldBox(scroll, 8, true));
    left->addWidget(strip_, 1);
    left->addSpacing(Look::Space::small);
    left->addWidget(enhanceHeading(QStringLiteral("Your ask"), this));
    ask_ = enhanceEditor(this);
    ask_->setFont(enhanceEditorFont(font()));
    ask_->setPlaceholderText(EnhancePage::askPlaceholder);
    ask_->setObjectName(QStringLiteral("ask"));
    auto* askBox = fieldBox(ask_, 8, false);
    askBox->setFixedHeight(150);
    left->addWidget(askBox);
    top->addLayout(left, 1);

    // Right: the rewrite, the line over it and the note under it.
    auto* right = new QVBoxLayout;
    right->setSpacing(Look::Space::small);
    right->addWidget(enhanceHeading(QStringLiteral("Enhanced"), this));
    auto* resultBox = new QWidget(this);
    auto* grid = new QGridLayout(resultBox);
    grid->setContentsMargins(Look::Margin::none);
    result_ = enhanceEditor(resultBox);
    result_->setObjectName(QStringLiteral("result"));
    grid->addWidget(fieldBox(result_, 8, false), 0, 0);
    // Shares the grid cell of the result box and is created after it, so it lies on top. Mouse
    // presses go through it to the editor.
    overlay_ = new QWidget(resultBox);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* over = new QHBoxLayout(overlay_);
    over->setContentsMargins(11, 6, 11, 6);
    over->setSpacing(Look::Space::medium);
    dots_ = new ThinkingDots(overlay_, deps_.clock);
    over->addWidget(dots_, 0, Qt::AlignTop);
    overlayText_ = new QLabel(overlay_);
    overlayText_->setWordWrap(true);
    overlayText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    over->addWidget(overlayText_, 1, Qt::AlignTop);
    grid->addWidget(overlay_, 0, 0, Qt::AlignTop);
    right->addWidget(resultBox, 1);
    note_ = new QWidget(this);
    auto* noteRow = new QHBoxLayout(note_);
    noteRow->setContentsMargins(Look::Margin::none);
    noteRow->setSpacing(Look::Space::tight);
    noteRow->addWidget(Look::symbol(QStringLiteral("info.circle"), Look::secondary(palette()), 12, note_), 0,
                       Qt::AlignTop);
    noteText_ = new QLabel(note_);
    noteText_->setWordWrap(true);
    noteText_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(noteText_, Look::secondary(palette()));
    noteRow->addWidget(noteText_, 1);
    right->addWidget(note_);
    top->addLayout(right, 1);

    // The actions.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(Look::Space::roomy);
    enhance_ = new QPushButton(Symbols::icon(QStringLiteral("wand.and.stars")), QStringLiteral("Enhance"), this);
    actions->addWidget(enhance_);
    auto* keys = new QLabel(platform::Words::shown(QStringLiteral("\u2318\u21A9")), this);
    keys->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(keys, Look::secondary(palette()));
    actions->addWidget(keys);
    actions->addStretch(1);
    copy_ = new QPushButton(QStringLiteral("Copy"), this);
    actions->addWidget(copy_);
    send_ = new QPushButton(Symbols::icon(QStringLiteral("paperplane.fill")), QString(), this);
    send_->setDefault(true);
    actions->addWidget(send_);
    root->addLayout(actions);

    // Belongs to no layout, since it covers the whole view: refreshPreview() and resizeEvent() set
    // its geometry by hand.
    preview_ = new EnhancePreview(m, this);
    auto* pv = new QVBoxLayout(preview_);
    pv->setContentsMargins(40, 40, 40, 40);
    pv->setSpacing(Look::Space::medium);
    previewPicture_ = new QLabel(preview_);
    previewPicture_->setAlignment(Qt::AlignCenter);
    previewPicture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pv->addWidget(previewPicture_, 1);
    previewCaption_ = new QLabel(preview_);
    previewCaption_->setAlignment(Qt::AlignCenter);
    previewCaption_->setWordWrap(true);
    previewCaption_->setFont(Look::font(font(), Look::Text::callout));
    Look::tint(previewCaption_, Qt::white);
    previewCaption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pv->addWidget(previewCaption_);
    auto* closeHint = new QLabel(QStringLiteral("Click anywhere or press Esc to close"), preview_);
    closeHint->setAlignment(Qt::AlignCenter);
    closeHint->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(closeHint, QColor(255, 255, 255, 153));
    closeHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    pv->addWidget(closeHint);
    preview_->hide();

    connect(ask_, &QPlainTextEdit::textChanged, this, [this] { deps_.model->setDraft(ask_->toPlainText()); });
    connect(result_, &QPlainTextEdit::textChanged, this, [this] { deps_.model->setResult(result_->toPlainText()); });
    connect(enhance_, &QPushButton::clicked, this, [this] { deps_.model->enhance(); });
    connect(copy_, &QPushButton::clicked, this, [this] {
        if (deps_.copy)
            deps_.copy();
    });
    connect(send_, &QPushButton::clicked, this, [this] {
        if (deps_.send)
            deps_.send();
    });
    // Ctrl+Return from anywhere in the window; a blank ask or a running job makes it nothing.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // The shortcut does not go through the button, so it asks the button's enabled state,
        // which refresh() keeps up to date from the model.
        if (enhance_->isEnabled())
            deps_.model->enhance();
    });
    connect(&m, &EnhanceModel::changed, this, &EnhanceView::refresh);
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, &EnhanceView::refresh);
    // The first drawing, without waiting for a signal. It comes last because it touches widgets
    // from all the sections above.
    refresh();
}

// Reads the rows off the layout, whose order is that of the pictures. The stretch at the end is an
// item without a widget and is passed over.
QList<QWidget*> EnhanceView::pictureRows() const
{
    QList<QWidget*> out;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (QWidget* w = rowsLayout_->itemAt(i)->widget())
            out << w;
    return out;
}

void EnhanceView::refresh()
{
    EnhanceModel& m = *deps_.model;
    // Typing sends the text to the model, so by the next refresh the two are equal. Setting it
    // regardless would throw the caret to the start at each key. The result box below follows the
    // same rule.
    if (ask_->toPlainText() != m.draft())
        ask_->setPlainText(m.draft());
    if (result_->toPlainText() != m.result())
        result_->setPlainText(m.result());

    // The overlay depends on the time as well as on the model, so it is worked out again at each
    // tick.
    const EnhancePage::Overlay o = EnhancePage::overlay(m, deps_.clock->now());
    overlay_->setVisible(o.kind != EnhancePage::Overlay::Kind::none);
    dots_->setVisible(o.kind == EnhancePage::Overlay::Kind::waiting);
    overlayText_->setText(o.text);
    QFont f = font();
    overlayText_->setFont(f);
    if (o.kind == EnhancePage::Overlay::Kind::problem)
        Look::tint(overlayText_, QColor(255, 149, 0));
    else if (o.kind == EnhancePage::Overlay::Kind::hint)
        Look::tint(overlayText_, Look::tertiary(palette()));
    else
        Look::tint(overlayText_, Look::secondary(palette()));
    // Started only when idle: start() on a running timer begins its second again, so model changes
    // coming faster than that would hold the tick off.
    if (m.working() && !tick_.isActive())
        tick_.start();
    else if (!m.working())
        tick_.stop();

    // Without a note the whole row is hidden, its info symbol included.
    note_->setVisible(m.note().has_value());
    noteText_->setText(m.note().value_or(QString()));

    // The target is asked for at each refresh, with PasteTarget::claude when no function was
    // given. A change of target therefore shows at the next refresh.
    const EnhancePage::Controls c = EnhancePage::controls(m, deps_.target ? deps_.target() : PasteTarget::claude);
    enhance_->setEnabled(c.enhance);
    copy_->setEnabled(c.copy);
    send_->setEnabled(c.send);
    send_->setText(c.sendLabel);
    send_->setToolTip(c.sendTooltip);

    refreshStrip();
    refreshPreview();
}

void EnhanceView::refreshStrip()
{
    EnhanceModel& m = *deps_.model;
    // The chord as this desktop names its keys ("Ctrl+Alt"), like every other text of ours.
    gui::Shown::setText(stripHint_,
                        EnhancePage::stripHint(deps_.keysLabel ? deps_.keysLabel() : QStringLiteral("none")));
    strip_->setCurrentIndex(m.shots().isEmpty() ? 0 : 1);
    // The ids are compared in order, so adding, removing and reordering pictures all lead to a new
    // layout, while an edited note does not.
    QList<QUuid> ids;
    for (const EnhanceShot& s : m.shots())
        ids << s.id;
    if (ids != rowIds_) {
        // Rows stay while their picture does, so a note being typed keeps its caret.
        QHash<QUuid, QWidget*> old;
        for (QWidget* w : pictureRows()) {
            rowsLayout_->removeWidget(w);
            old.insert(w->property("shot").toUuid(), w);
        }
        for (qsizetype i = 0; i < m.shots().size(); ++i) {
            // take() also removes the row from `old`, so what is left there after the loop has no
            // picture any more. With rows A, B, C and pictures A, C, the rows A and C go back in
            // at 0 and 1, and B is left over.
            QWidget* w = old.take(m.shots()[i].id);
            if (!w) {
                w = new EnhanceShotRow(m, m.shots()[i], rows_);
                w->setProperty("shot", m.shots()[i].id);
            }
            // All rows were taken out above, so index i counts from the top and the stretch is
            // pushed along behind them.
            rowsLayout_->insertWidget(int(i), w);
        }
        for (QWidget* w : old) {
            // deleteLater() waits for the event loop, so the row is hidden now. Deleting it on the
            // spot could destroy it inside the click handler of its own remove button.
            w->hide();
            w->deleteLater();
        }
        rowIds_ = ids;
    }
    // Runs even when no row came or went, since a note or the hover may have changed. The cast
    // holds because only EnhanceShotRow widgets are put into this layout.
    for (QWidget* w : pictureRows())
        static_cast<EnhanceShotRow*>(w)->refresh();
}

void EnhanceView::refreshPreview()
{
    EnhanceModel& m = *deps_.model;
    const EnhanceShot* shot = nullptr;
    int number = 1;
    // The expanded id may belong to a picture that has since been removed. The search then finds
    // nothing and the preview closes as if none were open.
    if (m.expanded())
        for (qsizetype i = 0; i < m.shots().size(); ++i)
            if (m.shots()[i].id == *m.expanded()) {
                shot = &m.shots()[i];
                number = int(i) + 1;
                break;
            }
    if (!shot) {
        preview_->hide();
        // Forgotten on closing, so the next opening decodes and scales the picture for the size
        // the view has then.
        previewing_.reset();
        return;
    }
    // Set at each refresh, outside the check below, because the note and the number can change
    // while the picture stays the same.
    previewCaption_->setText(EnhancePage::previewCaption(number, shot->note));
    // Decoding and scaling are done only for a different picture or after a resize, not at each
    // tick of a running job.
    if (previewing_ != shot->id) {
        const QImage image = QImage::fromData(shot->png);
        // The margins take 40 on each side, and 60 more are left for the caption and the closing
        // hint. At the minimum size of 560 × 380 the picture gets 480 × 240.
        const QSize room = size() - QSize(80, 80 + 60);
        previewPicture_->setPixmap(image.isNull() ? QPixmap() : Look::roundedPicture(image, room, 10));
        previewing_ = shot->id;
    }
    preview_->setGeometry(rect());
    preview_->show();
    // Lifts the preview above its sibling widgets, which would otherwise show through or take the
    // clicks.
    preview_->raise();
}

void EnhanceView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    preview_->setGeometry(rect());
    // The scaled picture fits the old size; forgetting its id makes refreshPreview() scale it
    // again. With no picture open, that call just keeps the preview hidden.
    previewing_.reset();
    refreshPreview();
}

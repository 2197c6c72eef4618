/*
 * Turns Markdown text into a column of widgets, one for each parsed block. setText() and a font
 * change both lead to rebuild(), which throws the old widgets away and asks viewOf() for new ones,
 * so no block is updated in place. Prose, list items and table cells go through inlineLabel(),
 * which sends link clicks to activate(); code is shown in a plain label. There the scheme is
 * checked before the opener is called.
 */
#include "gui/look/markdown_view.h"

#include "base/look/markdown_inline.h"
#include "base/look/palette.h"
#include "base/shell/log.h"
#include "gui/shell/look.h"
#include "gui/shell/rich_text_label.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// A panel with the faint rounded fill behind tables and code.
class FillPanel : public QWidget {
public:
    FillPanel(double radius, QWidget* parent = nullptr) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::quaternaryFill().in(palette());
        // Scales the tone's own alpha instead of setting a fixed one, so 0.10 becomes 0.05 and
        // differences between colour schemes are kept.
        fill.setAlphaF(fill.alphaF() * 0.5f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, fill);
    }

private:
    double radius_;
};

// The text styles: title 2 and title 3 bold, headline semibold, body.
QFont headingFont(const QFont& body, int level)
{
    // Levels of 1 or less share the largest style, and level 3 and deeper all fall through to the
    // headline style.
    if (level <= 1)
        return Look::font(body, Look::Text::title2, QFont::Bold);
    if (level == 2)
        return Look::font(body, Look::Text::title3, QFont::Bold);
    return Look::font(body, Look::Text::headline);
}
} // namespace

MarkdownView::MarkdownView(const QString& text, QWidget* parent) : QWidget(parent)
{
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(Look::Margin::none);
    column_->setSpacing(Look::Space::roomy);
    column_->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // Comes last because rebuild() needs column_ to exist.
    setText(text);
}

void MarkdownView::setText(const QString& text)
{
    text_ = text;
    rebuild();
}

void MarkdownView::changeEvent(QEvent* e)
{
    // Fonts are derived from the view's own; follow a change of it.
    if (e->type() == QEvent::FontChange)
        rebuild();
    QWidget::changeEvent(e);
}

bool MarkdownView::activate(const QString& href)
{
    const QUrl url(href);
    // The check stands before the opener, so a replacement set with setOpener() also receives only
    // allowed links. The log line names the scheme and leaves out the rest of the address.
    if (!Markdown::opensLink(url)) {
        Log::line(QStringLiteral("markdown: link not opened (scheme \"") + url.scheme() + QStringLiteral("\")"));
        emit linkRefused(url);
        return false;
    }
    // An empty opener counts as not opened and gives false.
    return opener_ && opener_(url);
}

QLabel* MarkdownView::inlineLabel(const QString& text, const QFont& font)
{
    auto* label = new RichTextLabel;
    label->setText(Markdown::richText(text));
    label->setFont(font);
    // Links are ours to check: the label never opens anything itself.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // QLabel emits linkActivated only while it does not open external links itself, so this
    // connection depends on the setting above.
    connect(label, &QLabel::linkActivated, this, [this](const QString& href) { activate(href); });
    return label;
}

// The returned widget has no parent yet; rebuild() hands it over by adding it to the column's
// layout.
QWidget* MarkdownView::viewOf(const Markdown::Block& block)
{
    using Kind = Markdown::Block::Kind;
    const QFont body = font();
    switch (block.kind) {
    case Kind::heading:
        return inlineLabel(block.text, headingFont(body, block.level));
    case Kind::paragraph:
        return inlineLabel(block.text, body);
    case Kind::bullets: {
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(Look::Margin::none);
        rows->setSpacing(Look::Space::tight);
        for (const QString& item : block.items) {
            auto* row = new QHBoxLayout;
            row->setSpacing(Look::Space::small);
            auto* dot = new QLabel(QStringLiteral("\u2022"));
            // Plain text keeps QLabel from guessing a format.
            dot->setTextFormat(Qt::PlainText);
            dot->setFont(body);
            dot->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            row->addWidget(dot, 0, Qt::AlignTop);
            row->addWidget(inlineLabel(item, body), 1, Qt::AlignTop);
            rows->addLayout(row);
        }
        return list;
    }
    case Kind::table: {
        auto* panel = new FillPanel(8);
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(Look::Margin::card);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(6);
        // Rows may differ in length, so the longest one sets the width of the grid. Rows of 2, 3
        // and 1 cells give 3: the divider spans columns 0 to 2.
        int columns = 0;
        for (const QStringList& r : block.rows)
            columns = std::max(columns, int(r.size()));
        int gridRow = 0;
        for (qsizetype r = 0; r < block.rows.size(); ++r) {
            const QFont cellFont = r == 0 ? Look::font(body, Look::Text::headline) : body;
            for (qsizetype c = 0; c < block.rows[r].size(); ++c)
                grid->addWidget(inlineLabel(block.rows[r][c], cellFont), gridRow, int(c), Qt::AlignLeft | Qt::AlignTop);
            ++gridRow;
            // The divider takes a grid row of its own after the header, which is why gridRow runs
            // apart from r: header in 0, divider in 1, and block row 1 in grid row 2.
            if (r == 0) {
                auto* divider = new QFrame;
                divider->setFrameShape(QFrame::HLine);
                divider->setFrameShadow(QFrame::Plain);
                divider->setFixedHeight(1);
                Look::tint(divider, Palette::separator());
                grid->addWidget(divider, gridRow++, 0, 1, std::max(1, columns));
            }
        }
        // Stretches the empty column just past the last cell, so spare width gathers there and
        // does not spread the cells apart.
        grid->setColumnStretch(std::max(1, columns), 1);
        panel->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        return panel;
    }
    case Kind::code: {
        auto* panel = new FillPanel(6);
        auto* box = new QVBoxLayout(panel);
        box->setContentsMargins(Look::Margin::tight);
        auto* label = new QLabel;
        // Code that contains tags must appear literally; the default format would let QLabel
        // detect rich text and render it.
        label->setTextFormat(Qt::PlainText);
        label->setText(block.text);
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // pointSizeF() is -1 for a font sized in pixels, and that is not a valid point size, so
        // the fixed font then keeps its own.
        mono.setPointSizeF(body.pointSizeF() > 0 ? body.pointSizeF() : mono.pointSizeF());
        label->setFont(mono);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        box->addWidget(label);
        panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        return panel;
    }
    }
    return new QWidget;
}

void MarkdownView::rebuild()
{
    // takeAt() passes the layout item to the caller, and deleting an item does not delete its
    // widget, so both are deleted here.
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const Markdown::Block& block : Markdown::blocks(text_))
        column_->addWidget(viewOf(block));
}

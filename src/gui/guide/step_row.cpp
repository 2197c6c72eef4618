/*
 * Builds one row of the guide's step list and paints its small parts. StepRow sets a disc beside a
 * column: an open step with a value gets a lead, a box and a copy icon there, while other steps
 * get a single label, and a note or a no-ring line may follow. Apart from the pointer's hover, the
 * look is fixed at construction, so showing a step as copied or done takes a new row. Clicks on
 * the disc, the box and the icon all leave through StepRow's two signals.
 */
#include "gui/guide/step_row.h"

#include "base/guide/bubble_text.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

bool isInfo(const GuideStep& s) { return s.kind == GuideStep::Kind::see; }

QColor stepInk(const GuideStep& s, const QPalette& p) { return (isInfo(s) ? Palette::blue() : Palette::red()).in(p); }

QLabel* wrapping(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Left to itself, QLabel guesses the format, and words that look like markup would be rendered
    // instead of shown.
    l->setTextFormat(Qt::PlainText);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// The tinted box holding the text to type; a click copies it.
class ValueBox : public QLabel {
public:
    ValueBox(const QString& value, bool copied, std::function<void()> copy, QWidget* parent)
        : QLabel(value, parent), copied_(copied), copy_(std::move(copy))
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setContentsMargins(5, 1, 5, 1);
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The size is read from the label's current font before setFont() replaces it, so only the
        // family and the weight change.
        f.setPointSizeF(font().pointSizeF());
        f.setWeight(QFont::Medium);
        setFont(f);
        setToolTip(QStringLiteral("Click to copy"));
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("guideValue"));
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor ground = Palette::red().in(palette());
        // A copied value shows on a ground twice as strong.
        ground.setAlphaF(copied_ ? 0.2f : 0.1f);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 5, 5);
        p.fillPath(box, ground);
        // The ground goes down first so that the text lies on top. This painter has to end before
        // QLabel opens its own on the same widget.
        p.end();
        QLabel::paintEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The copy happens on release, and only with the left button inside the box, so dragging
        // off before letting go cancels it. An empty function makes the click do nothing.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && copy_)
            copy_();
    }

private:
    bool copied_;
    std::function<void()> copy_;
};

void addTypeStep(QVBoxLayout* column, const GuideStep& step, const QString& value, const StepRowLook& look,
                 const std::function<void()>& copy, QWidget* parent)
{
    // The words are split around the value: the lead stands before the box, and whatever follows
    // goes on a line of its own under the row.
    const BubbleText::TypeParts parts = BubbleText::typeParts(step.say, value);
    const QColor red = Palette::red().in(parent->palette());
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::small);
    const QFont medium = Look::font(parent->font(), Look::Text::body, QFont::Medium);
    auto* lead = wrapping(parts.lead, row);
    // The lead stays on one line, which leaves the wrapping to the value box beside it.
    lead->setWordWrap(false);
    lead->setFont(medium);
    lead->setObjectName(QStringLiteral("guideLead"));
    Look::tint(lead, red);
    auto* box = new ValueBox(value, look.copied, copy, row);
    Look::tint(box, red);
    auto* icon = new CopyIcon(look.copied, look.copyHover, row);
    // The function is captured by value because the reference parameter ends with this call, while
    // the icon lives on. With row as the context, the connection goes when the row does.
    QObject::connect(icon, &QAbstractButton::clicked, row, [copy] { copy(); });
    h->addWidget(lead, 0, Qt::AlignTop);
    // Maximum caps the box at its size hint: a short value keeps a short box, and a long one may
    // still shrink and wrap.
    box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    h->addWidget(box, 1, Qt::AlignTop);
    h->addWidget(icon, 0, Qt::AlignTop);
    h->addStretch(0);
    column->addWidget(row);
    if (!parts.after.isEmpty()) {
        auto* after = wrapping(parts.after, parent);
        after->setFont(medium);
        after->setObjectName(QStringLiteral("guideAfter"));
        Look::tint(after, red);
        column->addWidget(after);
    }
}

} // namespace

StepDisc::StepDisc(int number, const QColor& color, QWidget* parent) : QAbstractButton(parent), color_(color)
{
    // The number is kept as the button's text, which paintEvent() reads back.
    setText(QString::number(number));
    // Called from a constructor, sizeHint() resolves to this class's own 22 × 22; a subclass's
    // override would not be seen.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

void StepDisc::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
    p.setPen(Qt::white);
    p.setFont(Look::font(font(), Look::Text::callout, QFont::Bold));
    p.drawText(rect(), Qt::AlignCenter, text());
}

StruckLabel::StruckLabel(const QString& text, const QColor& color, std::optional<QColor> strike, QWidget* parent)
    : QLabel(text, parent), strike_(strike)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Look::tint(this, color);
}

void StruckLabel::paintEvent(QPaintEvent* e)
{
    QLabel::paintEvent(e);
    if (!strike_)
        return;
    // The label's own lines, laid out again to find where each one runs.
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QRect r = contentsRect();
    const QFontMetricsF fm(font());
    layout.beginLayout();
    double y = 0;
    QPainter p(this);
    p.setPen(QPen(*strike_, 1));
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what fills the line with text; its ascent, natural width and height
        // can be used only after that.
        line.setLineWidth(r.width());
        line.setPosition({0, y});
        // With top 0, y 0, an ascent of 12 and an x-height of 7, the strike lies at 12 - 3.5 =
        // 8.5, halfway up the small letters.
        const double mid = r.top() + y + line.ascent() - fm.xHeight() / 2;
        // The natural width ends the strike with the words, so a short last line gets a short
        // strike.
        p.drawLine(QPointF(r.left(), mid), QPointF(r.left() + line.naturalTextWidth(), mid));
        y += line.height();
    }
    layout.endLayout();
}

CopyIcon::CopyIcon(bool copied, bool hover, QWidget* parent) : QAbstractButton(parent), copied_(copied), hover_(hover)
{
    setFixedSize(sizeHint());
    setToolTip(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    setObjectName(QStringLiteral("guideCopy"));
    setCursor(Qt::PointingHandCursor);
}

void CopyIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = Palette::primary().in(palette());
    // Either the pointer or the flag given at construction is enough for the hovered look.
    if (hovered()) {
        QColor ground = primary;
        ground.setAlphaF(0.1f);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(box, ground);
    }
    const QColor ink = hovered() || copied_ ? primary : Look::secondary(palette());
    // The symbol is centred: (26 - 13) / 2 = 6.5 on each side.
    Symbols::paint(p, QRectF(6.5, 6.5, 13, 13),
                   copied_ ? QStringLiteral("checkmark") : QStringLiteral("square.on.square"), ink);
}

void CopyIcon::enterEvent(QEnterEvent*)
{
    hovering_ = true;
    update();
}

void CopyIcon::leaveEvent(QEvent*)
{
    hovering_ = false;
    update();
}

StepRow::StepRow(const GuideStep& step, const StepRowLook& look, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("guideStep%1").arg(step.id));
    const QPalette& pal = palette();
    const QColor grey = Look::secondary(pal);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::medium);
    auto* disc = new StepDisc(step.id, step.done ? Palette::gray().in(pal) : stepInk(step, pal), this);
    // The tip names what a click would do, not the state the step is in.
    disc->setToolTip(step.done ? QStringLiteral("Not done yet") : QStringLiteral("Done: cross it off"));
    connect(disc, &QAbstractButton::clicked, this, &StepRow::crossClicked);
    h->addWidget(disc, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(Look::Space::tight);
    h->addLayout(column, 1);
    const std::optional<QString> value = step.value();
    // A done typing step falls through to the plain label, losing its box and copy icon.
    if (!step.done && value) {
        addTypeStep(
            column, step, *value, look, [this] { emit copyClicked(); }, this);
    } else {
        // Once done, the words turn grey while the strike keeps the step's own ink, so its kind
        // can still be told.
        auto* say = new StruckLabel(step.say, step.done ? grey : stepInk(step, pal),
                                    step.done ? std::optional(stepInk(step, pal)) : std::nullopt, this);
        // Setting the font after construction is fine for the strike, as paintEvent() reads font()
        // anew each time.
        say->setFont(Look::font(font(), Look::Text::body, QFont::Medium));
        say->setObjectName(QStringLiteral("guideSay"));
        column->addWidget(say);
    }
    if (step.note) {
        auto* line = new QWidget(this);
        auto* nh = new QHBoxLayout(line);
        nh->setContentsMargins(Look::Margin::none);
        nh->setSpacing(Look::Space::small);
        const QFont callout = Look::font(font(), Look::Text::callout);
        nh->addWidget(Look::symbol(QStringLiteral("text.bubble"), Palette::primary().in(pal), 14, line), 0,
                      Qt::AlignTop);
        auto* note = wrapping(*step.note, line);
        note->setFont(callout);
        note->setObjectName(QStringLiteral("guideNote"));
        nh->addWidget(note, 1);
        column->addWidget(line);
    }
    // A done step without a target gets no such line; its note, by contrast, stays.
    if (!step.target && !step.done) {
        auto* none = wrapping(BubbleText::noRing(look.appName), this);
        none->setFont(Look::font(font(), Look::Text::caption));
        none->setObjectName(QStringLiteral("guideNoRing"));
        Look::tint(none, grey);
        column->addWidget(none);
    }
}

/*
 * Shows the picked turn, the picked pinned answer, or a hint when there is nothing to show.
 * `refresh` reads the history model and compares it with what `kind_` and the `shown` members
 * remember, and rebuilds only on a difference, so an unchanged page keeps its widgets and any text
 * selected in them. Each rebuild starts with `clear`, which provides the fresh `page_` and
 * `column_` that the builders fill. The buttons act through the model or the functions in `env_`,
 * with texts captured when the page was built. After the constructor, the view is brought up to
 * date by calling `refresh`.
 */
#include "gui/history/turn_detail_view.h"

#include "base/history/history_model.h"
#include "base/history/history_row_text.h"
#include "base/look/palette.h"
#include "gui/history/thumb.h"
#include "gui/look/markdown_view.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/flow_layout.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int thumbSize = 160;

// A box of text on a faint blue ground with rounded corners.
class TintedBox : public QWidget {
public:
    TintedBox(double alpha, QWidget* parent) : QWidget(parent), alpha_(alpha) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint, so the ground follows a change of palette without a rebuild.
        QColor ground = Palette::blue().in(palette());
        ground.setAlphaF(alpha_);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(path, ground);
    }

private:
    double alpha_;
};

// Adds the symbol and the label to `row` and returns only the label, for the caller to name or
// give a tooltip. `parent` owns both, so passing the page makes them go with it.
QLabel* labelWithSymbol(const QString& text, const QString& symbol, const QColor& color, QWidget* parent,
                        QHBoxLayout* row)
{
    row->addWidget(Look::symbol(symbol, color, 14, parent));
    auto* l = new QLabel(text, parent);
    l->setFont(Look::font(parent->font(), Look::Text::callout, QFont::DemiBold));
    Look::tint(l, color);
    row->addWidget(l);
    return l;
}

// Leaves the name, the tooltip and the click to the caller, which also has to put the button into
// a layout.
QToolButton* headerButton(const QString& title, const QString& symbol, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(title);
    b->setIcon(Symbols::icon(symbol));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFont(Look::font(parent->font(), Look::Text::callout));
    return b;
}

} // namespace

TurnDetailView::TurnDetailView(HistoryModel& model, Env env, QWidget* parent)
    : QWidget(parent), model_(model), env_(std::move(env))
{
    setObjectName(QStringLiteral("turnDetail"));
    outer_ = new QVBoxLayout(this);
    // `outer_` has to exist before `refresh`, whose builders add their page to it.
    outer_->setContentsMargins(Look::Margin::none);
    refresh();
}

// `shownEmpty_` keeps its last text while a turn or a pinned answer is shown, so `kind_` decides
// whether it counts.
QString TurnDetailView::emptyText() const { return kind_ == Kind::empty ? shownEmpty_ : QString(); }

// Everything shown lives in one page, made afresh for each turn, so nothing of the last one stays.
void TurnDetailView::clear()
{
    // These point at children of the page deleted below. Each builder sets only the ones it makes,
    // and `refresh` relies on a null `pin_` when there is no pin button.
    pin_ = copy_ = paste_ = unpin_ = nullptr;
    empty_ = nullptr;
    // Takes the page's layout and all its child widgets along, and the page leaves `outer_` by
    // itself.
    delete page_;
    page_ = new QWidget(this);
    outer_->addWidget(page_);
    column_ = new QVBoxLayout(page_);
    column_->setContentsMargins(18, 18, 18, 18);
    column_->setSpacing(14);
}

void TurnDetailView::refresh()
{
    // The pinned list comes first: while it is open a picked turn is not shown, even when no
    // pinned answer is picked.
    if (model_.showPinnedTurns()) {
        if (const std::optional<PinnedTurn>& p = model_.pinnedPick()) {
            // Compared by value with the copy kept from the last build, so an equal pinned answer
            // leaves the page alone.
            if (kind_ != Kind::pinned || shownPin_ != p)
                showPinned(*p);
            return;
        }
        showEmpty(QStringLiteral("Pin a prompt from any session (right-click it, or the pin button)."));
        return;
    }
    if (const std::optional<HistoryTurn>& t = model_.turn()) {
        if (kind_ != Kind::turn || shownTurn_ != t)
            showTurn(*t);
        else if (pin_) {
            // Whether a turn is pinned is asked of the model, not read from the turn, so it can
            // change while the turn stays equal. Only the button is then updated, and the rest of
            // the page stays as it is.
            const bool pinned = model_.isPinned(*t);
            // The property holds the state the button shows now; text and icon are set only when
            // that differs.
            if (pin_->property("pinned").toBool() != pinned) {
                pin_->setText(pinned ? QStringLiteral("Pinned") : QStringLiteral("Pin"));
                pin_->setIcon(Symbols::icon(pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin")));
                pin_->setProperty("pinned", pinned);
            }
        }
        return;
    }
    showEmpty(QStringLiteral("Pick a turn"));
}

void TurnDetailView::showEmpty(const QString& text)
{
    // The same hint again needs no new page; another text, or coming from a turn or a pinned
    // answer, does.
    if (kind_ == Kind::empty && shownEmpty_ == text)
        return;
    clear();
    kind_ = Kind::empty;
    shownEmpty_ = text;
    shownTurn_.reset();
    shownPin_.reset();
    empty_ = new QLabel(text, page_);
    empty_->setObjectName(QStringLiteral("detailEmpty"));
    empty_->setWordWrap(true);
    empty_->setContentsMargins(40, 40, 40, 40);
    Look::tint(empty_, Palette::secondary());
    column_->addWidget(empty_);
    // The stretch takes the spare height, which keeps the content at the top of the page.
    column_->addStretch(1);
}

// Stacks an optional caption, the part of `text` that `detailPart` gives and, when something was
// cut, the row from `cutRow`. The box belongs to `page_`, so `clear` must have run, and the caller
// places it in the column.
QWidget* TurnDetailView::promptBox(const QString& text, double alpha, const QString& caption)
{
    auto* box = new TintedBox(alpha, page_);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(Look::Margin::card);
    col->setSpacing(Look::Space::hair);
    if (!caption.isEmpty()) {
        auto* c = new QLabel(caption, box);
        c->setFont(Look::font(font(), Look::Text::caption));
        Look::tint(c, Palette::secondary());
        col->addWidget(c);
    }
    auto* t = new QLabel(box);
    t->setObjectName(QStringLiteral("promptText"));
    // Without this the label would guess the format, and a prompt containing tags such as <b>
    // could show as formatted text instead of as typed.
    t->setTextFormat(Qt::PlainText);
    t->setText(HistoryRowText::detailPart(text));
    t->setWordWrap(true);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    col->addWidget(t);
    if (QWidget* rest = cutRow(text, box))
        col->addWidget(rest);
    return box;
}

// Builds the note and buttons under a shortened text. `text` must be the whole text, not the part
// on show, because the buttons hand on exactly what they are given. Null when `detailCutLine` has
// nothing to say, so callers test the result before adding it.
QWidget* TurnDetailView::cutRow(const QString& text, QWidget* parent)
{
    const QString line = HistoryRowText::detailCutLine(text);
    if (line.isEmpty())
        return nullptr;
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("cutRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    auto* note = new QLabel(line, row);
    note->setObjectName(QStringLiteral("cutNote"));
    note->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(note, Palette::secondary());
    h->addWidget(note);
    h->addStretch(1);
    auto* copyAll = headerButton(QStringLiteral("Copy All"), QStringLiteral("doc.on.doc"), row);
    copyAll->setObjectName(QStringLiteral("copyAll"));
    // Captures its own copy of the text, as the reference passed in need not outlive this call.
    connect(copyAll, &QToolButton::clicked, this, [this, text] {
        if (env_.copy)
            env_.copy(text);
    });
    h->addWidget(copyAll);
    // Tested while building, so without the function there is no button. `copy` is tested at the
    // click instead, and its button is there either way.
    if (env_.openText) {
        auto* open = headerButton(QStringLiteral("Open as Text"), QStringLiteral("doc.text"), row);
        open->setObjectName(QStringLiteral("openAll"));
        open->setToolTip(QStringLiteral("Opens the whole text in your text editor"));
        connect(open, &QToolButton::clicked, this, [this, text] { env_.openText(text); });
        h->addWidget(open);
    }
    return row;
}

// Fills the column from top to bottom: header, prompt, later prompts, pictures, answer. The calls
// to `column_` set that order, so a new part goes where it should appear.
void TurnDetailView::showTurn(const HistoryTurn& t)
{
    clear();
    kind_ = Kind::turn;
    // A copy for `refresh` to compare with; the pinned answer is forgotten, as only one of the two
    // is on show.
    shownTurn_ = t;
    shownPin_.reset();

    auto* header = new QHBoxLayout;
    // A turn that does not say who started it counts as the user's own.
    const bool claude = t.byClaude.value_or(false);
    QLabel* who = claude ? labelWithSymbol(QStringLiteral("Started by Claude"), QStringLiteral("sparkle"),
                                           Palette::purple().in(palette()), page_, header)
                         : labelWithSymbol(QStringLiteral("You"), QStringLiteral("person.fill"),
                                           Palette::blue().in(palette()), page_, header);
    who->setObjectName(QStringLiteral("author"));
    if (claude)
        who->setToolTip(QStringLiteral(
            "Another session handed this task to a new one. These are its instructions, not a prompt of yours"));
    if (const QString time = HistoryRowText::detailTime(t); !time.isEmpty()) {
        auto* when = new QLabel(time, page_);
        when->setObjectName(QStringLiteral("turnTime"));
        when->setFont(Look::font(font(), Look::Text::caption));
        Look::tint(when, Palette::secondary());
        header->addWidget(when);
    }
    header->addStretch(1);
    const bool pinned = model_.isPinned(t);
    pin_ = headerButton(pinned ? QStringLiteral("Pinned") : QStringLiteral("Pin"),
                        pinned ? QStringLiteral("pin.fill") : QStringLiteral("pin"), page_);
    pin_->setObjectName(QStringLiteral("detailPin"));
    // `refresh` reads this property to see whether the button is out of date, so it must match the
    // text and icon chosen above.
    pin_->setProperty("pinned", pinned);
    pin_->setToolTip(QStringLiteral("Keep this prompt and answer at the top, and in Pinned answers"));
    // Holds a copy of the turn, so the click concerns the turn this page was built for. The
    // button's own look changes only with the next `refresh`.
    connect(pin_, &QToolButton::clicked, this, [this, t] { model_.togglePin(t); });
    header->addWidget(pin_);
    copy_ = headerButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), page_);
    copy_->setObjectName(QStringLiteral("detailCopy"));
    // Copies the whole first prompt, even where the box below shows only a part; the later prompts
    // are not included.
    const QString prompt = t.prompt;
    connect(copy_, &QToolButton::clicked, this, [this, prompt] {
        if (env_.copy)
            env_.copy(prompt);
    });
    header->addWidget(copy_);
    column_->addLayout(header);

    column_->addWidget(promptBox(t.prompt, 0.08));
    // An unset list gives no boxes. `value_or` returns a temporary list, which the loop keeps
    // alive until it ends.
    for (const QString& more : t.also.value_or(QStringList()))
        column_->addWidget(promptBox(more, 0.05, QStringLiteral("While Claude was working")));

    if (!t.images.isEmpty()) {
        auto* grid = new QWidget(page_);
        grid->setObjectName(QStringLiteral("detailPictures"));
        auto* flow = new FlowLayout(8, 8);
        flow->setContentsMargins(Look::Margin::none);
        grid->setLayout(flow);
        // `tapped` is not connected here, so a single click has no effect on the page; a double
        // click opens the picture through `Thumb` itself.
        for (const QString& path : t.images)
            flow->addWidget(new Thumb(path, thumbSize, grid));
        column_->addWidget(grid);
    }

    auto* answerHead = new QHBoxLayout;
    labelWithSymbol(QStringLiteral("Claude"), QStringLiteral("sparkle"), Palette::purple().in(palette()), page_,
                    answerHead);
    auto* counts = new QLabel(HistoryRowText::countLine(t), page_);
    counts->setObjectName(QStringLiteral("countLine"));
    counts->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(counts, Palette::secondary());
    answerHead->addWidget(counts);
    answerHead->addStretch(1);
    column_->addLayout(answerHead);
    if (const QString line = HistoryRowText::shortOutLine(t); !line.isEmpty()) {
        // The count above is what Claude Code recorded (and billed); this says it is short.
        auto* note = new QLabel(line, page_);
        note->setObjectName(QStringLiteral("shortOut"));
        note->setFont(Look::font(font(), Look::Text::caption));
        note->setWordWrap(true);
        Look::tint(note, Palette::orange());
        column_->addWidget(note);
    }
    // The view gets only the part `detailPart` gives, while `cutRow` gets the whole answer, so its
    // buttons reach the text that was cut.
    const QString whole = t.shownAnswer();
    auto* answer = new MarkdownView(HistoryRowText::detailPart(whole), page_);
    answer->setObjectName(QStringLiteral("answer"));
    column_->addWidget(answer);
    if (QWidget* rest = cutRow(whole, page_))
        column_->addWidget(rest);
    column_->addStretch(1);
}

// Fills the page for a pinned answer, which carries its own prompt, answer and session title, so
// no turn has to be picked. `pin_` and `copy_` stay null here; `paste_` and `unpin_` take their
// place in the header.
void TurnDetailView::showPinned(const PinnedTurn& p)
{
    clear();
    kind_ = Kind::pinned;
    shownPin_ = p;
    shownTurn_.reset();

    auto* header = new QHBoxLayout;
    // A long session name gives way to the two buttons: the column at the window's opening
    // width holds them, not the whole name, which its tooltip keeps.
    const QColor red = Palette::red().in(palette());
    header->addWidget(Look::symbol(QStringLiteral("pin.fill"), red, 14, page_));
    auto* from = new ElidedLabel(Qt::ElideRight, 60, page_);
    from->setObjectName(QStringLiteral("pinnedFrom"));
    from->setFont(Look::font(font(), Look::Text::callout, QFont::DemiBold));
    Look::tint(from, red);
    from->showText(QStringLiteral("Pinned from ") + p.sessionTitle);
    // Read back from the label, so it has to follow `showText`.
    from->setToolTip(from->text());
    header->addWidget(from);
    header->addStretch(1);
    paste_ = headerButton(QStringLiteral("Paste into Claude"), QStringLiteral("arrow.right.doc.on.clipboard"), page_);
    paste_->setObjectName(QStringLiteral("pasteIntoClaude"));
    paste_->setToolTip(QStringLiteral("Hand this answer back to Claude, in its message box. You press Enter"));
    // The answer as stored, not `whole` from below, so the "(no text answer)" placeholder is never
    // pasted.
    const QString answer = p.answer;
    connect(paste_, &QToolButton::clicked, this, [this, answer] {
        if (env_.paste)
            env_.paste(answer);
    });
    header->addWidget(paste_);
    unpin_ = headerButton(QStringLiteral("Unpin"), QStringLiteral("pin.slash"), page_);
    unpin_->setObjectName(QStringLiteral("detailUnpin"));
    // Keeps its own copy of the pinned answer, so the click does not depend on what is picked in
    // the model by then.
    connect(unpin_, &QToolButton::clicked, this, [this, p] { model_.unpin(p); });
    header->addWidget(unpin_);
    column_->addLayout(header);
    column_->addWidget(promptBox(p.prompt, 0.08));
    // An empty answer would leave a blank space under the prompt, so a placeholder is shown in its
    // place.
    const QString whole = p.answer.isEmpty() ? QStringLiteral("(no text answer)") : p.answer;
    auto* md = new MarkdownView(HistoryRowText::detailPart(whole), page_);
    md->setObjectName(QStringLiteral("answer"));
    column_->addWidget(md);
    if (QWidget* rest = cutRow(whole, page_))
        column_->addWidget(rest);
    column_->addStretch(1);
}

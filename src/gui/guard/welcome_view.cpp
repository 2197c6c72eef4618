/*
 * Draws the permission rows, their buttons, the reset hint and the finishing button from a
 * WelcomeContent value worked out afresh from the current facts. build() runs once, in the
 * constructor, and settles which widgets exist; refresh() then runs on each change signal and
 * rewrites texts, colours and visibility, matching rows to content by index. Clicks go out through
 * Env or to the model, and what they change comes back through the signals. Showing the view
 * starts the model and hiding it stops it.
 */
#include "gui/guard/welcome_view.h"

#include "base/foundation/wired.h"
#include "base/guard/welcome_model.h"
#include "base/look/palette.h"
#include "gui/guard/reset_hint_view.h"
#include "gui/shell/fit_height.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace gui {

namespace {
// Used both for the label's fixed size and for the symbol drawn into it, so the two stay equal.
constexpr int statusSide = 22;
}

// One permission row: its status symbol, its texts and, while it is off, its button and the
// relaunch link.
struct WelcomeView::Row {
    QWidget* box = nullptr;
    QLabel* status = nullptr;
    QLabel* title = nullptr;
    // Null unless the row was marked optional when it was built, so check it before use.
    QLabel* optional = nullptr;
    QLabel* why = nullptr;
    QLabel* hint = nullptr;
    // Parent of the two buttons below, so that one call hides both.
    QWidget* actions = nullptr;
    QPushButton* button = nullptr;
    QPushButton* reopen = nullptr;
    QString shownSymbol;
};

WelcomeView::Env WelcomeView::Env::process() { return wired::make<Env>("gui::WelcomeView::Env"); }

// The view keeps a reference to the model and does not own it, so the model must outlive the view.
// build() comes before refresh() because refresh() writes into the widgets that build() makes.
WelcomeView::WelcomeView(WelcomeModel& model, Env env, QWidget* parent)
    : QWidget(parent), model_(model), env_(std::move(env))
{
    setObjectName(QStringLiteral("welcomeView"));
    build();
    connect(&model_, &WelcomeModel::changed, this, &WelcomeView::refresh);
    Permissions& p = model_.permissions();
    connect(&p, &Permissions::accessibilityChanged, this, &WelcomeView::refresh);
    connect(&p, &Permissions::screenChanged, this, &WelcomeView::refresh);
    connect(&p, &Permissions::sentToSettingsChanged, this, &WelcomeView::refresh);
    refresh();
}

// Defined here, where Row is complete: the header only declares it, and destroying the unique_ptr
// elements of rows_ needs the full type.
WelcomeView::~WelcomeView() = default;

// Collects one snapshot from Env, the permissions and the model. The first four Env functions are
// called unchecked and must be set; trustCommand may be left empty, and the fact then keeps its
// default.
WelcomeContent::Facts WelcomeView::facts() const
{
    WelcomeContent::Facts f;
    f.edition = env_.edition();
    f.appName = env_.appName();
    f.persona = env_.persona();
    f.permissionName = env_.permissionName();
    const Permissions& p = model_.permissions();
    f.accessibility = p.accessibility();
    f.screen = p.screen();
    f.sentToSettings = p.sentToSettings();
    f.mic = model_.mic();
    f.speech = model_.speech();
    f.settingsPanes = model_.settingsPanes();
    f.wayland = model_.wayland();
    if (env_.trustCommand)
        f.trustCommand = env_.trustCommand();
    return f;
}

// To be run only once, since it sets the layout and appends to rows_. Which rows exist, which of
// them are marked optional and whether there is a footer follow from the facts at this moment.
void WelcomeView::build()
{
    content_ = WelcomeContent::of(facts());
    setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::wide);
    column->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(Look::Space::large);
    // An unset icon function and a null icon end the same way: the header has no picture and the
    // texts take the whole width.
    const QIcon icon = env_.icon ? env_.icon() : QIcon();
    if (!icon.isNull()) {
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("appIcon"));
        picture->setFixedSize(56, 56);
        // The size is in logical units and the pixel ratio is passed along, so at a ratio of 2 the
        // icon is asked for at 112 by 112 device pixels and stays sharp.
        picture->setPixmap(icon.pixmap(QSize(56, 56), devicePixelRatioF()));
        picture->setScaledContents(true);
        header->addWidget(picture, 0, Qt::AlignVCenter);
    }
    auto* heading = new QVBoxLayout;
    heading->setSpacing(Look::Space::hair);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("welcomeTitle"));
    title_->setFont(Look::font(font(), Look::Text::title2, QFont::DemiBold));
    intro_ = new QLabel(this);
    intro_->setWordWrap(true);
    heading->addWidget(title_);
    heading->addWidget(intro_);
    header->addLayout(heading, 1);
    column->addLayout(header);

    // as_const keeps the loop from detaching the Qt list, which a non-const range-for may do.
    for (const WelcomeRow& r : std::as_const(content_.rows)) {
        auto owned = std::make_unique<Row>();
        Row* row = owned.get();
        row->box = new QWidget(this);
        // The name carries the number of the kind, not the position, so it stays the same when
        // rows are reordered but changes when the kinds are renumbered.
        row->box->setObjectName(QStringLiteral("row:") + QString::number(int(r.kind)));
        auto* line = new QHBoxLayout(row->box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(Look::Space::large);
        row->status = new QLabel(row->box);
        row->status->setFixedSize(statusSide, statusSide);
        row->status->setScaledContents(true);
        line->addWidget(row->status, 0, Qt::AlignTop);

        auto* texts = new QVBoxLayout;
        texts->setSpacing(Look::Space::tight);
        auto* titleLine = new QHBoxLayout;
        titleLine->setSpacing(Look::Space::small);
        row->title = new QLabel(row->box);
        row->title->setFont(Look::font(font(), Look::Text::headline));
        titleLine->addWidget(row->title);
        if (r.optional) {
            row->optional = new QLabel(QStringLiteral("optional"), row->box);
            row->optional->setFont(Look::font(font(), Look::Text::caption));
            titleLine->addWidget(row->optional, 0, Qt::AlignBaseline);
        }
        titleLine->addStretch(1);
        texts->addLayout(titleLine);
        row->why = new QLabel(row->box);
        row->why->setWordWrap(true);
        texts->addWidget(row->why);
        row->hint = new QLabel(row->box);
        row->hint->setWordWrap(true);
        row->hint->setFont(Look::font(font(), Look::Text::caption));
        texts->addWidget(row->hint);
        // Any height the row gets beyond its lines goes below them.
        texts->addStretch(1);
        line->addLayout(texts, 1);

        row->actions = new QWidget(row->box);
        auto* buttons = new QVBoxLayout(row->actions);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(Look::Space::small);
        row->button = new QPushButton(row->actions);
        // Auto-default would let this button take Return while it has the focus; that key belongs
        // to the finishing button, see keyPressEvent().
        row->button->setAutoDefault(false);
        buttons->addWidget(row->button, 0, Qt::AlignRight);
        row->reopen = new QPushButton(QStringLiteral("Turned on? Reopen"), row->actions);
        row->reopen->setObjectName(QStringLiteral("reopenLink"));
        row->reopen->setFlat(true);
        row->reopen->setAutoDefault(false);
        row->reopen->setCursor(Qt::PointingHandCursor);
        row->reopen->setFont(Look::font(font(), Look::Text::caption));
        buttons->addWidget(row->reopen, 0, Qt::AlignRight);
        buttons->addStretch(1);
        line->addWidget(row->actions, 0, Qt::AlignTop);

        // Copied for the lambda below: r refers into content_.rows, which refresh() replaces, so a
        // click must not hold on to it.
        const WelcomeRow::Kind kind = r.kind;
        connect(row->button, &QPushButton::clicked, this, [this, kind] {
            switch (kind) {
            case WelcomeRow::Kind::accessibility:
                // content_ is read at the click, so the latest refresh decides. With a trust
                // command, and a way to copy, the button copies that line; otherwise it calls fix.
                if (content_.trustCommand && env_.copy)
                    env_.copy(*content_.trustCommand);
                else
                    env_.fix(Permissions::Which::accessibility);
                break;
            case WelcomeRow::Kind::screen:
                env_.fix(Permissions::Which::screen);
                break;
            case WelcomeRow::Kind::microphone:
                // One button stands for two requests: the microphone is asked for first, then
                // speech.
                model_.askMic();
                model_.askSpeech();
                break;
            }
        });
        connect(row->reopen, &QPushButton::clicked, this, [this] { env_.reopen(); });
        column->addWidget(row->box);
        // Appended in the order of the content, because refresh() finds a row's widgets by index.
        rows_.push_back(std::move(owned));

        // The hint sits right below the accessibility row and shares this view's Env functions.
        // refresh() uses resetHint_ unchecked, so the content must hold this row when build()
        // runs.
        if (kind == WelcomeRow::Kind::accessibility) {
            ResetHintView::Env hint;
            hint.appName = env_.appName;
            hint.command = env_.resetCommand;
            hint.copy = env_.copy;
            hint.reopen = env_.reopen;
            resetHint_ = new ResetHintView(std::move(hint), this);
            column->addWidget(resetHint_);
        }
    }

    // The footer's words are set here once; refresh() only tints it. Without a footer footer_
    // stays null.
    if (content_.footer) {
        footer_ = new QLabel(Shown::words(*content_.footer), this);
        footer_->setObjectName(QStringLiteral("welcomeFooter"));
        footer_->setWordWrap(true);
        footer_->setFont(Look::font(font(), Look::Text::caption));
        column->addWidget(footer_);
    }

    auto* finishLine = new QHBoxLayout;
    finishLine->addStretch(1);
    finish_ = new QPushButton(this);
    finish_->setObjectName(QStringLiteral("finish"));
    // Only inside a QDialog does Qt send Return from other widgets to the default button; in a
    // plain window keyPressEvent() does that part.
    finish_->setDefault(true);
    // The value at the moment of the click decides.
    connect(finish_, &QPushButton::clicked, this, [this] { env_.finish(model_.allNeeded()); });
    finishLine->addWidget(finish_);
    column->addLayout(finishLine);

    built_ = true;
}

void WelcomeView::refresh()
{
    // A call may come before build() is through, for instance from changeEvent(), while the widget
    // pointers are still null.
    if (!built_)
        return;
    content_ = WelcomeContent::of(facts());
    const QColor secondary = Look::secondary(palette());
    Shown::setText(title_, content_.title);
    Shown::setText(intro_, content_.intro);
    Look::tint(intro_, Palette::secondary());

    // Runs to the end of the shorter list. With three rows built and two in the new content, the
    // third keeps what it last showed.
    for (qsizetype i = 0; i < qsizetype(rows_.size()) && i < content_.rows.size(); ++i) {
        Row& row = *rows_[i];
        const WelcomeRow& r = content_.rows[i];
        const QString symbol = r.symbol();
        const QColor tone = r.done ? Palette::green().in(palette()) : secondary;
        // The name follows the symbol, so a lookup by name has to expect it to change with the
        // permission's state.
        row.status->setObjectName(QStringLiteral("symbol:") + symbol);
        row.status->setPixmap(Look::symbolPixmap(symbol, tone, statusSide, this));
        Shown::setText(row.title, r.title);
        if (row.optional)
            Look::tint(row.optional, Palette::secondary());
        Shown::setText(row.why, r.why);
        Look::tint(row.why, Palette::secondary());
        // Without a hint the text is emptied and the label hidden, so the layout gives it no room.
        Shown::setText(row.hint, r.hint.value_or(QString()));
        Look::tint(row.hint, Palette::secondary());
        row.hint->setVisible(r.hint.has_value());
        Shown::setText(row.button, r.button);
        // Where nothing can be asked for (no pane to open) there is no button.
        row.button->setVisible(!r.button.isEmpty());
        row.reopen->setVisible(r.reopenLink);
        Look::tint(row.reopen, QPalette::Link);
        // A finished row shows no actions, whatever its button says. An open row with an empty
        // button text but a relaunch link keeps the area for the link alone.
        row.actions->setVisible(!r.done && (!r.button.isEmpty() || r.reopenLink));
    }
    resetHint_->refresh();
    resetHint_->setVisible(content_.resetHint);
    if (footer_)
        Look::tint(footer_, Palette::secondary());
    Shown::setText(finish_, content_.finishLabel);
    // Comes last: the wrapped labels take their height from the texts and visibility set above.
    fitHeight();
}

// The gui:: is needed, since inside the class the plain name finds this member and hides the free
// function.
void WelcomeView::fitHeight() { gui::fitHeight(this, contentWidth); }

void WelcomeView::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A show event that comes while the model already runs must not start it a second time.
    if (!model_.running())
        model_.start();
}

// Also reached when the window is closed but kept, so the model rests until the next showEvent()
// starts it again.
void WelcomeView::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    model_.stop();
}

void WelcomeView::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // The tints and symbol pixmaps are worked out from the palette when drawn, so a switch between
    // light and dark needs a fresh pass.
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

} // namespace gui

namespace gui {

// Qt hands a key up to the parent when the focused widget leaves it unhandled, which is how it
// arrives here. The keypad's Enter carries KeypadModifier, so that bit is masked out before the
// test: keypad Enter counts as plain, while Shift+Return goes on to the base class.
void WelcomeView::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        finish_->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace gui

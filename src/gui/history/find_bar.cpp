/*
 * Keeps the find strip and the HistoryModel in step. Typing, Return, the buttons and the two step
 * shortcuts act on the model, and refresh() carries the model's text and counter back into the
 * widgets. After construction nothing here calls refresh(), so the bar's owner has to call it when
 * the model changes.
 */
#include "gui/history/find_bar.h"
#include "gui/shell/shown.h"

#include "base/history/history_model.h"
#include "gui/shell/look.h"
#include "gui/shell/symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>

namespace {
// The symbol's name is also the object name, so a button can be found by it.
QToolButton* button(const QString& symbol, const QString& help, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(symbol));
    gui::Shown::setToolTip(b, help);
    b->setObjectName(symbol);
    return b;
}
} // namespace

FindBar::FindBar(HistoryModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("findBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(Look::Space::small);
    row->addWidget(Look::symbol(QStringLiteral("magnifyingglass"), Look::secondary(palette()), 14, this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("findField"));
    field_->setPlaceholderText(QStringLiteral("Find in this session"));
    field_->setFrame(false);
    row->addWidget(field_, 1);
    counter_ = new QLabel(this);
    counter_->setObjectName(QStringLiteral("findCounter"));
    QFont digits = Look::font(font(), Look::Text::caption);
    counter_->setFont(digits);
    Look::tint(counter_, Palette::secondary());
    row->addWidget(counter_);
    previous_ = button(QStringLiteral("chevron.up"), QStringLiteral("Previous match (⇧⌘G)"), this);
    next_ = button(QStringLiteral("chevron.down"), QStringLiteral("Next match (⌘G)"), this);
    clear_ = button(QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear"), this);
    row->addWidget(previous_);
    row->addWidget(next_);
    row->addWidget(clear_);

    // Text that refresh() puts into the field is not sent back to the model, nor is text the model
    // already holds.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!syncing_ && text != model_.find())
            model_.setFind(text);
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { model_.nextMatch(1); });
    connect(previous_, &QToolButton::clicked, this, [this] { model_.nextMatch(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { model_.nextMatch(1); });
    // The field itself is not touched here; it empties when refresh() next runs.
    connect(clear_, &QToolButton::clicked, this, [this] { model_.setFind(QString()); });

    // The window's shortcuts; the two steps only while there is a text to find.
    auto* focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    focus->setContext(Qt::WindowShortcut);
    connect(focus, &QShortcut::activated, this, [this] {
        field_->setFocus(Qt::ShortcutFocusReason);
        field_->selectAll();
    });
    // Qt takes CTRL as the Command key on macOS by default, which is why the tooltips can show ⌘.
    nextKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    previousKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), this);
    for (QShortcut* s : {nextKey_, previousKey_})
        s->setContext(Qt::WindowShortcut);
    connect(nextKey_, &QShortcut::activated, this, [this] { model_.nextMatch(1); });
    connect(previousKey_, &QShortcut::activated, this, [this] { model_.nextMatch(-1); });
    // This comes last because refresh() touches the field, the counter, the buttons and both step
    // shortcuts, which must exist by then.
    refresh();
}

void FindBar::refresh()
{
    // setText() emits textChanged before it returns, so the flag has to cover the whole call.
    syncing_ = true;
    // Setting equal text would still move the cursor to the end, which would disturb someone
    // typing in the middle of a word.
    if (field_->text() != model_.find())
        field_->setText(model_.find());
    syncing_ = false;
    const bool finding = !model_.find().isEmpty();
    const QString count = finding ? model_.findCounter() : QString();
    // "None" has to match the model's own wording for no matches. With "2 of 3" both arrows work;
    // with "None" they stay visible but disabled.
    const bool any = finding && count != QLatin1String("None");
    counter_->setVisible(finding);
    counter_->setText(count);
    for (QToolButton* b : {previous_, next_, clear_})
        b->setVisible(finding);
    previous_->setEnabled(any);
    next_->setEnabled(any);
    // The shortcuts follow the text alone, so they stay enabled at "None", unlike the arrows.
    nextKey_->setEnabled(finding);
    previousKey_->setEnabled(finding);
}

void FindBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor ground = Look::secondary(palette());
    // A faint wash, 6% opaque, so the window's ground shows through.
    ground.setAlphaF(0.06);
    p.fillRect(rect(), ground);
}

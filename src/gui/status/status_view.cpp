/*
 * Draws the status card from a model and redraws it when the model reports a change. The
 * constructor builds the fixed widgets once, connects to the model's `changed` signal and calls
 * refresh, which copies the model's state into them, hides parts with nothing to show and matches
 * the row views to the rows. Picking a session in the menu goes the other way, to the model's
 * watch. The model is held by reference and must outlive the view.
 */
#include "gui/status/status_view.h"

#include "base/foundation/clock.h"
#include "base/status/status_card.h"
#include "base/status/status_model.h"
#include "gui/shell/fitted_label.h"
#include "gui/shell/look.h"
#include "gui/status/status_row_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Room kept beside the session menu's title for the button's own arrow and edges.
constexpr int menuIndicator = 14;

// Plain text keeps a `<` in a shown string from being read as markup.
QLabel* label(Look::Text style, double alpha, QWidget* parent, const char* name,
              std::optional<QFont::Weight> weight = std::nullopt)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setFont(Look::font(parent->font(), style, weight));
    Look::tint(l, StatusView::ink(alpha));
    return l;
}

// The light look whatever the desktop's: every colour a child could take is the card's.
QPalette cardPalette(const QPalette& base)
{
    QPalette p = base;
    // The three groups get the same colours, so the card looks the same when its window loses
    // focus or a widget is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, StatusView::paper());
        p.setColor(group, QPalette::Base, StatusView::paper());
        p.setColor(group, QPalette::Button, StatusView::paper());
        p.setColor(group, QPalette::WindowText, StatusView::ink());
        p.setColor(group, QPalette::Text, StatusView::ink());
        p.setColor(group, QPalette::ButtonText, StatusView::ink());
    }
    return p;
}

} // namespace

QColor StatusView::paper() { return QColor::fromRgbF(1.0f, 0.96f, 0.62f); }

QColor StatusView::ink(double alpha)
{
    QColor c = QColor::fromRgbF(0.2f, 0.17f, 0.05f);
    c.setAlphaF(float(alpha));
    return c;
}

StatusView::StatusView(StatusModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setPalette(cardPalette(palette()));
    // A child widget leaves its background unpainted by default; this fills it with the palette's
    // paper.
    setAutoFillBackground(true);
    setFixedWidth(cardWidth);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(Look::Margin::sheet);
    stack->setSpacing(Look::Space::medium);
    stack->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    picker_ = new QToolButton(this);
    picker_->setObjectName(QStringLiteral("picker"));
    picker_->setAutoRaise(true);
    picker_->setPopupMode(QToolButton::InstantPopup);
    picker_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    picker_->setFont(Look::font(font(), Look::Text::headline));
    Look::tint(picker_, ink());
    menu_ = new QMenu(picker_);
    picker_->setMenu(menu_);
    stack->addWidget(picker_, 0, Qt::AlignLeft);

    ask_ = new FittedLabel(this);
    ask_->setObjectName(QStringLiteral("ask"));
    ask_->setFont(Look::font(font(), Look::Text::caption));
    Look::tint(ask_, ink(0.65));
    stack->addWidget(ask_);

    auto* divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    // Drawn over the paper, as the ink at 0.2 would be.
    QColor hair = ink(0.2);
    const QColor under = paper();
    // Blends each channel by hand into an opaque colour. Red goes a fifth of the way from 1.0 to
    // 0.2, 1.0 + (0.2 - 1.0) * 0.2 = 0.84; green gives about 0.80 and blue about 0.51.
    hair = QColor::fromRgbF(under.redF() + (hair.redF() - under.redF()) * hair.alphaF(),
                            under.greenF() + (hair.greenF() - under.greenF()) * hair.alphaF(),
                            under.blueF() + (hair.blueF() - under.blueF()) * hair.alphaF());
    line.setColor(QPalette::Window, hair);
    divider->setPalette(line);
    stack->addWidget(divider);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(Look::Margin::none);
    column_ = label(Look::Text::caption, 0.7, this, "column", QFont::DemiBold);
    auto* status = label(Look::Text::caption, 0.7, this, "statusColumn", QFont::DemiBold);
    status->setText(QStringLiteral("Status"));
    header->addWidget(column_);
    header->addStretch(1);
    header->addWidget(status);
    stack->addLayout(header);

    earlier_ = label(Look::Text::caption, 0.55, this, "earlier");
    stack->addWidget(earlier_);
    empty_ = label(Look::Text::callout, 0.6, this, "empty");
    stack->addWidget(empty_);

    rows_ = new QVBoxLayout;
    rows_->setContentsMargins(Look::Margin::none);
    rows_->setSpacing(Look::Space::medium);
    stack->addLayout(rows_);

    footnote_ = label(Look::Text::caption2, 0.5, this, "footnote");
    footnote_->setWordWrap(true);
    stack->addWidget(footnote_);

    QObject::connect(&model_, &StatusModel::changed, this, [this] { refresh(); });
    // The signal reports only later changes, so what the model already holds is drawn here.
    refresh();
}

void StatusView::fillMenu()
{
    // refresh runs on each model change, so an unchanged list keeps its actions; clearing the menu
    // would delete them, even while it is open.
    if (menuSessions_ == model_.sessions() && !menu_->isEmpty())
        return;
    menuSessions_ = model_.sessions();
    menu_->clear();
    for (const StatusSession& session : menuSessions_) {
        // A copy, since replace works in place: `A & B` becomes `A && B` for the menu while the
        // session keeps its own title.
        QString title = session.title;
        QAction* item = menu_->addAction(title.replace(u'&', QStringLiteral("&&")));
        // The session is captured by value, so the action does not depend on menuSessions_, which
        // a later fill replaces.
        QObject::connect(item, &QAction::triggered, this, [this, session] { model_.watch(session); });
    }
}

void StatusView::refresh()
{
    // One line within the card; "&" would mark a shortcut, a title shows it as it is.
    const int room = cardWidth - Look::Margin::sheet.left() - Look::Margin::sheet.right() - 2 * menuIndicator;
    // Elided before the ampersands are doubled, so the width is measured on the text as seen and
    // the cut cannot split a `&&` pair.
    const QString pick = picker_->fontMetrics()
                             .elidedText(StatusCard::pickerLabel(model_.session()), Qt::ElideRight, room)
                             .replace(u'&', QStringLiteral("&&"));
    if (picker_->text() != pick)
        picker_->setText(pick);
    fillMenu();

    ask_->showText(model_.ask(), 2);
    ask_->setVisible(!model_.ask().isEmpty());
    column_->setText(StatusCard::columnTitle(model_.tasks()));
    const std::optional<QString> earlier = StatusCard::earlierLine(model_.earlier());
    earlier_->setText(earlier.value_or(QString()));
    earlier_->setVisible(earlier.has_value());
    empty_->setText(StatusCard::emptyLine(model_.session().has_value()));
    empty_->setVisible(model_.rows().isEmpty());

    const QList<StatusRow>& rows = model_.rows();
    // Views are reused by position: with 3 views and 5 rows two are added, with 5 views and 3 rows
    // the last two are deleted. A view leaves the list before it is deleted, so no dangling
    // pointer stays there.
    while (rowViews_.size() > rows.size())
        delete rowViews_.takeLast();
    while (rowViews_.size() < rows.size()) {
        auto* view = new StatusRowView(this);
        view->setObjectName(QStringLiteral("row"));
        rows_->addWidget(view);
        // A child made after its parent is on screen starts hidden, so the new row is shown
        // explicitly.
        view->setVisible(true);
        rowViews_.append(view);
    }
    // One reading for all rows, so their times are measured to the same moment.
    const QDateTime now = model_.clock().now();
    for (qsizetype i = 0; i < rows.size(); ++i)
        rowViews_[i]->setRow(rows[i], now);

    footnote_->setText(StatusCard::footnote(model_.tasks()));
}

/*
 * Shows the guide's model as six rows of label and value. The constructor builds the rows,
 * connects the model's changed signal to fill and then fills once, so the labels exist before
 * anything writes to them. Showing the widget starts the model and hiding it stops it. Values can
 * also be looked up by label, through object names made from those labels.
 */
#include "gui/settings/guide_sees_view.h"

#include "gui/settings/settings_form.h"
#include "gui/shell/look.h"
#include "gui/shell/shown.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace gui {

GuideSeesView::GuideSeesView(GuideSees::Deps deps, QWidget* parent) : QWidget(parent), model_(std::move(deps))
{
    setObjectName(QStringLiteral("guideSees"));
    // The grid has to be installed before the first addRow, which fetches it through layout().
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Look::Space::large);
    grid->setVerticalSpacing(Look::Space::medium);
    // The values are one line each (a screen's name and size): they share the width evenly.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    app_ = addRow(QStringLiteral("App in focus"), {}, false);
    window_ = addRow(QStringLiteral("Window"), {}, false);
    screen_ = addRow(QStringLiteral("Screen"), {}, false);
    controls_ = addRow(QStringLiteral("Controls it can read"),
                       QStringLiteral("Buttons, boxes and links in that window"), true);
    trusted_ = addRow(GuideSees::accessName(), QStringLiteral("To read the window's controls and ring them"), true);
    capture_ = addRow(QStringLiteral("Screen Recording"),
                      QStringLiteral("To send a picture of the window with your question"), true);
    // Connected once the six labels are set, since fill uses their pointers unchecked.
    connect(&model_, &GuideSees::changed, this, &GuideSeesView::fill);
    fill();
}

// Adds a row at the bottom and returns its value label, which the view owns as parent. An empty
// note adds no second line; mono picks the fixed-width font and the secondary colour for the
// value.
QLabel* GuideSeesView::addRow(const QString& label, const QString& note, bool mono)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    // An empty QGridLayout already counts one row, so the first call gets row 1 and the sixth row
    // 6, with row 0 left empty.
    const int row = grid->rowCount();
    auto* words = new QWidget(this);
    auto* lines = new QVBoxLayout(words);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    auto* name = new QLabel(words);
    // The permission's name is the desktop's own: shown as it stands.
    name->setText(label);
    lines->addWidget(name);
    if (!note.isEmpty()) {
        auto* n = new QLabel(words);
        Shown::setText(n, note);
        n->setWordWrap(true);
        n->setFont(Look::font(font(), Look::Text::caption));
        Look::tint(n, Palette::secondary());
        lines->addWidget(n);
    }
    auto* value = new QLabel(this);
    // This name is what value() searches for, so two rows must not share a label.
    value->setObjectName(SettingsForm::nameFor(label));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (mono) {
        QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        f.setPointSizeF(font().pointSizeF());
        value->setFont(f);
        Look::tint(value, Palette::secondary());
    }
    grid->addWidget(words, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

// A label without a row gives an empty string, the same as a row whose text is empty.
QString GuideSeesView::value(const QString& label) const
{
    const auto* l = findChild<QLabel*>(SettingsForm::nameFor(label));
    return l ? l->text() : QString();
}

void GuideSeesView::fill()
{
    // The app's and window's names are theirs: shown verbatim.
    app_->setText(model_.app());
    window_->setText(model_.window());
    screen_->setText(model_.screen());
    // No count shows as a dash, so it can be told apart from a window with 0 controls.
    controls_->setText(model_.controls() ? QString::number(*model_.controls()) : QStringLiteral("\u2014"));
    trusted_->setText(model_.trusted() ? QStringLiteral("true") : QStringLiteral("false"));
    capture_->setText(model_.capture() ? QStringLiteral("true") : QStringLiteral("false"));
}

void GuideSeesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Paired with the stop in hideEvent; without that pair the model would go on reading for rows
    // nobody sees.
    model_.start();
}

void GuideSeesView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    model_.stop();
}

} // namespace gui

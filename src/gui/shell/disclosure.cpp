/*
 * Builds collapsible sections around one checkable tool button. Its toggled() signal carries each
 * change: it turns the arrow and shows or hides the body, whether the click landed on the arrow or
 * on the header. section() puts toggle, header and body into one box and reparents the last two,
 * so they are deleted with it.
 */
#include "gui/shell/disclosure.h"

#include "gui/shell/look.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QVBoxLayout>

Disclosure::Disclosure(const QString& objectName, QWidget* parent) : QToolButton(parent)
{
    setObjectName(objectName);
    setCheckable(true);
    setChecked(false);
    setAutoRaise(true);
    setArrowType(Qt::RightArrow);
    connect(this, &QToolButton::toggled, this,
            [this](bool open) { setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
}

void Disclosure::reveals(QWidget* body)
{
    // Applied at once, because the connection below covers only later changes.
    body->setVisible(isChecked());
    connect(this, &QToolButton::toggled, body, &QWidget::setVisible);
}

namespace {

// A click on a section's header, where nothing in it took the click, opens or closes it as the
// arrow does: the words are what a reader aims at.
class HeaderClicks final : public QObject {
public:
    // Being a child of the header, the filter lives as long as the widget it watches.
    HeaderClicks(Disclosure* toggle, QObject* header) : QObject(header), toggle_(toggle) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            toggle_->toggle();
            // The release is consumed, so the header does not handle it as well.
            return true;
        }
        return false;
    }

private:
    Disclosure* toggle_;
};

} // namespace

QWidget* Disclosure::section(const QString& objectName, QWidget* header, QWidget* body, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(Look::Margin::none);
    v->setSpacing(Look::Space::tight);
    auto* row = new QWidget(box);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Look::Margin::none);
    h->setSpacing(Look::Space::tight);
    auto* toggle = new Disclosure(objectName, row);
    toggle->setFixedSize(16, 16);
    h->addWidget(toggle);
    header->setParent(row);
    header->installEventFilter(new HeaderClicks(toggle, header));
    // The stretch hands the header the rest of the row, so a click beside its words can still
    // reach it.
    h->addWidget(header, 1);
    v->addWidget(row);
    body->setParent(box);
    toggle->reveals(body);
    v->addWidget(body);
    return box;
}

void Disclosure::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_On;
    p.drawComplexControl(QStyle::CC_ToolButton, option);
}

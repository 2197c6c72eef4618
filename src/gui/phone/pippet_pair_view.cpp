/*
 * Draws the pairing window over a PippetPairModel: a code box, the controls beside it and a row
 * for each paired phone. Controls pass their changes to the model, and its changed signal leads to
 * redraw(), which reads the whole state again and builds the phone rows anew. Between redraws a
 * timer, running only while the view is shown, renews the phones' text lines in place.
 * PippetPair::show() keeps one window and one model, and forwards the signals of the relay, the
 * iCloud record and the ringer as the model's own changed.
 */
#include "gui/phone/pippet_pair_view.h"

#include "base/phone/broker.h"
#include "base/phone/icloud_pair.h"
#include "base/phone/pippet_pair_model.h"
#include "base/phone/qr_code.h"
#include "base/phone/ring.h"
#include "base/shell/features.h"
#include "gui/shell/elided_label.h"
#include "gui/shell/kept_window.h"
#include "gui/shell/look.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kBox = 220;
// Centred in the 220 pixel box, the code keeps a white margin of 12 pixels on each side, which a
// scanner needs to find its edge.
constexpr int kCode = 196;

// The code box: on white in light and dark alike, the spinner, the QR code, the spent panel or
// why there is no link.
class PairCodeBox : public QWidget {
public:
    explicit PairCodeBox(PippetPairModel& model, QWidget* parent) : QWidget(parent), model_(model)
    {
        setObjectName(QStringLiteral("codeBox"));
        setFixedSize(kBox, kBox);
        // A step of 30 degrees every 80 ms makes 12 steps a turn, a little under one second.
        spin_.setInterval(80);
        connect(&spin_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }
    // The timer runs only while the spinner is the thing shown, so a box with a code or a text is
    // not repainted 12 times a second. The owner calls this at every redraw, since the box does
    // not listen to the model itself.
    void refresh()
    {
        if (model_.box() == PippetPairModel::Box::spinner)
            spin_.start();
        else
            spin_.stop();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath ground;
        ground.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(ground, Qt::white);
        const QRect inner = rect().adjusted(16, 16, -16, -16);
        QFont f = font();
        switch (model_.box()) {
        case PippetPairModel::Box::spinner:
            p.setPen(QPen(QColor(0, 0, 0, 150), 3, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arc angles in sixteenths of a degree, so 270 * 16 is three quarters of a
            // circle. The 28 pixel circle starts at 110 - 14 = 96 and so sits in the middle of the
            // box.
            p.drawArc(QRect(kBox / 2 - 14, kBox / 2 - 14, 28, 28), angle_ * 16, 270 * 16);
            break;
        case PippetPairModel::Box::link: {
            // Each module a sharp square: the one-pixel modules scaled without smoothing.
            const QImage modules = QrCode::modules(*model_.link());
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.drawImage(QRect((kBox - kCode) / 2, (kBox - kCode) / 2, kCode, kCode), modules);
            break;
        }
        case PippetPairModel::Box::spent: {
            p.setPen(QColor(0, 0, 0, 217));
            p.setFont(Look::font(f, Look::Text::title3, QFont::DemiBold));
            const QString title = model_.spentTitle();
            // The title takes 30 pixels from 60 below the inner edge and the hint starts at 96,
            // which leaves 6 between them.
            p.drawText(QRect(inner.left(), inner.top() + 60, inner.width(), 30), Qt::AlignCenter, title);
            p.setPen(QColor(0, 0, 0, 153));
            p.setFont(Look::font(f, Look::Text::callout));
            p.drawText(QRect(inner.left(), inner.top() + 96, inner.width(), 40), Qt::AlignHCenter | Qt::TextWordWrap,
                       QStringLiteral("Press New code to pair another iPhone."));
            break;
        }
        case PippetPairModel::Box::noLink:
            p.setPen(QColor(0, 0, 0, 153));
            p.setFont(Look::font(f, Look::Text::callout));
            p.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap, model_.noLinkText());
            break;
        }
    }

private:
    PippetPairModel& model_;
    QTimer spin_;
    int angle_ = 0;
};

// Makes the view's wrapping labels. Only title2 is given a weight here, DemiBold; other styles
// pass none and leave it to Look::font(). A dim label is tinted with the secondary colour of its
// own palette.
QLabel* wrapped(const QString& name, Look::Text style, bool dim, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setFont(Look::font(l->font(), style,
                          style == Look::Text::title2 ? std::optional<QFont::Weight>(QFont::DemiBold) : std::nullopt));
    if (dim)
        Look::tint(l, Look::secondary(l->palette()));
    return l;
}

} // namespace

// Builds the fixed parts once, leaving the texts that depend on the model to redraw(). The model
// is held by reference and has to outlive the view.
PippetPairView::PippetPairView(PippetPairModel& model, Deps deps, QWidget* parent)
    : QWidget(parent), model_(model), deps_(std::move(deps))
{
    // Without a callsOn of the caller's the real feature switch is asked; passing one lets the
    // banner follow something else.
    if (!deps_.callsOn)
        deps_.callsOn = [] { return Features::on(Feature::phone); };
    setFixedWidth(520);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Look::Margin::wide);
    column->setSpacing(16);

    QLabel* heading = wrapped(QStringLiteral("heading"), Look::Text::title2, false, this);
    heading->setText(QStringLiteral("Pair your iPhone"));
    column->addWidget(heading);
    intro_ = wrapped(QStringLiteral("intro"), Look::Text::body, true, this);
    column->addWidget(intro_);

    banner_ = new QWidget(this);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(Look::Margin::none);
    bannerText_ = wrapped(QStringLiteral("callsOff"), Look::Text::body, true, banner_);
    bannerText_->setText(QStringLiteral("Calls are off on this computer."));
    callsButton_ = new QPushButton(banner_);
    callsButton_->setObjectName(QStringLiteral("turnOnCalls"));
    connect(callsButton_, &QPushButton::clicked, this, [this] {
        // A directly connected handler has run by the time emit returns, so the redraw after it
        // asks callsOn() again and can already hide the banner.
        emit turnOnCallsClicked();
        redraw();
    });
    bannerRow->addWidget(bannerText_, 1);
    bannerRow->addWidget(callsButton_);
    column->addWidget(banner_);

    auto* pairRow = new QHBoxLayout;
    pairRow->setSpacing(Look::Space::wide);
    auto* box = new PairCodeBox(model_, this);
    codeBox_ = box;
    pairRow->addWidget(box, 0, Qt::AlignTop);
    auto* side = new QVBoxLayout;
    side->setSpacing(Look::Space::medium);
    expiry_ = wrapped(QStringLiteral("expiry"), Look::Text::callout, true, this);
    side->addWidget(expiry_);
    auto* newCode = new QPushButton(QStringLiteral("New code"), this);
    newCode->setObjectName(QStringLiteral("newCode"));
    connect(newCode, &QPushButton::clicked, this, [this] { model_.newCode(); });
    side->addWidget(newCode, 0, Qt::AlignLeft);
    simulator_ = new QCheckBox(QStringLiteral("For a phone app running on this computer"), this);
    simulator_->setObjectName(QStringLiteral("simulator"));
    simulator_->setFont(Look::font(simulator_->font(), Look::Text::caption));
    connect(simulator_, &QCheckBox::toggled, this, [this](bool on) { model_.setSimulator(on); });
    side->addWidget(simulator_);
    reach_ = wrapped(QStringLiteral("reachability"), Look::Text::caption, true, this);
    side->addWidget(reach_);
    icloud_ = new QCheckBox(QStringLiteral("Or pair by iCloud (same Apple ID, no QR)"), this);
    icloud_->setObjectName(QStringLiteral("icloud"));
    icloud_->setFont(Look::font(icloud_->font(), Look::Text::caption));
    // Uses clicked, not toggled, because redraw() calls setChecked() on this box: toggled would
    // send the model's own value back to it as if the user had chosen it.
    connect(icloud_, &QCheckBox::clicked, this, [this](bool on) { model_.setIcloud(on); });
    side->addWidget(icloud_);
    icloudLine_ = wrapped(QStringLiteral("icloudStatus"), Look::Text::caption, true, this);
    side->addWidget(icloudLine_);
    side->addStretch(1);
    pairRow->addLayout(side, 1);
    column->addLayout(pairRow);

    QFrame* divider = Look::divider(this);
    divider->setObjectName(QStringLiteral("divider"));
    column->addWidget(divider);
    QLabel* paired = wrapped(QStringLiteral("pairedHeading"), Look::Text::headline, false, this);
    paired->setText(QStringLiteral("Paired iPhones"));
    paired->setFont(Look::font(paired->font(), Look::Text::headline));
    column->addWidget(paired);
    none_ = wrapped(QStringLiteral("none"), Look::Text::body, true, this);
    none_->setText(QStringLiteral("None yet."));
    column->addWidget(none_);
    phones_ = new QVBoxLayout;
    phones_->setSpacing(Look::Space::medium);
    column->addLayout(phones_);
    ringing_ = wrapped(QStringLiteral("ringing"), Look::Text::caption, true, this);
    column->addWidget(ringing_);

    connect(&model_, &PippetPairModel::changed, this, &PippetPairView::redraw);
    tick_ = new QTimer(this);
    // Only set up here; showEvent() starts it and hideEvent() stops it.
    tick_->setInterval(deps_.tickMs);
    connect(tick_, &QTimer::timeout, this, &PippetPairView::retell);
    // Comes last because redraw() touches nearly every widget made above, and gives the view its
    // first texts and height before it is shown.
    redraw();
}

void PippetPairView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    tick_->stop();
}

// Rewrites only the text of each phone's line, found by device id, so the rows and their buttons
// stay as they are while time passes. A line whose device is no longer listed keeps its old text
// until the next redraw.
void PippetPairView::retell()
{
    for (const auto& [id, line] : std::as_const(lines_))
        for (const PippetDevice& d : model_.pippet().devices())
            if (d.device_id == id)
                line->setText(model_.phoneLine(d));
}

void PippetPairView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    tick_->start();
    // Runs at every showing, not just the first, so a window that was closed and opened again
    // loads the model afresh.
    model_.load();
}

// Brings the window in line with the model, from the introduction down to the ringing line, and
// then fits the height. Lines with nothing to say are hidden, so they take no room in the layout.
// The phone rows are thrown away and made again each time, so no pointer to a row or its labels
// may be kept across a call.
void PippetPairView::redraw()
{
    intro_->setText(model_.introduction());
    banner_->setVisible(!deps_.callsOn());
    callsButton_->setText(model_.callsButton());
    static_cast<PairCodeBox*>(codeBox_)->refresh();
    const auto expiry = model_.expiry();
    expiry_->setVisible(expiry.has_value());
    expiry_->setText(expiry.value_or(QString()));
    reach_->setText(model_.reachability());
    icloud_->setVisible(model_.icloudShown());
    // Follows the model rather than the click, so a choice the model did not take up is undone
    // here.
    icloud_->setChecked(model_.icloudOn());
    const QString icloudLine = model_.icloudLine();
    icloudLine_->setVisible(!icloudLine.isEmpty());
    icloudLine_->setText(icloudLine);

    // The rows again, in the list's order.
    lines_.clear();
    // A layout item does not own its widget, so the row and the item are deleted separately.
    // lines_ was emptied first because its labels die with the rows and retell() would otherwise
    // write to them.
    while (QLayoutItem* item = phones_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Pippet& pippet = model_.pippet();
    none_->setVisible(pippet.devices().isEmpty());
    for (const PippetDevice& d : pippet.devices()) {
        auto* row = new QWidget(this);
        row->setObjectName(QStringLiteral("phone:") + d.device_id);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Look::Margin::none);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // A name of up to 64 characters is cut where its room ends, never under the buttons.
        auto* name = new ElidedLabel(Qt::ElideRight, 80, row);
        name->setObjectName(QStringLiteral("name"));
        name->showText(d.device_name);
        name->setToolTip(d.device_name);
        // Ignored makes the layout disregard the width the name would like, so a long one gives
        // way to the buttons instead of pushing them out.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QLabel* line = wrapped(QStringLiteral("line"), Look::Text::caption, true, row);
        line->setText(model_.phoneLine(d));
        // Remembers which label belongs to which device, for retell() to find it at the next tick.
        lines_.append({d.device_id, line});
        texts->addWidget(name);
        texts->addWidget(line);
        h->addLayout(texts, 1);
        // Only a phone with a push token can be rung.
        if (d.voip && model_.canCall()) {
            auto* call = new QPushButton(QStringLiteral("Call"), row);
            call->setObjectName(QStringLiteral("call"));
            call->setToolTip(model_.callHelp());
            connect(call, &QPushButton::clicked, this, [this] { model_.call(); });
            h->addWidget(call);
        }
        auto* remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setObjectName(QStringLiteral("remove"));
        // The handler keeps the id alone and searches the devices as they are at the click; a
        // phone that has left the list by then matches nothing and nothing happens.
        const QString id = d.device_id;
        connect(remove, &QPushButton::clicked, this, [this, id] {
            for (const PippetDevice& each : model_.pippet().devices())
                if (each.device_id == id) {
                    model_.pippet().remove(each);
                    // Ends the walk at once, since the list being walked may just have changed.
                    return;
                }
        });
        h->addWidget(remove);
        phones_->addWidget(row);
    }
    const auto ringing = model_.ringing();
    ringing_->setVisible(ringing.has_value());
    ringing_->setText(ringing.value_or(QString()));
    // Fitted at once for the rows as they are now, and again from the event loop.
    fit();
    // The new rows are polished (given their fonts) only on their way to the screen, and a
    // height taken before that squeezes the code box into the list below it.
    QTimer::singleShot(0, this, &PippetPairView::fit);
}

// Sets the height to what the content needs at the present width. Fonts come first, through
// ensurePolished() on the view and each child, then the layout is activated so that it measures
// with them. The wrapped height is held to at least the layout's minimum, so the fixed code box is
// not squeezed.
void PippetPairView::fit()
{
    ensurePolished();
    for (QWidget* w : findChildren<QWidget*>())
        w->ensurePolished();
    layout()->activate();
    const int wrapped = layout()->totalHeightForWidth(width());
    resize(width(), std::max(wrapped, layout()->totalMinimumSize().height()));
}

namespace PippetPair {

void show()
{
    // The pointer turns null if the window is ever destroyed, and the next call then builds a new
    // view. Otherwise the same window is shown, raised and activated.
    static QPointer<QWidget> window;
    if (!window) {
        // Static because the view holds only a reference to it, and the window lives on after this
        // function returns.
        static PippetPairModel model(PippetPairModel::process());
        // What the relay, the iCloud record and the ringer publish is redrawn as it changes.
        QObject::connect(&Broker::shared(), &Broker::statusChanged, &model, &PippetPairModel::changed);
        QObject::connect(&ICloudPair::shared(), &ICloudPair::changed, &model, &PippetPairModel::changed);
        QObject::connect(&Ring::shared(), &Ring::statusChanged, &model, &PippetPairModel::changed);
        auto* view = new PippetPairView(model, {});
        // Runs inside the button's emit, before the view redraws, so the view's default callsOn
        // already asks a switch that has been set.
        QObject::connect(view, &PippetPairView::turnOnCallsClicked, view,
                         [] { Features::shared().setSwitch(Feature::phone, true); });
        view->setWindowTitle(QStringLiteral("Pair your iPhone"));
        // Closing then only hides the window, and its timer stops with it until the next show().
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        window = view;
        KeptWindow::place(view);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace PippetPair

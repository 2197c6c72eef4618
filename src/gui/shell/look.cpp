#include "gui/shell/look.h"

#include "base/look/palette.h"
#include "gui/shell/symbols.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace Look {

namespace {

// Holds a widget's named colours and sets them again for the scheme whenever the widget's
// palette changes: a palette colour set once is never replaced by the application's, so
// without this a widget keeps the scheme it was made in.
class LookToneKeeper final : public QObject {
public:
    // A kept colour: a named colour, or another role of the palette the widget is given.
    struct Kept {
        std::optional<Palette::Tone> tone;
        QPalette::ColorRole from = QPalette::NoRole;
    };

    static LookToneKeeper* find(QWidget* widget)
    {
        for (QObject* child : widget->children())
            if (auto* keeper = dynamic_cast<LookToneKeeper*>(child))
                return keeper;
        return nullptr;
    }
    static LookToneKeeper& of(QWidget* widget)
    {
        LookToneKeeper* keeper = find(widget);
        return keeper ? *keeper : *new LookToneKeeper(widget);
    }

    void keep(std::initializer_list<QPalette::ColorRole> roles, const Kept& kept)
    {
        for (QPalette::ColorRole role : roles)
            kept_[role] = kept;
        apply();
    }
    // The roles are given a fixed colour: they are no longer kept.
    void drop(std::initializer_list<QPalette::ColorRole> roles)
    {
        for (QPalette::ColorRole role : roles)
            kept_.erase(role);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The change event comes once the widget's palette holds what it inherits; our own
        // setting below sends one more, which then finds nothing to change.
        if (watched == widget_ && event->type() == QEvent::PaletteChange)
            apply();
        return false;
    }

private:
    explicit LookToneKeeper(QWidget* widget) : QObject(widget), widget_(widget) { widget->installEventFilter(this); }

    // The scheme the widget is drawn in: its own palette tells, unless its ground is one of
    // the kept colours, which would answer with the scheme it was last set for; then what it
    // stands on tells.
    Palette::Scheme scheme() const
    {
        if (!kept_.contains(QPalette::Window))
            return Palette::schemeOf(widget_->palette());
        const QWidget* parent = widget_->parentWidget();
        return Palette::schemeOf(parent && !widget_->isWindow() ? parent->palette() : QApplication::palette(widget_));
    }

    void apply()
    {
        const Palette::Scheme scheme = this->scheme();
        QPalette p = widget_->palette();
        bool same = true;
        for (const auto& [role, kept] : kept_) {
            const QColor color = kept.tone ? kept.tone->in(scheme) : p.color(kept.from);
            if (p.color(role) != color) {
                p.setColor(role, color);
                same = false;
            }
        }
        if (!same)
            widget_->setPalette(p);
    }

    QWidget* widget_;
    std::map<QPalette::ColorRole, Kept> kept_;
};

// A widget never shown that hears every change of the application's palette. Qt leaves a
// widget with a style sheet, and everything inside it, with the palette it had: setting its
// sheet again has it take the new one.
class LookStyleSheetRefresher final : public QWidget {
protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            refresh();
        return QWidget::event(event);
    }

private:
    static void refresh()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (!w->styleSheet().isEmpty())
                w->setStyleSheet(w->styleSheet());
    }
};

} // namespace

void followSchemeChanges()
{
    static QPointer<QWidget> refresher;
    if (!refresher)
        refresher = new LookStyleSheetRefresher;
}

namespace {
// A plain line frame with its line drawn as one filled row: drawn as a line, a window-wide
// hairline is hundreds of one-pixel spans, which Qt hands to its thread pool and waits for.
class Hairline : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = frameRect();
        const int w = lineWidth();
        const QBrush brush = palette().brush(foregroundRole());
        if (frameShape() == QFrame::VLine)
            p.fillRect(QRect(r.left() + r.width() / 2 - w / 2, r.top(), w, r.height()), brush);
        else
            p.fillRect(QRect(r.left(), r.top() + r.height() / 2 - w / 2, r.width(), w), brush);
    }
};
} // namespace

QFrame* divider(QWidget* parent)
{
    auto* f = new Hairline(parent);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Plain);
    tint(f, Palette::separator());
    return f;
}

QFont font(QFont base, Text style, std::optional<QFont::Weight> weight)
{
    // Points of each style on the desktop's 13-point body text, in the order of Text.
    static constexpr double points[] = {20, 17, 15, 13, 13, 12, 11, 10, 9.5};
    const double ratio = points[int(style)] / 13.0;
    if (base.pointSizeF() <= 0 && base.pixelSize() > 0)
        base.setPixelSize(std::max(1, int(std::lround(base.pixelSize() * ratio))));
    else
        base.setPointSizeF(std::max(7.0, (base.pointSizeF() > 0 ? base.pointSizeF() : 10) * ratio));
    if (weight)
        base.setWeight(*weight);
    else if (style == Text::headline)
        base.setWeight(QFont::DemiBold);
    return base;
}

void tint(QWidget* widget, const QColor& color)
{
    if (LookToneKeeper* keeper = LookToneKeeper::find(widget))
        keeper->drop({QPalette::WindowText, QPalette::Text, QPalette::ButtonText});
    QPalette p = widget->palette();
    if (p.color(QPalette::WindowText) == color && p.color(QPalette::Text) == color
        && p.color(QPalette::ButtonText) == color)
        return;
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    widget->setPalette(p);
}

void tint(QWidget* widget, const Palette::Tone& tone)
{
    LookToneKeeper::of(widget).keep({QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, {tone});
}

void tint(QWidget* widget, QPalette::ColorRole from)
{
    LookToneKeeper::of(widget).keep({QPalette::WindowText, QPalette::Text, QPalette::ButtonText}, {std::nullopt, from});
}

void ground(QWidget* widget, const Palette::Tone& tone)
{
    LookToneKeeper::of(widget).keep({QPalette::Window}, {tone});
    widget->setAutoFillBackground(true);
}

QColor secondary(const QPalette& palette) { return Palette::secondary().in(palette); }

QColor tertiary(const QPalette& palette) { return Palette::tertiary().in(palette); }

QPixmap roundedPicture(const QImage& image, const QSize& box, qreal radius)
{
    const QSize fit = image.size().scaled(box, Qt::KeepAspectRatio);
    QPixmap out(fit);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(fit)), radius, radius);
    p.setClipPath(clip);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(fit)), image);
    return out;
}

QLabel* symbol(const QString& name, const QColor& color, int side, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("symbol:") + name);
    l->setPixmap(symbolPixmap(name, color, side, parent));
    l->setFixedSize(side, side);
    // A window moved to a screen of another density still shows the whole symbol.
    l->setScaledContents(true);
    return l;
}

QPixmap symbolPixmap(const QString& name, const QColor& color, int points, const QWidget* widget)
{
    return QPixmap::fromImage(Symbols::image(name, color, points, widget ? widget->devicePixelRatioF() : 1.0));
}

} // namespace Look

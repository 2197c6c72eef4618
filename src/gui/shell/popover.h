#pragma once
// A small floating card anchored under a widget, with its arrow pointing up at the anchor, that
// closes on a click outside it or on Escape. Hosts drive it from their own state: they open it
// while a field holds their key and clear the field when the user dismisses it, so `closed` is
// only signalled for the user's dismissals, never for dismiss() by the host itself.
#include <QFrame>
#include <QPainterPath>
#include <QPointer>

class QVBoxLayout;

class Popover : public QFrame {
    Q_OBJECT
public:
    explicit Popover(QWidget* parent = nullptr);
    ~Popover() override { quiet_ = true; }

    // Puts `content` in the card (the card owns it). The previous content goes on the next
    // event-loop turn, so a button inside it may be what replaced it.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    // Shows the card under `anchor`, centred on it and kept on the anchor's screen.
    void showUnder(QWidget* anchor);
    QWidget* anchor() const { return anchor_; }
    // Closes it without signalling `closed`: the host changed its mind, the user did not.
    void dismiss();

    static constexpr int arrow = 8; // the arrow's height above the card
    // What it paints: the rounded card with its arrow up at the anchor's centre.
    QPainterPath outline() const;

signals:
    // The user closed it: a click outside it, Escape, or the window system.
    void closed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void place();

    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    QPointer<QWidget> anchor_;
    bool quiet_ = false;
};

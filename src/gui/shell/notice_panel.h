#pragma once
// The transient notice's panel: a small translucent pill near the top centre of the main
// screen, above ordinary windows, that never takes focus from the application the user works
// in. Long texts wrap: the panel is never wider than the screen.
#include "base/shell/notice.h"

#include <QPainterPath>
#include <QTextDocument>
#include <QWidget>

class QScreen;

namespace gui {

class NoticePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int insetX = 16;       // left and right of the text
    static constexpr int insetY = 10;       // above and below it
    static constexpr int belowTop = 24;     // from the top of the visible frame to the panel
    static constexpr int widest = 520;      // the widest a notice gets on a large screen
    static constexpr int screenMargin = 24; // kept free on either side on a narrow one

    explicit NoticePanel(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    // Sizes the panel for `screen` (the main screen when none) and puts it near its top centre.
    void layoutOn(QScreen* screen = nullptr);
    // Lays out, places and shows the panel above other windows without activating anything.
    void present();

    // The widest panel a screen with this visible frame gets.
    static int maxWidthFor(const QRect& visible);
    // The panel's top-left corner: centred across the visible frame, `belowTop` under its top.
    static QPoint originFor(const QRect& visible, const QSize& size);
    // The screen notices go to: the active window's, else the primary.
    static QScreen* mainScreen();

    // What the panel paints: a capsule while it is one line, rounded corners when taller.
    static QPainterPath outline(const QSize& size);

    // Makes Notice::show() draw with these panels.
    static void install();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QTextDocument doc_;
};

} // namespace gui

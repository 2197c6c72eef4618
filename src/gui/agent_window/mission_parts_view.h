#pragma once
// What the mission page's header views share: the clickable row and the text looks.
//
// A row of the mission page that is one button as a whole: the header's title and status rows
// and the roster's chips. Its whole rectangle takes clicks, transparent parts included, and its
// children only draw; Space and Return press it from the keyboard.
#include "base/look/palette.h"
#include "gui/shell/look.h"

#include <QFont>
#include <QWidget>

class QLabel;

class MissionClickRow : public QWidget {
    Q_OBJECT
public:
    explicit MissionClickRow(QWidget* parent = nullptr);
    // Children added later draw only; the row takes their clicks.
    void adopt(QWidget* child);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool pressed_ = false;
};

namespace MissionLook {
// Draws the widget's text in a named colour.
void tint(QWidget* widget, const Palette::Tone& tone);
// A one-line or wrapped label in a style and the secondary colour.
QLabel* secondary(const QString& text, Look::Text style, QWidget* parent);
// Sets a label's text only when it changed, so a redraw does not disturb a selection in it.
void setText(QLabel* label, const QString& text);
} // namespace MissionLook

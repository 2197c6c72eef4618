#pragma once
// A button of the dock's header: its symbol centred on a 26-point square that lights while
// the pointer is over it (or while "render.hover" names the button), in a 30 × 44 hit area.
#include <QAbstractButton>

class QVariantAnimation;
namespace platform {
class Defaults;
}

namespace gui {

class HeaderButton : public QAbstractButton {
    Q_OBJECT
public:
    HeaderButton(QString id, QString symbol, platform::Defaults* defaults, QWidget* parent = nullptr);
    const QString& id() const { return id_; }
    void setSymbol(const QString& symbol, double turnDegrees = 0);
    const QString& symbol() const { return symbol_; }
    double turn() const { return turn_; }
    bool lit() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovering(bool on);
    QString id_;
    QString symbol_;
    double turn_ = 0;
    platform::Defaults* defaults_;
    bool hovering_ = false;
    double light_ = 0;
    QVariantAnimation* animation_;
};

} // namespace gui

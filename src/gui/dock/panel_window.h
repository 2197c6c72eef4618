#pragma once
// One of the Dock overlay's two windows: a frameless tool window that never takes the focus,
// acts on the first click, follows its content's size and tells the controller about presses
// and size changes. Its frame is the one the controller gave it.
#include "base/dock/overlay_panel.h"

#include <QPointer>
#include <QWidget>

namespace gui {

class PanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanelWindow(const QString& title, QWidget* content);

    QWidget* content() const { return content_; }

signals:
    // On every press in the window, before the content handles it.
    void pressed();
    // A turn after the content's size may have changed.
    void resized();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* content_;
    bool resizePosted_ = false;
};

// The controller's view of a PanelWindow, which it owns.
class WidgetPanel final : public OverlayPanel {
public:
    explicit WidgetPanel(PanelWindow* window) : window_(window) {}
    ~WidgetPanel() override;
    QWindow* window() const override;
    QSizeF contentSize() const override;
    void layoutNow() override;
    platform::NsRect frame() const override;
    void setFrame(const platform::NsRect& frame) override;
    bool isVisible() const override;
    PanelWindow* widget() const { return window_; }

private:
    QPointer<PanelWindow> window_;
    std::optional<platform::NsRect> frame_;
};

} // namespace gui

#pragma once
// The Highlight tile: a click starts the screenshot highlighter; under it, while the
// highlighter lacks a permission, a hint that asks for it (or, once the user was sent to System
// Settings, reopens the application so the permission counts).
#include <QWidget>
#include <functional>

class Highlighter;
class Permissions;
class QLabel;
class QPushButton;
namespace platform {
class Defaults;
}

namespace gui {

class DockRow;

class ScreenshotButton : public QWidget {
    Q_OBJECT
public:
    ScreenshotButton(Highlighter& highlighter, Permissions& permissions, platform::Defaults* defaults,
                     std::function<QString()> permissionName, QWidget* parent = nullptr);
    DockRow* tile() const { return tile_; }
    // The hint under the tile; hidden while nothing is missing.
    QPushButton* hint() const { return hint_; }

signals:
    // The hint after the user was sent to the settings: the app is to reopen so the permission counts.
    void reopenClicked();

private:
    void refresh();
    Highlighter& highlighter_;
    Permissions& permissions_;
    std::function<QString()> permissionName_;
    DockRow* tile_;
    QPushButton* hint_;
    QLabel* hintText_;
};

} // namespace gui

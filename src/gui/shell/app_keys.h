#pragma once
// The application's own keys (Quit, Settings) in every one of our windows. The Mac's menu bar
// is one for the whole app, so its keys work whichever window is in front; here a menu bar
// belongs to the agents window alone, and a key pressed in the settings or history window
// would reach nothing. This watch takes such a key when no shortcut of the window in front did.
#include "base/shell/menu_item.h"

#include <QKeyCombination>
#include <QObject>

#include <functional>
#include <optional>

namespace gui {

class AppKeys : public QObject {
    Q_OBJECT
public:
    // `rows` gives the application menu's rows as they are now; a row with a key equivalent
    // runs when its key is pressed in any of our windows.
    explicit AppKeys(std::function<QList<MenuItem>()> rows, QObject* parent = nullptr);
    ~AppKeys() override;

    // The row whose key is `key`, from the rows as they are now.
    std::optional<MenuItem> rowFor(QKeyCombination key) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<QList<MenuItem>()> rows_;
};

} // namespace gui

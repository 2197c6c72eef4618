#pragma once
// A session tile, 53 × 44: presses its Claude menu item; when the press fails it beeps and
// shows the no-entry symbol and its note for two seconds.
#include "base/dock/session_tile.h"
#include "gui/dock/tile_button.h"

#include <functional>

namespace gui {

class SessionButton : public TileButton {
    Q_OBJECT
public:
    // `tell` shows why a press did not happen (a notice).
    SessionButton(SessionTile tile, foundation::Scheduler& scheduler, SessionNote::Press press,
                  std::function<void()> beep, platform::Defaults* defaults, QWidget* parent = nullptr,
                  std::function<void(const QString&)> tell = {});
    const SessionTile& sessionTile() const { return tile_; }
    const SessionNote& note() const { return note_; }
    // What the caption reads now: the note while it shows, else the label.
    QString caption() const;

    static constexpr int width = 53;
    static constexpr int height = 44;

protected:
    void paintFace(QPainter& p, const QRectF& rect) override;

private:
    SessionTile tile_;
    SessionNote note_;
    SessionNote::Press press_;
    std::function<void()> beep_;
    std::function<void(const QString&)> tell_;
};

} // namespace gui

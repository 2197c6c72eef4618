#pragma once
// The voice tile, 176 × 56: hold it to talk to the assistant, let go to send; it shows what the
// voice agent heard and answers, pulses while it is busy, and its context menu starts a new
// conversation, picks the talk key, the answer style and the model, switches the talk keys and
// opens the assistant's chat (signalled with the chat's agent).
#include "gui/dock/tile_button.h"

#include <functional>

class AgentStore;
class DockVoiceAgent;
class QMenu;
class QTimer;
struct Agent;

namespace gui {

class VoiceTileView : public TileButton {
    Q_OBJECT
public:
    VoiceTileView(DockVoiceAgent& agent, AgentStore* store, std::function<QString()> persona,
                  platform::Defaults* defaults, QWidget* parent = nullptr);
    // The context menu as it is built when asked for.
    QMenu* buildMenu();

signals:
    void agentChosen(const Agent& agent); // "Open in Chat window"

protected:
    void paintFace(QPainter& p, const QRectF& rect) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void refresh();
    DockVoiceAgent& agent_;
    AgentStore* store_;
    std::function<QString()> persona_;
    QTimer* pulse_;
};

} // namespace gui

#pragma once
// What the dock calls in features that install themselves later: the settings window, the
// screen guide, the prompt enhancer, the session briefing, the checklist board, the voice
// agent and the snippet window. Each is empty until its owner fills it, and the dock leaves out
// the tile or button of an empty one rather than showing it dead.
#include "base/dock/dock_voice_agent.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class LensStore;

class DockOwners : public QObject {
    Q_OBJECT
public:
    struct Board {
        std::function<void()> toggle;
        // The current workspace's name; none when workspaces.json gives none.
        std::function<std::optional<QString>()> workspace;
        explicit operator bool() const { return bool(toggle); }
    };

    using QObject::QObject;
    // The process's; its owners install into it at their start.
    static DockOwners& shared();

    const std::function<void()>& settings() const { return settings_; }
    const std::function<void()>& guide() const { return guide_; }
    const std::function<void()>& enhance() const { return enhance_; }
    const std::function<void()>& takeToChat() const { return takeToChat_; }
    const Board& board() const { return board_; }
    DockVoiceAgent* voice() const { return voice_.data(); }
    const std::function<void(const LensStore&)>& editSnippets() const { return editSnippets_; }

    // Each publishes `changed`, so an open dock shows the new tile at once.
    void setSettings(std::function<void()> open);
    void setGuide(std::function<void()> start);
    void setEnhance(std::function<void()> open);
    void setTakeToChat(std::function<void()> start);
    void setBoard(Board board);
    void setVoice(DockVoiceAgent* agent);
    void setEditSnippets(std::function<void(const LensStore&)> open);

signals:
    void changed();

private:
    std::function<void()> settings_, guide_, enhance_, takeToChat_;
    Board board_;
    QPointer<DockVoiceAgent> voice_;
    std::function<void(const LensStore&)> editSnippets_;
};

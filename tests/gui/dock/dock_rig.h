#pragma once
// The dock's content over a real agent store: an overlay with its panels on the simulated
// desktop (OverlayRig), a data home the test writes agents and run folders into, the owners'
// seams and the actions the tiles call, recorded.
#include "base/agents/agent_test_support.h"
#include "base/dock/dock_owners.h"
#include "base/dock/dock_voice_agent.h"
#include "gui/dock/overlay_rig.h"
#include "gui/dock/overlay_view.h"

#include <QApplication>

// A voice agent as its owner would install it: the phases are set by the test.
struct TestVoiceAgent final : DockVoiceAgent {
    Phase phase_ = Phase::idle;
    QString heard_, said_, dictating_;
    Hotkey hotkey_{"fn+control", "Fn + Control"};
    VoiceAgent::Style style_ = VoiceAgent::Style::normal;
    bool enabled_ = true;
    bool onlyHere_ = false;
    QString model_;
    QStringList calls;

    Phase phase() const override { return phase_; }
    QString heard() const override { return heard_; }
    QString said() const override { return said_; }
    QString dictating() const override { return dictating_; }
    Hotkey hotkey() const override { return hotkey_; }
    QList<Hotkey> hotkeys() const override { return {hotkey_, {"fn", "Fn (Globe) alone"}}; }
    void setHotkey(const QString& id) override { calls << "hotkey " + id; }
    bool keysHeardOnlyHere() const override { return onlyHere_; }
    VoiceAgent::Style style() const override { return style_; }
    void setStyle(VoiceAgent::Style s) override { style_ = s; }
    bool enabled() const override { return enabled_; }
    void setEnabled(bool on) override { enabled_ = on; }
    QString model() const override { return model_; }
    void setModel(const QString& id) override { model_ = id; }
    void startTalking() override
    {
        calls << "start";
        set(Phase::listening);
    }
    void stopTalking() override
    {
        calls << "stop";
        set(Phase::thinking);
    }
    void newConversation() override
    {
        calls << "new";
        said_.clear();
        set(Phase::idle);
    }
    void set(Phase p)
    {
        phase_ = p;
        emit changed();
    }
};

struct DockRig {
    agenttest::Rig data;
    std::unique_ptr<AgentStore> store;
    DockOwners owners;
    OverlayRig overlay;
    std::optional<QString> tiles;
    QStringList toggled, shown, pasted;
    int beeps = 0;
    std::function<SessionNote::Outcome(const QString&)> press = [](const QString&) { return SessionNote::Outcome{}; };
    QStringList pressed, notices;
    std::function<void(const QString&)> tell; // the notice shown as well, when set

    explicit DockRig(std::optional<QJsonArray> claude = QJsonArray{40, 75, 1400, 700}) : overlay(claude) {}

    // Builds the store over what the test wrote, then the overlay and its panels.
    gui::OverlayView& make()
    {
        store = data.make();
        gui::DockSources& s = overlay.sources;
        s.store = store.get();
        s.owners = &owners;
        s.tilesVariable = [this] { return tiles; };
        s.persona = [] { return QStringLiteral("Pim"); };
        s.toggleAgent = [this](const Agent& a) { toggled << a.name; };
        s.showAgent = [this](const Agent& a) { shown << a.name; };
        s.paste = [this](const QString& t) { pasted << t; };
        s.beep = [this] { ++beeps; };
        s.notice = [this](const QString& text) {
            notices << text;
            if (tell)
                tell(text);
        };
        s.pressMenu = [this](const QString& title) {
            pressed << title;
            return press(title);
        };
        overlay.make();
        gui::OverlayView& v = *view();
        settle();
        return v;
    }
    gui::OverlayView* view() const { return gui::OverlayPanels::view(*overlay.overlay); }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    void refresh()
    {
        store->refresh();
        settle();
    }
    QString runDone(const QString& agent, const QString& id, const agenttest::Files& more = {})
    {
        agenttest::Files f{{"input.md", "q"}, {"status", "done"}};
        for (auto it = more.begin(); it != more.end(); ++it)
            f.insert(it.key(), it.value());
        return data.run(agent, id, f);
    }
};

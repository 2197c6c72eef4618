#pragma once
// Permissions of a simulated desktop: what is granted now, and how the user answers each
// request: grant at once, deny, or grant a given number of seconds later (as a user who goes to
// System Settings would). Time passes through the `later` hook, so a test's manual scheduler
// decides when a delayed grant lands.
#include "platform/privacy.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace platform::sim {

enum class Permission { accessibility, screen, input, microphone, speech };

struct Answer {
    enum Kind { grant, deny, grantAfter };
    Kind kind = deny;
    double seconds = 0; // grantAfter only

    bool operator==(const Answer&) const = default;
    // "grant", "deny" or "grant-after <seconds>"; none for anything else.
    static std::optional<Answer> parse(const QString& text);
};

class SimPrivacy final : public Privacy {
public:
    // Runs `fn` `ms` milliseconds from now.
    using Later = std::function<void(qint64 ms, std::function<void()> fn)>;

    // Everything denied (not determined for the microphone and speech), every request denied.
    // Without `later`, delayed grants and request callbacks happen at once.
    explicit SimPrivacy(Later later = {});

    // The user's switches, as System Settings would change them.
    void set(Permission p, bool granted);
    void setStatus(Permission p, int status); // microphone and speech
    bool granted(Permission p) const;
    int status(Permission p) const;
    // How the next requests for `p` are answered.
    void answer(Permission p, Answer a);

    // What the application asked for, in order: "accessibility", "accessibility prompt",
    // "screen", "input", "microphone", "speech".
    const QStringList& requests() const { return requests_; }
    // The pane addresses the application opened, in order.
    const QStringList& openedPanes() const { return panes_; }
    // How often the trust and screen readings were taken (polls are counted this way).
    int reads() const { return reads_; }

    bool trusted() const override;
    bool requestTrust(bool prompt) override;
    bool screenAccess() const override;
    bool requestScreenAccess() override;
    bool inputAccess() const override;
    bool requestInputAccess() override;
    int microphoneStatus() const override;
    void requestMicrophone(std::function<void(bool granted)> done) override;
    int speechStatus() const override;
    void requestSpeech(std::function<void(int status)> done) override;
    bool openPane(const QString& url) override;
    // Whether the simulated desktop grants through System Settings' panes (the Mac's, the
    // default) or, like Linux, through the session alone.
    bool settingsPanes() const override { return settingsPanes_; }
    void setSettingsPanes(bool on) { settingsPanes_ = on; }
    bool wayland() const override { return wayland_; }
    void setWayland(bool on) { wayland_ = on; }
    // Whether the simulated desktop tells of changes (set() and setStatus() then call every
    // watcher at once) instead of leaving them to polls, the default.
    void setTellsChanges(bool on) { tellsChanges_ = on; }
    bool watchChanges(QObject* context, std::function<void()> changed) override;
    // Granted through the session alone, trust is switched on with a line the person types.
    std::optional<QString> trustCommand() const override
    {
        return settingsPanes_ ? std::nullopt : std::optional(QStringLiteral("switch-accessibility on"));
    }

private:
    static constexpr int count = 5;
    static int index(Permission p) { return int(p); }
    // Applies the scripted answer to a request of `p`; the callback runs once it is settled.
    void ask(Permission p, const QString& record, std::function<void()> settled = {});
    void run(qint64 ms, std::function<void()> fn);

    Later later_;
    std::array<int, count> status_{}; // AuthStatus for every permission
    std::array<Answer, count> answers_{};
    QStringList requests_;
    QStringList panes_;
    mutable int reads_ = 0;
    bool settingsPanes_ = true;
    bool wayland_ = false;
    bool tellsChanges_ = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> watchers_;
    void tell();
};

} // namespace platform::sim
